// The name panel driven in memory: choosing and typing names makes their
// cards current, the buttons reach the program.
#include <gtest/gtest.h>

#include "support/panel_book.h"

namespace vantry::testing {
namespace {

class NamePanelTest : public ::testing::Test, public PanelBook {
 protected:
  NamePanelTest() {
    for (const char* last : {"Adams", "Baker", "Clark", "Smith Hardware"}) AddCard({{kLastName, last}});
    AddCard({{kLastName, "Smith"}, {kFirstName, "John"}});
  }
};

TEST_F(NamePanelTest, ChoosingOrTypingAnEntryMakesItsCardCurrent) {
  EXPECT_EQ(PanelEntries(), (std::vector<std::string>{"Adams", "Baker", "Clark", "Smith Hardware", "Smith, John"}));
  panel_dialog.Choose(kPanelList, "Clark");
  EXPECT_EQ(CurrentEntry(), "Clark");
  EXPECT_EQ(view.sheet[0], book.store.current());
  panel_dialog.Type(kPanelList, "smith,");
  EXPECT_EQ(CurrentEntry(), "Smith, John");
  panel_dialog.Type(kPanelList, "zz");  // nothing begins so: the card stays
  EXPECT_EQ(CurrentEntry(), "Smith, John");
}

// Typing that leads to the entry the last keystroke led to leaves the current
// card alone; a name chosen from the list, or a list filled again, starts
// afresh, so the same typing finds its card again.
TEST_F(NamePanelTest, TypingAfterAChoiceOrARefillFindsTheCardAgain) {
  panel_dialog.Type(kPanelList, "b");
  EXPECT_EQ(CurrentEntry(), "Baker");
  panel_dialog.Choose(kPanelList, "Adams");
  EXPECT_EQ(CurrentEntry(), "Adams");
  panel_dialog.Type(kPanelList, "b");
  EXPECT_EQ(CurrentEntry(), "Baker");

  // A find hides Baker: the list is filled again, Clark now second.
  book.store.Card(Named("Baker")).flags = kFlagHidden;
  panel.Refill();
  book.store.set_current(Named("Adams"));
  panel_dialog.Type(kPanelList, "c");
  EXPECT_EQ(CurrentEntry(), "Clark");
}

TEST_F(NamePanelTest, ButtonsAndDoubleClickReachTheProgram) {
  panel_dialog.Click(kPanelAdd);
  panel_dialog.Click(kPanelDelete);
  panel_dialog.DoubleClick(kPanelList, 1);
  panel_dialog.Click(kPanelEdit);
  EXPECT_EQ(panel_host.adds, 1);
  EXPECT_EQ(panel_host.deletes, 1);
  EXPECT_EQ(panel_host.edits, 2);
  EXPECT_EQ(CurrentEntry(), "Baker");
}

TEST_F(NamePanelTest, SelectLastNamePrefersTheNameItself) {
  struct Case {
    const char* last;
    const char* selected;
  };
  const Case cases[] = {
      {"Smith", "Smith, John"},  // not the longer name that begins the same way
      {"smith hardware", "Smith Hardware"},
      {"Cla", "Clark"},  // no such name: the first entry it begins
      {"Zed", ""},
  };
  for (const Case& c : cases) {
    panel.SelectLastName(c.last);
    EXPECT_EQ(PanelSelection(), c.selected) << c.last;
  }
}

}  // namespace
}  // namespace vantry::testing
