// The find dialogs and the flags dialog driven in memory: which cards a
// search leaves shown, what the name panel lists, what the next opening shows.
#include <gtest/gtest.h>

#include <algorithm>

#include "find/find_dialogs.h"
#include "support/memory_host.h"
#include "support/panel_book.h"

namespace vantry::testing {
namespace {

using Entries = std::vector<std::string>;

// Each test starts from the five cards the constructor adds, with a fresh MemoryHost whose queued
// scripts play the user's side of each dialog the procedure opens.
class FindDialogTest : public ::testing::Test, public PanelBook {
 protected:
  // Selecting the current entry up front lets ExpectShown compare the panel's selection with the
  // current card even before any search runs.
  FindDialogTest() {
    AddCard({{kLastName, "Adams"}, {kFirstName, "Ann"}, {kHomePhone, "555-0101"}, {kFlags, "AB"},
             {kNote, "Likes jazz\r\n"}});
    AddCard({{kLastName, "Adamson"}, {kFirstName, "Al"}, {kWorkPhone, "555-0199"}});
    AddCard({{kLastName, "Baker"}, {kFirstName, "Bo"}, {kCity, "Boston"}, {kFlags, "B"}, {kEmail, "bo@example.org"}});
    AddCard({{kLastName, "Clark"}, {kFirstName, "Cy"}, {kHomePhone, "555-0199"}, {kFlags, "CA"}, {kTitle, "Dr"}});
    AddCard({{kLastName, "Smith"}, {kFirstName, "Sue"}, {kFlags, "BA"}, {kAddress1, "1 Ada Lane, Little Hampton"}});
    panel.SelectEntry(CurrentEntry());
  }

  // The defaults are a case-blind Contains search with no boxes checked, so a brace-initialised
  // case only names what differs.
  struct Search {
    std::string text;
    std::string mode = "Contains";
    std::vector<int> boxes;
    bool match_case = false;
  };
  // The user's side of one search: the boxes are clicked from what the
  // dialog shows, so the wanted ones end up checked and no others.
  static void Fill(MemoryDialog& d, const Search& s) {
    // The dialog opens with the last search's boxes checked, so each box is clicked only when its
    // state differs. Clicking every wanted box would uncheck the ones already on.
    for (const FindFieldInfo& f : kFindFields) {
      const int box = FindFieldBox(f.field);
      const bool wanted = std::find(s.boxes.begin(), s.boxes.end(), box) != s.boxes.end();
      if (d.IsChecked(box) != wanted) d.Click(box);
    }
    if (d.IsChecked(kMatchCaseId) != s.match_case) d.Click(kMatchCaseId);
    d.Type(kFindText, s.text);
    d.Choose(kFindMode, s.mode);
  }
  // The script is queued before the dialog runs; the host hands queued scripts out in order, one
  // per dialog it opens.
  int Find(const char* dialog, MemoryHost::DialogScript script) {
    host.Expect(dialog, std::move(script));
    return Run(dialog);
  }
  // Opens the dialog with whatever scripts are queued (the flags dialog's
  // script queued after the find dialog's).
  int Run(const char* dialog) {
    // A new procedure is built on each run from the same context, so anything kept between
    // openings lives in the session, not in the procedure. Any problem the host recorded while
    // playing the scripts fails the test.
    FindDialogProc proc(context);
    const int result = host.RunModal(dialog, proc);
    EXPECT_EQ(host.problems, Entries{});
    return result;
  }
  int FindNew(const Search& s) {
    return Find("FIND_STRING_SIMP", [&s](MemoryDialog& d) {
      Fill(d, s);
      d.Click(kFindNew);
    });
  }
  // What the user sees: the panel lists the shown cards, the first one current.
  void ExpectShown(const Entries& shown) {
    // With nothing shown, both the current entry and the selection are expected to be the empty
    // string.
    EXPECT_EQ(VisibleEntries(), shown);
    EXPECT_EQ(PanelEntries(), shown);
    EXPECT_EQ(CurrentEntry(), shown.empty() ? "" : shown.front());
    EXPECT_EQ(PanelSelection(), shown.empty() ? "" : shown.front());
  }
  // Unhiding the cards is not enough: the panel keeps its old list until Refill.
  void ShowAll() {
    ShowAllCards(book.store);
    panel.Refill();
  }

