/*
 * Tests the card search and the flag selection, which both work by setting which cards of a
 * CardStore are visible. MatchField compares one field with a search string under four modes.
 * RunFind applies a FindQuery to the whole store or to the cards already shown. The FindTest
 * fixture builds five cards, one of them deleted, and reads the visible last names back in store
 * order, so each expectation is a list of names. Table cases reset visibility with ShowAllCards
 * before each query, so one case's hiding cannot leak into the next. The only carry-over is a
 * deliberate "before" query.
 */
#include "find/find.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>

#include "platform/host.h"

namespace vantry {
namespace {

// With upper set, the field is upper-cased before comparing, so the search is written in capitals.
// Without it the comparison is exact, which is why "Field" misses "Springfield". The last four
// rows show the folding also covers letters outside ASCII, with ß becoming SS.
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
  // The needle starts at character 2047, one past the searched span, so it is not found.
  EXPECT_FALSE(MatchField(long_note, true, "NEEDLE", kContains));
  // Here 2040 plus 6 is 2046 characters, so the needle lies wholly inside the span.
  EXPECT_TRUE(MatchField(std::string(2040, 'x') + "needle", true, "NEEDLE", kContains));
  std::string wide;
  // Each "ł" is two bytes in UTF-8, so this is 4080 bytes but 2040 characters. The match shows the
  // limit counts characters, not bytes.
  for (int i = 0; i < 2040; ++i) wide += "ł";
  EXPECT_TRUE(MatchField(wide + "needle", true, "NEEDLE", kContains));
}

class FindTest : public ::testing::Test {
 protected:
  // Texts and flags are set before InsertPlain adds the card to the store's order.
  CardRef Add(const std::map<int, std::string>& fields, std::uint16_t flags = 0) {
    const CardRef c = store.NewCard();
    for (const auto& [slot, text] : fields) store.SetText(c, slot, text);
    store.Card(c).flags = flags;
    store.InsertPlain(c);
    return c;
  }
  // Walks the store from First to kNoCard and keeps the last name of each card IsVisible accepts.
  std::vector<std::string> Visible() {
    std::vector<std::string> out;
    for (CardRef c = store.First(); c != kNoCard; c = store.Next(c))
      if (IsVisible(store.Card(c))) out.push_back(std::string(store.Text(c, kLastName)));
    return out;
  }
  // The note of Adams is seven bytes and ends in a counted NUL. "Gone" is deleted, so no search or
  // ShowAllCards ever makes it visible. The Flags texts "AB", "BA", "A" and "XB" feed the case and
  // flag cases.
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

TEST_F(FindTest, TextSearch) {
  using F = FindField;
  const FindQuery email_example{.text = "example", .fields = {F::kEmail}};
  const struct {
    const char* what;
    std::optional<FindQuery> before;  // run first, from every card shown
    FindQuery query;
    std::vector<std::string> visible;
  } cases[] = {
      {"Address covers the city; the deleted Boston card stays hidden", {},
       {.text = "boston", .fields = {F::kAddress}}, {"Adams"}},
      {"Address covers the state", {}, {.text = "ma", .fields = {F::kAddress}, .mode = kEquals}, {"Clark"}},
      {"a card matches in any chosen field", {}, {.text = "o", .fields = {F::kAddress, F::kEmail}}, {"Adams", "Baker"}},
      {"fields not chosen are not searched", {}, {.text = "boston", .fields = {F::kLastName, F::kEmail}}, {}},
      {"starts with", {}, {.text = "c", .fields = {F::kLastName}, .mode = kStartsWith}, {"Clark"}},
      {"ends with", {}, {.text = "ER", .fields = {F::kLastName}, .mode = kEndsWith}, {"Baker"}},
      {"equals the whole field", {}, {.text = "dunn", .fields = {F::kLastName}, .mode = kEquals}, {"Dunn"}},
      {"equals no part of it", {}, {.text = "dun", .fields = {F::kLastName}, .mode = kEquals}, {}},
      {"case ignored", {}, {.text = "a", .fields = {F::kFlags}}, {"Adams", "Baker", "Clark"}},
      {"match case", {}, {.text = "a", .fields = {F::kFlags}, .match_case = true}, {}},
      {"match case, same case", {}, {.text = "XB", .fields = {F::kFlags}, .match_case = true}, {"Dunn"}},
      {"the counted terminator of a note is not searched", {},
       {.text = "call\r\n", .fields = {F::kNotes}, .mode = kEndsWith, .match_case = true}, {}},
      {"ends with skips trailing blanks", {},
       {.text = "call", .fields = {F::kNotes}, .mode = kEndsWith, .match_case = true}, {"Adams"}},
      {"shown cards narrow further", FindQuery{.text = "o", .fields = {F::kAddress, F::kEmail}},
       {.text = "example", .fields = {F::kEmail}, .scope = FindScope::kShown}, {"Baker"}},
      {"shown cards can only narrow", email_example,
       {.text = "boston", .fields = {F::kAddress}, .scope = FindScope::kShown}, {}},
      {"with every card shown the shown scope is the book", {},
       {.text = "example", .fields = {F::kEmail}, .scope = FindScope::kShown}, {"Baker"}},
      {"a whole-book search brings back what the last one hid", email_example,
       {.text = "a", .fields = {F::kLastName}}, {"Adams", "Baker", "Clark"}},
  };
  // ShowAllCards first makes every case, and every "before" query, start from all non-deleted
  // cards.
  for (const auto& c : cases) {
    ShowAllCards(store);
    if (c.before) {
      ASSERT_TRUE(RunFind(store, *c.before)) << c.what;
    }
    ASSERT_TRUE(RunFind(store, c.query)) << c.what;
    EXPECT_EQ(Visible(), c.visible) << c.what;
  }
}

// A query with no field returns false and leaves the visibility from the previous search, here
// just Baker. After ShowAllCards the four live cards show, never the deleted one.
TEST_F(FindTest, NoFieldChangesNothing) {
  ASSERT_TRUE(RunFind(store, {.text = "example", .fields = {FindField::kEmail}}));
  EXPECT_FALSE(RunFind(store, {.text = "BOSTON", .fields = {}}));
  EXPECT_FALSE(RunFind(store, {.text = "BOSTON", .fields = {}, .match_case = true}));  // Match Case is no field
  EXPECT_EQ(Visible(), (std::vector<std::string>{"Baker"}));
  ShowAllCards(store);
  EXPECT_EQ(Visible().size(), 4u);
}

// Each kFindFields entry must sit at the index equal to its field value, and its name must map
// back to it. Lookup by name ignores letter case but not spelling, so "E-mail" and "LastName"
// fail.
TEST(FindFields, NamesAndModes) {
  for (std::size_t i = 0; i < kFindFields.size(); ++i) {
    EXPECT_EQ(static_cast<std::size_t>(kFindFields[i].field), i) << kFindFields[i].name;
    EXPECT_EQ(FindFieldNamed(kFindFields[i].name), kFindFields[i].field);
  }
  const struct {
    const char* name;
    std::optional<FindField> field;
  } names[] = {
      {"last name", FindField::kLastName}, {"HOME PHONE", FindField::kHomePhone}, {"Zip Code", FindField::kZip},
      {"Email", FindField::kEmail},        {"E-mail", std::nullopt},              {"LastName", std::nullopt},
      {"", std::nullopt},                  {"all", std::nullopt},
  };
  for (const auto& n : names) EXPECT_EQ(FindFieldNamed(n.name), n.field) << n.name;
  // FindModeNumber maps each display name back to its mode. An empty name or a differently cased
  // one falls back to kContains.
  for (FindMode m : {kContains, kStartsWith, kEndsWith, kEquals}) EXPECT_EQ(FindModeNumber(kFindModeNames[m]), m);
  EXPECT_EQ(FindModeNumber(""), kContains);
  EXPECT_EQ(FindModeNumber("ends with"), kContains);  // the names the dialogs show, exactly
}

// The mode is kept as its display name "Ends With" and the fields as a set. Every remembered
// member except the scope is checked.
TEST(SearchState, RemembersAllButTheScope) {
  SearchState s;
  s.Remember({.text = "Bo", .fields = {FindField::kNotes, FindField::kTitle}, .mode = kEndsWith, .match_case = true,
              .scope = FindScope::kShown});
  EXPECT_EQ(s.text, "Bo");
  EXPECT_EQ(s.mode, "Ends With");
  EXPECT_EQ(s.fields, (std::set<FindField>{FindField::kNotes, FindField::kTitle}));
  EXPECT_TRUE(s.match_case);
}

// All needs every given flag character, Any needs one of them, and Sequence needs them adjacent
// and in order, so "BA" fails "AB". Reverse selects the other live cards. The cases run back to
// back without ShowAllCards, so each method must choose from all live cards, not only the shown
// ones. Case two shows this by bringing back Clark and Dunn.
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
