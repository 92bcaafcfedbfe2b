/*
 * Paints single cards through CardView into a FakeDrawContext and checks the text rows, colours
 * and click targets that painting leaves behind. Show chooses which display items and whether
 * e-mail are shown, Card builds a card in the book's store from field texts and a mode, and Paint
 * clears the recorded texts, paints at (kX, kY) highlighted and reads rows back. The expected
 * offsets assume rows 20 pixels apart starting at kY and characters 7 pixels wide, so "(H) 111 "
 * spans 56 pixels and 22 characters fill 154.
 */
#include <gtest/gtest.h>

#include <map>

#include "support/fake_draw.h"
#include "view/card_view.h"

namespace vantry {
namespace {

using testing::FakeDrawContext;

// Card origin for Paint; every expected target and row position below is an offset from these two
// values.
constexpr int kX = 25, kY = 53;

class PaintCardTest : public ::testing::Test {
 protected:
  // Clears every display item before setting the listed ones, so a call never inherits items from
  // an earlier Show.
  void Show(std::initializer_list<int> items, bool email = false) {
    for (auto& d : book.settings.display) d.shown = 0;
    for (int i : items) book.settings.display[static_cast<std::size_t>(i)].shown = 1;
    book.settings.email_shown = email;
  }
  // Mode is stored on the card as int16; the cases use 1 for the USA layout and 0 for the
  // international one, which changes address lines and where the birthday goes.
  CardRef Card(const std::map<int, std::string>& fields, int mode = 1) {
    const CardRef c = book.store.NewCard();
    for (const auto& [slot, text] : fields) book.store.SetText(c, slot, text);
    book.store.Card(c).mode = static_cast<std::int16_t>(mode);
    return c;
  }
  // Texts are cleared first because Find and Rows read everything recorded, and a previous card's
  // texts would otherwise match.
  std::vector<std::string> Paint(CardRef card, int rows = 8) {
    dc.texts.clear();
    view.PaintCard(card, kX, kY, true);
    return dc.Rows(kY, rows);
  }