  // Entries read "Last, First" and are listed in the book's order by last name.
  const Entries kEveryone = {"Adams, Ann", "Adamson, Al", "Baker, Bo", "Clark, Cy", "Smith, Sue"};
  MemoryHost host;
  // A reference into the session, so assigning to it changes what the next opening of a find
  // dialog shows.
  SearchState& search = session.search;
  FindContext context{session, view, panel, host};
};

TEST_F(FindDialogTest, FindNewShowsTheMatchingCards) {
  struct Case {
    Search search;
    Entries shown;
  };
  // Without match case "ada" also finds Smith, whose Address1 is "1 Ada Lane, Little Hampton". The
  // Starts With "Ada" case shows that match case still finds the capitalised names.
  const Case cases[] = {
      {{"ada", "Contains", {kFindLastNameBox}}, {"Adams, Ann", "Adamson, Al"}},
      {{"ada", "Contains", {kFindLastNameBox, kFindAddressBox}}, {"Adams, Ann", "Adamson, Al", "Smith, Sue"}},
      {{"Ada", "Starts With", {kFindLastNameBox}, true}, {"Adams, Ann", "Adamson, Al"}},
      {{"adams", "Equals", {kFindLastNameBox}}, {"Adams, Ann"}},
      {{"son", "Ends With", {kFindLastNameBox}}, {"Adamson, Al"}},
      {{"555", "Starts With", {kFindHomePhoneBox}}, {"Adams, Ann", "Clark, Cy"}},
      {{"0199", "Ends With", {kFindHomePhoneBox, kFindWorkPhoneBox}}, {"Adamson, Al", "Clark, Cy"}},
      {{"boston", "Equals", {kFindAddressBox}}, {"Baker, Bo"}},  // the city belongs to the address
      {{"JAZZ", "Contains", {kFindNotesBox}}, {"Adams, Ann"}},
      {{"example", "Contains", {kFindEmailBox, kFindTitleBox}}, {"Baker, Bo"}},
      {{"dr", "Equals", {kFindEmailBox, kFindTitleBox}}, {"Clark, Cy"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.search.text + " / " + c.search.mode);
    // Each case starts with every card shown and an empty last search, so earlier cases neither
    // hide cards nor preset boxes.
    ShowAll();
    search = SearchState{};
    EXPECT_EQ(FindNew(c.search), 1);
    ExpectShown(c.shown);
    EXPECT_EQ(search.text, c.search.text);
    EXPECT_EQ(search.mode, c.search.mode);
  }
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(FindDialogTest, FindSubsetSearchesOnlyTheShownCards) {
  FindNew({"ada", "Contains", {kFindLastNameBox}});
  ExpectShown({"Adams, Ann", "Adamson, Al"});
  // Baker's flags hold a B too, but Baker is not shown.
  const int result = Find("FIND_STRING", [](MemoryDialog& d) {
    Fill(d, {"b", "Contains", {kFindFlagsBox}});
    d.Click(kFindSubset);
  });
  EXPECT_EQ(result, 1);
  ExpectShown({"Adams, Ann"});
}

TEST_F(FindDialogTest, TheNextOpeningShowsTheLastSearch) {
  FindNew({"0101", "Ends With", {kFindHomePhoneBox, kFindNotesBox}, true});
  ExpectShown({"Adams, Ann"});
  Find("FIND_STRING", [](MemoryDialog& d) {
    EXPECT_EQ(d.GetText(kFindText), "0101");
    EXPECT_EQ(d.SelectedItem(kFindMode), "Ends With");
    EXPECT_EQ(d.Items(kFindMode), (Entries{"Contains", "Starts With", "Ends With", "Equals"}));
    for (const FindFieldInfo& f : kFindFields) {
      const int box = FindFieldBox(f.field);
      EXPECT_EQ(d.IsChecked(box), box == kFindHomePhoneBox || box == kFindNotesBox) << f.name;
    }
    EXPECT_TRUE(d.IsChecked(kMatchCaseId));
    d.Click(kFindCancel);
  });
}

// Only the first 24 characters of the text are searched for.
TEST_F(FindDialogTest, SearchTextIsCutTo24Characters) {
  // The text is 31 characters; the first 24 are "1 Ada Lane, Little Hampt", which Smith's
  // 26-character address starts with. The whole text, longer than the address, could not.
  const std::string typed = "1 Ada Lane, Little Hampton Road";
  EXPECT_EQ(FindNew({typed, "Starts With", {kFindAddressBox}}), 1);
  EXPECT_EQ(search.text, typed.substr(0, 24));
  ExpectShown({"Smith, Sue"});
}

TEST_F(FindDialogTest, WithoutABoxTheDialogAsksForOneAndStaysOpen) {
  // The first kFindNew with no box checked only shows the message. Clicking the last name box then
  // turns it on, and the second kFindNew searches.
  const int result = Find("FIND_STRING_SIMP", [this](MemoryDialog& d) {
    Fill(d, {"ada", "Contains", {}});
    d.Click(kFindNew);
    EXPECT_FALSE(d.Ended());
    ASSERT_EQ(host.messages.size(), 1u);
    EXPECT_EQ(host.messages[0].text, "Ahmmm! You need to check some of\nthe boxes over there on the right :-)\n");
    d.Click(kFindLastNameBox);
    d.Click(kFindNew);
  });
  EXPECT_EQ(result, 1);
  ExpectShown({"Adams, Ann", "Adamson, Al"});
}

TEST_F(FindDialogTest, NothingFoundShowsEveryCardAndStaysOpen) {
  // When nothing matches, every card is shown again while the dialog stays open, and Cancel
  // afterwards returns 0 with all still shown.
  const int result = Find("FIND_STRING_SIMP", [this](MemoryDialog& d) {
    Fill(d, {"zebra", "Contains", {kFindLastNameBox, kFindNotesBox}});
    d.Click(kFindNew);
    EXPECT_FALSE(d.Ended());
    EXPECT_EQ(host.messages.back().text, "No Records Found \n");
    ExpectShown(kEveryone);
    d.Click(kFindCancel);
  });
  EXPECT_EQ(result, 0);
  ExpectShown(kEveryone);
}

TEST_F(FindDialogTest, EmptyTextOrCancelHidesNothing) {
  for (bool cancel : {false, true}) {
    // An empty text with kFindNew and an Escape after typing both end the dialog with 0 and show
    // no message.
    const int result = Find("FIND_STRING_SIMP", [cancel](MemoryDialog& d) {
      Fill(d, {cancel ? "ada" : "", "Contains", {kFindLastNameBox}});
      if (cancel) d.Escape();
      else d.Click(kFindNew);
    });
    EXPECT_EQ(result, 0);
    ExpectShown(kEveryone);
  }
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(FindDialogTest, FlagsDetailSelectsByTheFlagsField) {
  struct Case {
    std::string flags;
    int method;  // check box of the method, 0 for none
    bool reverse;
    Entries shown;
  };
  // Sequence wants the flags in the given order, so "AB" takes Adams but not Smith's "BA", while
  // All takes both. Any "B" reversed drops the three cards holding a B: Adams, Baker and Smith.
  // Every case shows at least one card, which front() below relies on.
  const Case cases[] = {
      {"AB", kFlagsAll, false, {"Adams, Ann", "Smith, Sue"}},
      {"AC", kFlagsAny, false, {"Adams, Ann", "Clark, Cy", "Smith, Sue"}},
      {"AB", kFlagsSequence, false, {"Adams, Ann"}},
      {"AB", kFlagsSequence, true, {"Adamson, Al", "Baker, Bo", "Clark, Cy", "Smith, Sue"}},
      {"B", kFlagsAny, true, {"Adamson, Al", "Clark, Cy"}},
      {"AB", 0, false, kEveryone},  // no method chosen: nothing is selected
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags + (c.reverse ? " reversed" : ""));
    ShowAll();
    // Clicking kFindFlagsDetail opens FINDFLAGSET, which takes the second queued script while the
    // find dialog stays open. The flags selection holds even though the find dialog is then
    // cancelled and returns 0.
    host.Expect("FIND_STRING", [](MemoryDialog& d) {
      d.Click(kFindFlagsDetail);
      EXPECT_FALSE(d.Ended());
      d.Click(kFindCancel);
    });
    host.Expect("FINDFLAGSET", [&c](MemoryDialog& d) {
      d.Type(kFlagsText, c.flags);
      if (c.method) d.Click(c.method);
      if (c.reverse) d.Click(kFlagsReverse);
      d.Click(kFlagsOk);
    });
    const int result = Run("FIND_STRING");
    EXPECT_EQ(result, 0);
    EXPECT_EQ(VisibleEntries(), c.shown);
    EXPECT_EQ(PanelEntries(), c.shown);
    EXPECT_EQ(CurrentEntry(), c.shown.front());
    EXPECT_EQ(book.flags_selection.text, c.flags);
    EXPECT_EQ(book.flags_selection.reverse, c.reverse);
  }
}

// A text search after a flags selection searches among the cards that
// selection left shown only when asked for a subset.
TEST_F(FindDialogTest, FlagsThenSubsetNarrowsFurther) {
  // The flags selection "A" with Any leaves Adams, Clark and Smith shown. Then "s" in last names
  // searched as a subset keeps Adams and Smith; Adamson also holds an s but is no longer shown.
  host.Expect("FIND_STRING", [](MemoryDialog& d) {
    d.Click(kFindFlagsDetail);
    Fill(d, {"s", "Contains", {kFindLastNameBox}});
    d.Click(kFindSubset);
  });
  host.Expect("FINDFLAGSET", [](MemoryDialog& d) {
    d.Type(kFlagsText, "A");
    d.Click(kFlagsAny);
    d.Click(kFlagsOk);
  });
  const int result = Run("FIND_STRING");
  EXPECT_EQ(result, 1);
  ExpectShown({"Adams, Ann", "Smith, Sue"});
}

TEST_F(FindDialogTest, FlagsCancelKeepsTheCardsShown) {
  // The find first narrows the panel to the two Adam names. The flags dialog cancelled with "C"
  // typed must leave those two shown and record no method.
  FindNew({"ada", "Contains", {kFindLastNameBox}});
  host.Expect("FIND_STRING", [](MemoryDialog& d) {
    d.Click(kFindFlagsDetail);
    d.Escape();
  });
  host.Expect("FINDFLAGSET", [](MemoryDialog& d) {
    d.Type(kFlagsText, "C");
    d.Click(kFlagsAny);
    d.Click(kFlagsCancel);
  });
  Run("FIND_STRING");
  ExpectShown({"Adams, Ann", "Adamson, Al"});
  EXPECT_EQ(book.flags_selection.method, FlagsMethod::kNone);
}

}  // namespace
}  // namespace vantry::testing
