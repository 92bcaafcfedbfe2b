#include "platform/ansi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vantry {
namespace {

TEST(Ansi, Utf8RoundTripOfEveryByte) {
  std::string all;
  for (int b = 1; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(Utf8ToCp1252(Cp1252ToUtf8(all)), all);
  EXPECT_EQ(Cp1252ToUtf8("\x80 \xE9\x8A"), "€ éŠ");
}

TEST(Ansi, Utf8ToCp1252ReplacesWhatDoesNotFit) {
  EXPECT_EQ(Utf8ToCp1252("Émile – ok"), "\xC9mile \x96 ok");
  EXPECT_EQ(Utf8ToCp1252("日本"), "??");
  EXPECT_EQ(Utf8ToCp1252("a\xC3"), "a?");       // cut sequence
  EXPECT_EQ(Utf8ToCp1252("a\xFF" "b"), "a?b");  // not UTF-8 at all
}

TEST(Ansi, CaseMappingCoversWindows1252Letters) {
  const struct { char lower, upper; } pairs[] = {
      {'a', 'A'}, {'z', 'Z'}, {'\xE9', '\xC9'}, {'\xFF', '\x9F'}, {'\x9A', '\x8A'},
      {'\x9C', '\x8C'}, {'\x9E', '\x8E'}, {'\xE0', '\xC0'}, {'\xFE', '\xDE'}};
  for (const auto& p : pairs) {
    EXPECT_EQ(AnsiUpper(p.lower), p.upper);
    EXPECT_EQ(AnsiLower(p.upper), p.lower);
  }
  for (char c : {'1', '-', '\xF7', '\xD7', '\xDF', '\xB5'}) {  // digits, ÷, ×, ß, µ stay
    EXPECT_EQ(AnsiUpper(c), c);
    EXPECT_EQ(AnsiLower(c), c);
  }
  std::string s = "smith \xE9t\xE9";
  AnsiUpperBuff(s);
  EXPECT_EQ(s, "SMITH \xC9T\xC9");
}

TEST(Ansi, NameOrderFilesNamesAsPeopleExpect) {
  // Expected order; every neighbour pair must compare strictly less.
  const std::vector<std::string> expected = {
      "",         "1st Choice", "Adams",    "adler",  "Aldo",     "brown",       "Brown",
      "Davis",    "de Vries",   "De Vries", "Dean",   "Emile",    "\xC9mile",    "Emilie",
      "O'Brien",  "Obama",      "Smith",    "SMITH",  "Smithers", "\x8A" "tefan", "\xDEorn",
      "Zed"};
  for (std::size_t i = 0; i + 1 < expected.size(); ++i) {
    EXPECT_LT(lstrcmp(expected[i], expected[i + 1]), 0) << expected[i] << " vs " << expected[i + 1];
    EXPECT_GT(lstrcmp(expected[i + 1], expected[i]), 0) << expected[i + 1] << " vs " << expected[i];
  }
  std::vector<std::string> shuffled(expected.rbegin(), expected.rend());
  std::sort(shuffled.begin(), shuffled.end(),
            [](const std::string& a, const std::string& b) { return lstrcmp(a, b) < 0; });
  EXPECT_EQ(shuffled, expected);
}

TEST(Ansi, OnlyIdenticalTextsCompareEqual) {
  EXPECT_EQ(lstrcmp("Smith", "Smith"), 0);
  EXPECT_NE(lstrcmp("Smith", "SMITH"), 0);
  EXPECT_NE(lstrcmp("A\xA0" "B", "A B"), 0);    // no-break space vs space
  EXPECT_NE(lstrcmp("x\xB2", "x2"), 0);         // superscript two vs two
  for (int a = 0; a < 256; ++a)
    for (int b = 0; b < 256; ++b) {
      const std::string sa(1, static_cast<char>(a)), sb(1, static_cast<char>(b));
      ASSERT_EQ(lstrcmp(sa, sb) == 0, a == b) << a << " " << b;
      ASSERT_EQ(lstrcmp(sa, sb), -lstrcmp(sb, sa)) << a << " " << b;
    }
}

}  // namespace
}  // namespace vantry

namespace vantry {
namespace {

TEST(Ansi, ControlCharactersAreFoundAnywhereAndDropped) {
  const struct {
    std::string text;
    bool has;
    std::string kept;
  } cases[] = {
      {"", false, ""},
      {"plain text of some length", false, "plain text of some length"},
      {"tab\tand\r\nbreaks stay", false, "tab\tand\r\nbreaks stay"},
      {"\x80\x9F\xFF\xA0 high bytes are letters", false, "\x80\x9F\xFF\xA0 high bytes are letters"},
      {std::string("zero\0inside", 11), true, "zeroinside"},
      {"twelve bytes\x01", true, "twelve bytes"},
      {"\x1F at the start", true, " at the start"},
      {"del \x7F in the middle of a longer text", true, "del  in the middle of a longer text"},
      {"exactly 8\x1B", true, "exactly 8"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HasControlCharacters(c.text), c.has) << c.kept;
    EXPECT_EQ(DropControlCharacters(c.text), c.kept);
  }
}

}  // namespace
}  // namespace vantry
