#include "print/print_layout.h"

#include <gtest/gtest.h>

#include <map>

#include "platform/host.h"

namespace vantry {
namespace {

TEST(PrintLayout, PaperOfTheLocale) {
  const struct { const char* locale; const char* paper; } cases[] = {
      {"en_US.UTF-8", "Letter"}, {"fr_CA", "Letter"}, {"es_MX.UTF-8", "Letter"}, {"en_GB.UTF-8", "A4"},
      {"de_DE", "A4"},           {"C", "A4"},         {"", "A4"},                 {"pl_PL.UTF-8@euro", "A4"}};
  for (const auto& c : cases) EXPECT_EQ(PaperForLocale(c.locale).name, c.paper) << c.locale;
}

TEST(PrintLayout, LabelSheetsAndStartPositions) {
  const LabelSheet& avery = LabelSheets()[0];
  EXPECT_EQ(avery.PerSheet(), 30);
  const Rect fifth = LabelRect(avery, 4);  // second row, second column
  EXPECT_NEAR(fifth.x, 4.7625 + 69.85, 1e-9);
  EXPECT_NEAR(fifth.y, 12.7 + 25.4, 1e-9);
  EXPECT_EQ(LabelPages(avery, 30, 0), 1);
  EXPECT_EQ(LabelPages(avery, 30, 1), 2);
  EXPECT_EQ(LabelPages(avery, 0, 5), 0);
  EXPECT_EQ(avery.Start(29), 29);
  EXPECT_EQ(avery.Start(30), 0);  // beyond the sheet: a fresh one
  EXPECT_EQ(avery.Start(-3), 0);
  EXPECT_EQ(LabelPages(avery, 2, 99), 1);
}

class LabelLinesTest : public ::testing::Test {
 protected:
  CardRef Card(const std::map<int, std::string>& fields, int mode) {
    const CardRef c = store.NewCard();
    for (const auto& [slot, text] : fields) store.SetText(c, slot, text);
    store.Card(c).mode = static_cast<std::int16_t>(mode);
    store.InsertPlain(c);
    return c;
  }
  ScriptedHost host;
  CardStore store{host};
};

TEST_F(LabelLinesTest, HomeWorkAndInternationalAddresses) {
  using L = std::vector<std::string>;
  const CardRef usa = Card({{kLastName, "Smith"}, {kFirstName, "Ann"}, {kAddress1, "1 Main St"}, {kCity, "Springfield"},
                            {kState, "IL"}, {kZip, "62701"}, {kWorkAdr1, "9 Mill Rd"}, {kWorkCity, "Peoria"}},
                           1);
  EXPECT_EQ(LabelLines(store, usa, false), (L{"Ann Smith", "1 Main St", "Springfield, IL  62701"}));
  EXPECT_EQ(LabelLines(store, usa, true), (L{"Ann Smith", "9 Mill Rd", "Peoria"}));
  const CardRef intl = Card({{kLastName, "Kowalski"}, {kFirstName, " "}, {kAddress1, "ul. Długa 5"},
                             {kCity, "00-950 Warszawa"}, {kState, "Poland"}, {kZip, "PL"}},
                            0);
  EXPECT_EQ(LabelLines(store, intl, false), (L{"Kowalski", "ul. Długa 5", "00-950 Warszawa", "Poland", "PL"}));
  // Only a work address: that one, whatever is asked; breaks inside a field become ", ".
  const CardRef work = Card({{kLastName, "Worker"}, {kWorkAdr1, "Dock 4\r\nGate 2"}, {kWorkCity, "Hull"}}, 1);
  EXPECT_EQ(LabelLines(store, work, false), (L{"Worker", "Dock 4, Gate 2", "Hull"}));
  const CardRef none = Card({{kLastName, "Nobody"}}, 1);
  EXPECT_EQ(LabelLines(store, none, false), (L{"Nobody"}));
}

TEST_F(LabelLinesTest, PhoneListHeadingsFollowBaseLetters) {
  for (const char* last : {"Olsen", "Öberg", "Oakes", "ßtraße", "Smith", "'t Hooft", "山田"}) Card({{kLastName, last}}, 1);
  Card({{kLastName, ""}, {kFirstName, "Bob"}, {kHomePhone, "555-1"}, {kEmail, "bob@example.org"}}, 1);
  std::map<std::string, std::string> heading_of;  // name -> the heading it starts, if any
  std::vector<std::string> headings;
  for (const PhoneRow& row : PhoneListRows(store)) {
    if (!row.heading.empty()) headings.push_back(row.heading);
    if (row.name == "Bob") {
      EXPECT_EQ(row.phones, "H 555-1");
      EXPECT_EQ(row.email, "bob@example.org");
    }
  }
  // In list order: "Bob" (no last name: the first name) under B, "'t Hooft"
  // under T (a leading apostrophe sorts before the letters but heads
  // nothing), Oakes, Öberg and Olsen under one O, "ßtraße" and Smith under
  // one S.
  EXPECT_EQ(headings, (std::vector<std::string>{"B", "T", "O", "S", "山"}));
}

}  // namespace
}  // namespace vantry