  ScriptedHost host;
  Book book{host};
  FakeDrawContext dc;
  CardView view{book, dc};
};

const std::map<int, std::string> kAllPhones = {{kLastName, "Smith"}, {kFirstName, "John"}, {kEmail, "js@x.org"},
                                               {kHomePhone, "111"},  {kWorkPhone, "222"},  {kFax, "333"},
                                               {kCellPhone, "444"},  {kBirthDay, "12/24"}};
const std::initializer_list<int> kAllPhoneItems = {kShowHomePhone, kShowWorkPhone, kShowFax, kShowCell, kShowBirthday};

TEST_F(PaintCardTest, NameLine) {
  Show({});
  // A first name of one space gives no comma, only the last name and two trailing spaces.
  EXPECT_EQ(Paint(Card({{kLastName, "Smith"}, {kFirstName, " "}}), 1)[0], "Smith  ");
  EXPECT_EQ(Paint(Card({{kLastName, "Smith"}, {kFirstName, "J"}}), 1)[0], "Smith, J  ");
  Show({kShowIdNumber});
  // 31 characters cut to the 28 that fit in 197 pixels, as a whole.
  EXPECT_EQ(Paint(Card({{kLastName, "Abcdefghijklmnop"}, {kFirstName, "John"}, {kIdNumber, "ID-9999"}}), 1)[0],
            "Abcdefghijklmnop, John  ID-9");
  const auto* name = dc.Find("Abcdefghijklmnop, John  ID-9");
  ASSERT_NE(name, nullptr);
  // The highlighted name line is drawn black on cyan.
  EXPECT_EQ(name->colour, kBlack);
  EXPECT_EQ(name->background, kCyan);
}

// Rows of the phone block under the tag rules.
TEST_F(PaintCardTest, TagRules) {
  struct Case {
    const char* name;
    std::map<int, std::string> fields;
    std::vector<std::string> rows;  // from row 1 on
  };
  // Takes the map by value so each case drops one slot from kAllPhones without changing the shared
  // table.
  auto without = [](std::map<int, std::string> f, int slot) {
    f.erase(slot);
    return f;
  };
  const Case cases[] = {
      {"all five", kAllPhones, {"js@x.org", "(H) 111 (F) (W)", "(C) 444 (B) 12/24", ""}},
      {"no e-mail", without(kAllPhones, kEmail), {"(H) 111", "(W) 222 (F)", "(C) 444 (B) 12/24", ""}},
      {"no fax", without(kAllPhones, kFax), {"js@x.org", "(H) 111 (C)", "(W) 222  (B) 12/24", ""}},
      {"e-mail, fax, work, cell", without(kAllPhones, kHomePhone), {"js@x.org", "", "(W) 222 (F) (B) 12/24", "(C) 444"}},
      {"e-mail, home, fax, cell", without(kAllPhones, kWorkPhone), {"js@x.org", "(H) 111 (F)", "", "(C) 444 (B) 12/24"}},
  };
  for (const Case& c : cases) {
    Show(kAllPhoneItems, true);
    std::vector<std::string> rows = Paint(Card(c.fields), 5);
    // Row 0 is the name line, which these cases don't check.
    rows.erase(rows.begin());
    EXPECT_EQ(rows, c.rows) << c.name;
  }
  // Tag targets: start after one space, on the home row.
  Show(kAllPhoneItems, true);
  Paint(Card(kAllPhones));
  const int home_row = kY + 40;
  const int f_start = kX + 7 * 8;  // "(H) 111 " is 8 characters
  EXPECT_TRUE(view.targets.fax_tag.active);
  EXPECT_EQ(view.targets.fax_tag.left, f_start);
  // "(F)" is 3 characters, so 21 pixels wide; the work tag starts one 7-pixel space after it.
  EXPECT_EQ(view.targets.fax_tag.right, f_start + 21);
  EXPECT_EQ(view.targets.fax_tag.top, home_row);
  EXPECT_EQ(view.targets.work_tag.left, f_start + 21 + 7);
  // The cell number sits on its own row, so no (C) tag is drawn there and its target stays
  // inactive.
  EXPECT_FALSE(view.targets.cell_tag.active);
  EXPECT_EQ(view.targets.email.left, kX);
  EXPECT_EQ(view.targets.email.right, kX + 7 * 8);
  EXPECT_EQ(view.targets.email.top, kY + 20);
  const auto* tag = dc.Find("(F)");
  EXPECT_EQ(tag->colour, kWhite);
  EXPECT_EQ(tag->background, kMagenta);
  const auto* hot = dc.Find("(H) 111");
  EXPECT_EQ(hot->colour, kYellow);
  EXPECT_EQ(hot->background, kBlack);

  // Not highlighted: normal colours and the target table is left alone.
  dc.texts.clear();
  // An unhighlighted paint at y 193 must leave the targets from the highlighted paint in place, so
  // the fax tag still reads home_row.
  view.PaintCard(Card(kAllPhones), kX, 193, false);
  EXPECT_EQ(dc.Find("(H) 111")->background, kWhite);
  EXPECT_EQ(dc.Find("(F)")->background, kWhite);
  EXPECT_EQ(view.targets.fax_tag.top, home_row);
}

TEST_F(PaintCardTest, Birthdays) {
  Show({kShowBirthday, kShowCell});
  // With the cell item shown but empty, the birthday gets its own labelled row either way.
  EXPECT_EQ(Paint(Card({{kLastName, "A"}, {kFirstName, " "}, {kBirthDay, "1/2"}}), 3),
            (std::vector<std::string>{"A  ", "Birthday 1/2", ""}));
  Show({kShowBirthday});
  EXPECT_EQ(Paint(Card({{kLastName, "A"}, {kFirstName, " "}, {kBirthDay, "1/2"}}), 3),
            (std::vector<std::string>{"A  ", "Birthday 1/2", ""}));
  // International with two phones: the birthday goes on the work line, never its own row.
  Show({kShowBirthday, kShowHomePhone, kShowWorkPhone});
  // Mode 0 puts "(B) 1/2" after the work phone; mode 1 in the next check gives the birthday its
  // own "Birthday" row.
  EXPECT_EQ(Paint(Card({{kLastName, "A"}, {kFirstName, " "}, {kBirthDay, "1/2"}, {kHomePhone, "1"}, {kWorkPhone, "2"}}, 0), 4),
            (std::vector<std::string>{"A  ", "(H) 1", "(W) 2  (B) 1/2", ""}));
  EXPECT_EQ(Paint(Card({{kLastName, "A"}, {kFirstName, " "}, {kBirthDay, "1/2"}, {kHomePhone, "1"}, {kWorkPhone, "2"}}, 1), 4),
            (std::vector<std::string>{"A  ", "(H) 1", "(W) 2 ", "Birthday 1/2"}));
}

TEST_F(PaintCardTest, AddressBlocks) {
  Show({kShowHomeAddress});
  struct Case {
    const char* name;
    std::map<int, std::string> fields;
    int mode;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {"USA city line",
       {{kAddress1, "1 Main St"}, {kCity, "Springfield"}, {kState, "IL"}, {kZip, "62701"}},
       1,
       {"1 Main St", "Springfield, IL 62701", ""}},
      {"USA suffix cut to the box",
       {{kCity, "Abcdefghijklmnopqrstuvw"}, {kState, "IL"}, {kZip, "62701"}},
       1,
       {"Abcdefghijklmnopqrstuvw, IL ", ""}},
      {"International, three lines hide line 4",
       {{kAddress1, "Line 1"}, {kAddress2, "Line 2"}, {kCity, "Line 3"}, {kState, "Line 4"}, {kZip, "Z"}},
       0,
       {"Line 1", "Line 2", "Line 3", ""}},
      {"International, line 1 and line 4", {{kAddress1, "Line 1"}, {kState, "Line 4"}}, 0, {"Line 1", "Line 4", ""}},
      {"nothing leaves one empty row", {{kFlags, "X"}}, 1, {"", "", ""}},
  };
  for (const Case& c : cases) {
    auto fields = c.fields;
    fields[kLastName] = "N";
    fields[kFirstName] = " ";
    // One name row plus the rows the case expects.
    std::vector<std::string> rows = Paint(Card(fields, c.mode), 1 + static_cast<int>(c.rows.size()));
    rows.erase(rows.begin());
    EXPECT_EQ(rows, c.rows) << c.name;
  }
  // The empty row comes before the next block.
  Show({kShowHomeAddress, kShowFlags});
  // With nothing in the address, its single empty row still comes before the flags line.
  EXPECT_EQ(Paint(Card({{kLastName, "N"}, {kFirstName, " "}, {kFlags, "X"}}), 3),
            (std::vector<std::string>{"N  ", "", "Flags: X "}));
}

TEST_F(PaintCardTest, FlagsAndNotesLadder) {
  Show({kShowFlags, kShowNote});
  // "Flags: " + 40 characters is cut to 155 pixels (22 characters) before the space.
  Paint(Card({{kLastName, "N"}, {kFirstName, " "}, {kFlags, std::string(40, 'F')}, {kNote, "n"}}), 2);
  // "Flags: " plus 15 F is 22 characters (154 pixels), then the space, so the note marker starts
  // at character 23, pixel 161.
  EXPECT_EQ(dc.Row(kY + 20).substr(0, 23), "Flags: " + std::string(15, 'F') + " ");
  EXPECT_EQ(dc.Row(kY + 20).substr(23), "Note");  // offset 161

  struct Step {
    int flags_chars;  // "Flags: " + n (at most 15 fit in 155 pixels) + " " is 7 * (8 + n) pixels
    const char* marker;
  };
  const Step steps[] = {{12, "Notes.."}, {13, "Notes."}, {14, "Notes"}, {15, "Note"}, {16, "Note"}};
  for (const Step& s : steps) {
    Paint(Card({{kLastName, "N"}, {kFirstName, " "}, {kFlags, std::string(static_cast<std::size_t>(s.flags_chars), 'F')},
                {kNote, "n"}}));
    // Flags beyond 15 are cut, so 16 lands at the same offset as 15; for example 12 gives 7 * 20 =
    // 140 pixels and room for "Notes..".
    const int offset = 7 * (8 + std::min(s.flags_chars, 15));
    EXPECT_NE(dc.Find(s.marker), nullptr) << offset;
    // The notes target starts 6 pixels past the end of the flags text.
    EXPECT_EQ(view.targets.notes.left, kX + offset + 6) << offset;
    EXPECT_EQ(view.targets.notes.top, kY + 20) << offset;
    EXPECT_EQ(dc.Find(s.marker)->background, kRed);
  }
  // Own line when there are no flags.
  Paint(Card({{kLastName, "N"}, {kFirstName, " "}, {kNote, "n"}}), 2);
  // Without flags the full "Notes.." marker gets row 1, and its target is 40 pixels wide from kX.
  EXPECT_EQ(dc.Row(kY + 20), "Notes..");
  EXPECT_EQ(view.targets.notes.left, kX);
  EXPECT_EQ(view.targets.notes.right, kX + 40);

  // Below the row limit the marker follows the last address line; a marker
  // of two or more characters gets a space first.
  Show({kShowHomePhone, kShowCell, kShowHomeAddress, kShowNote, kShowFlags});
  book.settings.email_shown = 1;
  // The city fills row 6 at kY + 120: 27 characters leave room for only "N", 28 for nothing, and
  // 20 for a space and "Notes..".
  for (const auto& [chars, marker] : std::vector<std::pair<int, std::string>>{{27, "N"}, {28, ""}, {20, " Notes.."}}) {
    Paint(Card({{kLastName, "N"}, {kFirstName, " "}, {kEmail, "e"}, {kHomePhone, "1"}, {kCellPhone, "2"},
                {kAddress1, "a"}, {kAddress2, "b"}, {kCity, std::string(static_cast<std::size_t>(chars), 'c')},
                {kFlags, "F"}, {kNote, "n"}}));
    EXPECT_EQ(dc.Row(kY + 120), std::string(static_cast<std::size_t>(chars), 'c') + marker) << chars;
    // The notes target stays active even when no marker text fits.
    EXPECT_TRUE(view.targets.notes.active);
    EXPECT_EQ(view.targets.notes.top, kY + 120);
  }
  // The flags line would fall past the row limit, so it is never drawn.
  EXPECT_EQ(dc.Find("Flags: F "), nullptr);  // below the row limit
}

TEST_F(PaintCardTest, LayoutFromWeights) {
  // Default settings give six rows, no raise, and the first box top at 51.
  SetDisplayDefaults(book.settings);
  view.ComputeCardLayout();
  EXPECT_EQ(view.raise(), 0);
  EXPECT_EQ(view.Rows(), 6);
  EXPECT_EQ(view.BoxTop(0), 51);
  book.settings.display[kShowBirthday].shown = 1;
  view.ComputeCardLayout();
  // One more shown item adds a row and raises the card by 20 pixels; the second box then sits 160
  // pixels below the first.
  EXPECT_EQ(view.raise(), 20);
  EXPECT_EQ(view.Rows(), 7);
  EXPECT_EQ(view.BoxTop(0), 31);
  EXPECT_EQ(view.BoxTop(1), 191);
  for (auto& d : book.settings.display) d.shown = 0;  // s = 1: both keep their values
  view.ComputeCardLayout();
  EXPECT_EQ(view.raise(), 20);
}

}  // namespace
}  // namespace vantry
