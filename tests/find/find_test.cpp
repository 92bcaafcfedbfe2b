#include "find/find.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/host.h"

namespace vantry {
namespace {

TEST(MatchField, Modes) {
  const struct {
    const char* field;
    bool upper;
    const char* search;
    int mode;
    bool match;
  } cases[] = {
      {"Springfield", true, "FIELD", kContains, true},
      {"Springfield", false, "field", kContains, true},
      {"Springfield", false, "Field", kContains, false},
      {"Springfield", true, "SPRING", kStartsWith, true},
      {"Spring", true, "SPRINGFIELD", kStartsWith, false},  // search longer than the field
      {"Springfield \t\r\n", true, "FIELD", kEndsWith, true},
      {"Springfield \t\r\n", true, "SPRINGFIELD", kEquals, false},  // Equals keeps the blanks
      {"Springfield", true, "SPRINGFIELD", kEquals, true},
      {"ab", true, "XAB", kEndsWith, false},
      {"", true, "A", kContains, false},
      {"été", true, "ÉTÉ", kEquals, true},
      {"Wałęsa", true, "AŁĘ", kContains, true},
      {"Σοφία", true, "ΣΟΦΊΑ", kEquals, true},
      {"Straße", true, "STRASSE", kEquals, true},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchField(c.field, c.upper, c.search, c.mode), c.match) << c.field << " / " << c.search;
  // Only the first 2047 characters are searched.
  const std::string long_note = std::string(2047, 'x') + "needle";
  EXPECT_FALSE(MatchField(long_note, true, "NEEDLE", kContains));
  EXPECT_TRUE(MatchField(std::string(2040, 'x') + "needle", true, "NEEDLE", kContains));
  std::string wide;
  for (int i = 0; i < 2040; ++i) wide += "ł";
  EXPECT_TRUE(MatchField(wide + "needle", true, "NEEDLE", kContains));
}

class FindTest : public ::testing::Test {
 protected:
  CardRef Add(const std::map<int, std::string>& fields, std::uint16_t flags = 0) {
    const CardRef c = store.NewCard();
    for (const auto& [slot, text] : fields) store.SetText(c, slot, text);
    store.Card(c).flags = flags;
    store.InsertPlain(c);
    return c;
  }
  std::vector<std::string> Visible() {
    std::vector<std::string> out;
    for (CardRef c = store.First(); c != kNoCard; c = store.Next(c))
      if (IsVisible(store.Card(c))) out.push_back(std::string(store.Text(c, kLastName)));
    return out;
  }
  void SetUp() override {
    Add({{kLastName, "Adams"}, {kFlags, "AB"}, {kCity, "Boston"}, {kNote, std::string("call\r\n\0", 7)}});
    Add({{kLastName, "Baker"}, {kFlags, "BA"}, {kEmail, "baker@example.org"}});
    Add({{kLastName, "Clark"}, {kFlags, "A"}, {kState, "MA"}});
    Add({{kLastName, "Dunn"}, {kFlags, "XB"}});
    Add({{kLastName, "Gone"}, {kFlags, "AB"}, {kCity, "Boston"}}, kFlagDeleted);
  }
  ScriptedHost host;
  CardStore store{host};
};

TEST_F(FindTest, TextSearchOverChosenFields) {
  SearchState s;
  EXPECT_FALSE(RunFind(store, s, "BOSTON", kContains, kFindNew));  // no box checked
  s.boxes[kMatchCaseId] = true;
  EXPECT_FALSE(RunFind(store, s, "BOSTON", kContains, kFindNew));  // Match Case is not a field
  EXPECT_EQ(Visible().size(), 4u);

  s.boxes = {{1154, true}};  // Address: Address1, Address2, City, State
  ASSERT_TRUE(RunFind(store, s, "boston", kContains, kFindNew));
  EXPECT_EQ(Visible(), (std::vector<std::string>{"Adams"}));  // the deleted Boston card stays hidden
  ASSERT_TRUE(RunFind(store, s, "ma", kEquals, kFindNew));
  EXPECT_EQ(Visible(), (std::vector<std::string>{"Clark"}));

  s.boxes = {{1154, true}, {1182, true}};
  RunFind(store, s, "o", kContains, kFindNew);  // a new search covers the whole book
  EXPECT_EQ(Visible(), (std::vector<std::string>{"Adams", "Baker"}));
  s.boxes = {{1182, true}};
  RunFind(store, s, "example", kContains, kFindSubset);  // narrows what is shown
  EXPECT_EQ(Visible(), (std::vector<std::string>{"Baker"}));
  s.boxes = {{1154, true}};
  RunFind(store, s, "boston", kContains, kFindSubset);  // can only narrow
  EXPECT_TRUE(Visible().empty());

  s.boxes = {{1158, true}, {kMatchCaseId, true}};  // Notes: the counted terminator is not searched
  RunFind(store, s, "call\r\n", kEndsWith, kFindNew);
  EXPECT_TRUE(Visible().empty());
  RunFind(store, s, "call", kEndsWith, kFindNew);
  EXPECT_EQ(Visible(), (std::vector<std::string>{"Adams"}));
  RunFind(store, s, "CALL", kContains, kFindNew);
  EXPECT_TRUE(Visible().empty());
  ShowAllCards(store);
  EXPECT_EQ(Visible().size(), 4u);
  EXPECT_EQ(FindModeNumber("Ends With"), kEndsWith);
  EXPECT_EQ(FindModeNumber(""), kContains);
}

TEST_F(FindTest, FlagsMethods) {
  const struct {
    void (*method)(CardStore&, std::string_view, bool);
    const char* text;
    bool reverse;
    std::vector<std::string> visible;
  } cases[] = {
      {SelectFlagsAll, "AB", false, {"Adams", "Baker"}},
      {SelectFlagsAll, "AB", true, {"Clark", "Dunn"}},
      {SelectFlagsAny, "AB", false, {"Adams", "Baker", "Clark", "Dunn"}},
      {SelectFlagsAny, "X", true, {"Adams", "Baker", "Clark"}},
      {SelectFlagsSequence, "AB", false, {"Adams"}},
      {SelectFlagsSequence, "AB", true, {"Baker", "Clark", "Dunn"}},
      {SelectFlagsAll, "ab", false, {}},  // case-sensitive
  };
  for (const auto& c : cases) {
    c.method(store, c.text, c.reverse);
    EXPECT_EQ(Visible(), c.visible) << c.text << (c.reverse ? " NOT" : "");
  }
}

}  // namespace
}  // namespace vantry
