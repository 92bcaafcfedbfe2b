#include "platform/ansi.h"

#include <gtest/gtest.h>

#include <string>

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
  std::size_t replaced = 0;
  Utf8ToCp1252("Wałęsa, Łucja 😀", '?', &replaced);
  EXPECT_EQ(replaced, 4u);
}

// Bytes that are not UTF-8 are no character, whatever they would decode to
// by a lax reading: an overlong "<" never becomes one, nor a zero byte.
TEST(Ansi, IllFormedUtf8IsNeverACharacter) {
  for (const std::string bad : {"\xC0\xBC", "\xC0\x80", "\xC1\x81", "\xE0\x80\xBC", "\xED\xA0\x80", "\xF4\x90\x80\x80",
                                "\xF5\x80\x80\x80", "\x80", "\xC3"}) {
    EXPECT_FALSE(IsUtf8("a" + bad + "b")) << bad;
    std::size_t replaced = 0;
    const std::string out = Utf8ToCp1252("a" + bad + "b", '?', &replaced);
    EXPECT_GT(replaced, 0u) << bad;
    EXPECT_EQ(out.find_first_of(std::string("<\0A", 3)), std::string::npos) << bad;
    EXPECT_EQ(Utf8ToCp1252Html(bad).find('<'), std::string::npos) << bad;
  }
  EXPECT_TRUE(IsUtf8("Wałęsa 日本 😀"));
}

TEST(Ansi, PagesWriteWhatWindows1252LacksAsCharacterReferences) {
  EXPECT_EQ(Utf8ToCp1252Html("plain <b>"), "plain <b>");
  EXPECT_EQ(Utf8ToCp1252Html("Émile"), "\xC9mile");
  EXPECT_EQ(Utf8ToCp1252Html("Wałęsa 日本 😀"), "Wa&#322;&#281;sa &#26085;&#26412; &#128512;");
  EXPECT_EQ(Utf8ToCp1252Html("a\xFF"), "a&#65533;");
  EXPECT_EQ(Utf8ToCp1252Html("\u0085\u0080"), "&#65533;&#65533;");  // a browser would show "…€"
  EXPECT_EQ(Utf8ToCp1252Html("\xC0\xBCscript\xC0\xBE"), "&#65533;&#65533;script&#65533;&#65533;");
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
      // Line breaks and tabs all along, and a control character far after them.
      {"a\nb\tc\r\nline two\nline three\nand a bell \x07 at last", true,
       "a\nb\tc\r\nline two\nline three\nand a bell  at last"},
      {"a\nb\tc\r\nline two\nline three\nand no bell at all", false,
       "a\nb\tc\r\nline two\nline three\nand no bell at all"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(HasControlCharacters(c.text), c.has) << c.kept;
    EXPECT_EQ(DropControlCharacters(c.text), c.kept);
    // The same in the one pass that also looks for a byte of the caller's
    // and for bytes beyond ASCII, and stops at none of them.
    bool ascii = false;
    EXPECT_EQ(IsPlainText(c.text, '@', ascii), !c.has) << c.kept;
    if (!c.has) {
      EXPECT_EQ(ascii, c.text.find_first_of("\x80\x9F\xFF\xA0") == std::string::npos) << c.kept;
    }
    EXPECT_FALSE(IsPlainText(c.text + "@", '@', ascii)) << c.kept;
    EXPECT_FALSE(IsPlainText("0123456789@" + c.text, '@', ascii)) << c.kept;
  }
}

}  // namespace
}  // namespace vantry
