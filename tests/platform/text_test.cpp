#include "platform/text.h"

#include <gtest/gtest.h>
#include <unicode/ubrk.h>
#include <unicode/ucasemap.h>
#include <unicode/ucol.h>
#include <unicode/unorm2.h>
#include <unicode/utext.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace vantry {
namespace {

TEST(Text, CharactersAreCountedAndCutWhole) {
  const struct {
    std::string text;
    std::size_t chars;
    std::size_t cut_at;
    std::string cut;
    std::size_t bytes;
    std::string byte_cut;
  } cases[] = {
      {"", 0, 3, "", 2, ""},
      {"Smith", 5, 3, "Smi", 2, "Sm"},
      {"Łucja", 5, 1, "Ł", 1, ""},
      {"Łucja", 5, 0, "", 0, ""},
      {"日本語", 3, 2, "日本", 5, "日"},
      {"a😀b", 3, 2, "a😀", 4, "a"},
      {"e\u0301t\u00E9", 4, 2, "e\u0301", 3, "e\u0301"},  // a combining mark counts as a character
      {"a\xFF" "b", 3, 2, "a\xFF", 2, "a\xFF"},          // a stray byte is one character
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CharCount(c.text), c.chars) << c.text;
    EXPECT_EQ(CutChars(c.text, c.cut_at), c.cut) << c.text;
    EXPECT_EQ(CutBytes(c.text, c.bytes), c.byte_cut) << c.text;
  }
}

TEST(Text, CutsKeepALetterWithItsAccent) {
  EXPECT_EQ(CutChars("Jose\u0301 Mari\u0301a", 4), "Jos");  // not "Jose" without its accent
  EXPECT_EQ(CutChars("Jose\u0301 Mari\u0301a", 5), "Jose\u0301");
  EXPECT_EQ(CutChars("ab👩‍👩‍👧", 4), "ab");  // an emoji sequence stays whole
  EXPECT_EQ(ValidUtf8("a\xC0\xBC\xFF" "b"), "a\uFFFD\uFFFD\uFFFDb");
  EXPECT_EQ(ValidUtf8("ok ł"), "ok ł");
}

// Wherever a text is cut, the cut falls where ICU's grapheme clusters end:
// letters of many scripts, accents, Hangul syllables in jamo, flags, emoji
// sequences, Indic consonants with a virama.
TEST(Text, CutsEndWhereAClusterEnds) {
  const std::vector<std::string> pieces = {"a", "Ж", "ь", "\u0301", "\u0306", "ש", "\u05B8", "ب", "\u064E", "ก", "\u0E33",
                                           "\u0E40", "क", "\u094D", "ष", "\u093F", "\u1100", "\u1161", "\u11A8", "가",
                                           "🇫", "🇷", "👩", "\u200D", "\uFE0F", "🏽", "日", " ", "\xFF"};
  UErrorCode status = U_ZERO_ERROR;
  UBreakIterator* clusters = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
  ASSERT_TRUE(U_SUCCESS(status));
  std::mt19937 random(11);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int k = static_cast<int>(random() % 8) + 1; k > 0; --k) text += pieces[random() % pieces.size()];
    const std::size_t chars = CharCount(text);
    for (std::size_t n = 0; n <= chars; ++n) {
      std::size_t at = 0;
      for (std::size_t c = 0; c < n; ++c) at += CharLength(text, at);
      UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
      ubrk_setUText(clusters, ut, &status);
      std::size_t expected = at;
      if (at < text.size() && !ubrk_isBoundary(clusters, static_cast<int32_t>(at)))
        expected = static_cast<std::size_t>(ubrk_preceding(clusters, static_cast<int32_t>(at)));
      utext_close(ut);
      ASSERT_EQ(CutChars(text, n), text.substr(0, expected)) << text << " at " << n;
    }
  }
  ubrk_close(clusters);
}

TEST(Text, CaseMappingCoversEveryScript) {
  const struct { std::string lower, upper; } pairs[] = {
      {"smith", "SMITH"}, {"émile œuvre šž ÿ", "ÉMILE ŒUVRE ŠŽ Ÿ"}, {"wałęsa łucja", "WAŁĘSA ŁUCJA"},
      {"αθήνα", "ΑΘΉΝΑ"}, {"москва", "МОСКВА"}, {"şişli", "ŞIŞLI"}, {"日本 1-2", "日本 1-2"},
  };
  for (const auto& p : pairs) {
    EXPECT_EQ(ToUpper(p.lower), p.upper);
    EXPECT_EQ(ToLower(p.upper), p.lower);
  }
  EXPECT_EQ(UpperFirst("łukasz"), "Łukasz");
  EXPECT_EQ(LowerFirst("Ωmega"), "ωmega");
  EXPECT_EQ(UpperFirst(""), "");
  EXPECT_EQ(UpperFirst("ǆemal"), "ǅemal");  // title case
  EXPECT_EQ(UpperFirst("ßa"), "ßa");        // one character stays one
  EXPECT_TRUE(StartsWithIgnoringCase("Łukasz Wałęsa", "ŁUK"));
  EXPECT_TRUE(StartsWithIgnoringCase("Straße", "STRASS"));
  EXPECT_TRUE(StartsWithIgnoringCase("Σοφία", "σο"));
  EXPECT_FALSE(StartsWithIgnoringCase("Lukasz", "Łu"));
}

TEST(Text, NameOrderFilesNamesAsPeopleExpect) {
  // Expected order under the default (root) collation; every neighbour pair
  // must compare strictly less.
  const std::vector<std::string> expected = {
      "",        "1st Choice", "Adams",  "adler",   "Aldo",     "Ångström", "brown",    "Brown",  "Čapek",
      "Davis",   "de Vries",   "De Vries", "Dean",  "Emile",    "Émile",    "Emilie",   "Kowalski", "Łukasz",
      "Mason",   "Muller",     "Müller", "O'Brien", "Obama",    "Œuvre",    "Öztürk",   "Smith",  "SMITH",
      "Smithers", "Štefan",    "Zed",    "Þorn",    "Αθανασίου", "Ζαχαρίου", "Иванов",  "Смирнов", "כהן",
      "לוי",     "محمد",       "ناصر",   "김",      "山田",     "田中"};
  for (std::size_t i = 0; i + 1 < expected.size(); ++i) {
    EXPECT_LT(lstrcmp(expected[i], expected[i + 1]), 0) << expected[i] << " vs " << expected[i + 1];
    EXPECT_GT(lstrcmp(expected[i + 1], expected[i]), 0) << expected[i + 1] << " vs " << expected[i];
  }
  std::vector<std::string> shuffled(expected.rbegin(), expected.rend());
  std::sort(shuffled.begin(), shuffled.end(),
            [](const std::string& a, const std::string& b) { return lstrcmp(a, b) < 0; });
  EXPECT_EQ(shuffled, expected);
}

TEST(Text, OnlyIdenticalTextsCompareEqual) {
  const std::vector<std::string> texts = {"Smith", "SMITH", "A\u00A0B", "A B", "x\u00B2", "x2", "é", "e\u0301",
                                          "ﬁ", "fi", "a\xFF", "a\xFE", "日本", "Ω", "Ω"};
  for (const auto& a : texts)
    for (const auto& b : texts) {
      EXPECT_EQ(lstrcmp(a, b) == 0, a == b) << a << " / " << b;
      EXPECT_EQ(lstrcmp(a, b), -lstrcmp(b, a)) << a << " / " << b;
    }
}

// Names are compared from tables built from the collator; they must give
// exactly ICU's answer (with code points breaking ties), accents, combining
// marks, expansions, other scripts and long shared starts included.
TEST(Text, NamesOrderExactlyAsTheCollator) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* root = ucol_open("", &status);
  ASSERT_TRUE(U_SUCCESS(status));
  std::mt19937 random(20261213);
  const std::vector<std::string> ascii = {"a", "A", "b", "B", "z", "Z", "0", "9", " ", "-", "'", ".", ",", "&", "(",
                                          "/", "_", "\t", "\n", "O", "o", "e", "E", "~", "!"};
  const std::vector<std::string> latin = {"é", "É", "è", "ü", "Ü", "ß", "ø", "Ø", "ł", "Ł", "œ", "Œ", "æ", "Æ",
                                          "ñ", "å", "Å", "ı", "İ", "ǅ", "ŉ", "ʼ", "ʼn", "þ", "đ", "\u0301", "\u0308", "Ω",
                                          "日", "\u00A0", "\u00AD", "ª", "²", "ſ", "·", "l·", "L·", "\u024F",
                                          "\u0250", "\xC0\xBC", "\xFF", "ж", "Ж", "и", "Й", "й", "\u0306", "ё",
                                          "Ё", "І", "ї", "Ω", "ά", "ς", "\u0387", "ש", "\u05C1", "ا", "آ", "\u0653",
                                          "\u0654", "ي", "ـ", "Ա", "\u07FF"};
  for (const bool mixed : {false, true}) {
    for (int i = 0; i < 20000; ++i) {
      auto make = [&] {
        std::string s;
        for (int n = static_cast<int>(random() % 6); n > 0; --n) {
          const bool other = mixed && random() % 3 == 0;
          const auto& from = other ? latin : ascii;
          s += from[random() % from.size()];
        }
        return s;
      };
      // Half the pairs share a start, as names in order do, of any length.
      std::string start;
      if (i % 2 == 0)
        for (int n = static_cast<int>(random() % 20); n > 0; --n)
          start += mixed && random() % 8 == 0 ? latin[random() % latin.size()] : ascii[random() % ascii.size()];
      const std::string a = start + make(), b = start.substr(0, start.size() - random() % 2) + make();
      int expected = ucol_strcollUTF8(root, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                      static_cast<int32_t>(b.size()), &status);
      if (expected == 0) expected = a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
      ASSERT_EQ(lstrcmp(a, b), expected) << "\"" << a << "\" vs \"" << b << "\"";
    }
  }
  ucol_close(root);
}

// Every pair of characters the tables know, followed by each other or by a
// third, must order as ICU orders it: a rule of context among them (the
// middle dot after "l") would otherwise go unseen.
TEST(Text, TheTablesHoldForEveryPairOfCharacters) {
  UErrorCode status = U_ZERO_ERROR;
  UCollator* root = ucol_open("", &status);
  ASSERT_TRUE(U_SUCCESS(status));
  auto utf8 = [](char32_t cp) {
    std::string s;
    if (cp < 0x80) s += static_cast<char>(cp);
    else s += static_cast<char>(0xC0 | (cp >> 6)), s += static_cast<char>(0x80 | (cp & 0x3F));
    return s;
  };
  auto icu = [&](const std::string& a, const std::string& b) {
    int r = ucol_strcollUTF8(root, a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()),
                             &status);
    return r != 0 ? r : (a < b ? -1 : (a == b ? 0 : 1));
  };
  const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
  ASSERT_TRUE(U_SUCCESS(status));
  std::vector<char32_t> chars;
  for (char32_t cp = 0x20; cp < 0x800; ++cp)
    if (cp < 0x7F || cp >= 0xA0) chars.push_back(cp);
  for (const char32_t cx : chars)
    for (const char32_t cy : chars) {
      const std::string x = utf8(cx), xy = x + utf8(cy);
      ASSERT_EQ(lstrcmp(xy, x + "a"), icu(xy, x + "a")) << xy;
      ASSERT_EQ(lstrcmp(xy, x), icu(xy, x)) << xy;
      // A pair that is another character written in two ("И" and a breve
      // are "Й") orders as that character, before or after a third.
      const UChar32 joined = unorm2_composePair(nfc, static_cast<UChar32>(cx), static_cast<UChar32>(cy));
      if (joined < 0 || joined >= 0x800) continue;
      for (const std::string& other : {utf8(static_cast<char32_t>(joined)), utf8(static_cast<char32_t>(joined)) + "a",
                                       utf8(static_cast<char32_t>(joined + 1))})
        ASSERT_EQ(lstrcmp(xy + "a", other), icu(xy + "a", other)) << xy << " / " << other;
    }
  EXPECT_GT(lstrcmp("Paral·lel", "Parallel"), 0);
  EXPECT_GT(lstrcmp("l·b", "la"), 0);
  // ICU joins a letter with its mark across marks of other classes between
  // them, even one that has a weight of its own (U+0363, U+0367).
  const std::string joined[][2] = {{"И\u0363\u0316\u0306", "Иb"}, {"ا\u0367\u0652\u0653", "اa"},
                                   {"\x01Йa", "И\u0363\u0316\u0306"}};
  for (const auto& [a, b] : joined) {
    EXPECT_EQ(lstrcmp(a, b), icu(a, b)) << a << " / " << b;
    EXPECT_EQ(lstrcmp(b, a), icu(b, a)) << b << " / " << a;
  }
  ucol_close(root);
}

TEST(Text, InitialsCompareByBaseLetter) {
  EXPECT_EQ(CompareInitial("de Vries", 'D'), 0);
  EXPECT_EQ(CompareInitial("Émile", 'E'), 0);
  EXPECT_EQ(CompareInitial("Dean", 'E'), -1);
  EXPECT_EQ(CompareInitial("Zed", 'E'), 1);
  EXPECT_EQ(CompareInitial("", 'A'), -1);
  EXPECT_EQ(CompareInitial("Иванов", 'Z'), 1);  // other scripts follow Latin
  EXPECT_EQ(CompareInitial("Łukasz", 'L'), 0);  // the stroke is an accent in the root order
  EXPECT_LT(CompareInitial("Łukasz", 'M'), 0);
}

TEST(Text, ALanguageMayChooseItsOwnOrder) {
  EXPECT_LT(lstrcmp("Öberg", "Zander"), 0);  // root: Ö is an O
  ASSERT_TRUE(SetCollation("sv"));
  EXPECT_GT(lstrcmp("Öberg", "Zander"), 0);  // Swedish: Ö after Z
  EXPECT_EQ(CollationLanguage(), "sv");
  EXPECT_FALSE(SetCollation("zz"));
  EXPECT_EQ(CollationLanguage(), "");
  EXPECT_LT(lstrcmp("Öberg", "Zander"), 0);
  // A language without an order of its own takes the default one.
  for (const char* language : {"de", "en_US", "fr", "pt_BR"}) {
    EXPECT_TRUE(SetCollation(language)) << language;
    EXPECT_LT(lstrcmp("Öberg", "Zander"), 0) << language;
  }
  EXPECT_TRUE(SetCollation(""));
}

// A language may carry options of the order ("-u-kn": numbers by value,
// "-u-kf-upper": capitals first) and still be reported as the root order:
// names compare exactly as that collator orders them.
TEST(Text, OptionsOfTheOrderAreHonoured) {
  const std::vector<std::string> names = {"Room 9", "Room 10", "Room 010", "a2", "a10", "a1b", "0L9", "09d",
                                          "Abe", "abe", "ABE", "Abé", "Zoë", "zoe", "1", "A", "V", "9", "$5", "€ 2"};
  for (const char* language : {"en-u-kn", "en@colNumeric=yes", "en-u-kf-upper", "en-u-kc", "en-u-ka-shifted",
                                "en-u-kr-latn-digit", "en-u-kr-currency-latn"}) {
    SCOPED_TRACE(language);
    ASSERT_TRUE(SetCollation(language));
    UErrorCode status = U_ZERO_ERROR;
    UCollator* icu = ucol_open(language, &status);
    ASSERT_TRUE(U_SUCCESS(status));
    ucol_setStrength(icu, UCOL_TERTIARY);
    for (const std::string& a : names)
      for (const std::string& b : names) {
        int expected = ucol_strcollUTF8(icu, a.data(), static_cast<int32_t>(a.size()), b.data(),
                                        static_cast<int32_t>(b.size()), &status);
        if (expected == 0) expected = a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
        EXPECT_EQ(lstrcmp(a, b), expected) << "\"" << a << "\" vs \"" << b << "\"";
      }
    ucol_close(icu);
  }
  EXPECT_TRUE(SetCollation(""));
}

TEST(Text, CharsetsConvertToUtf8) {
  EXPECT_EQ(ConvertToUtf8("\xA3\xF3\xB3\xEA", "ISO-8859-2"), "Łół\u0119");
  EXPECT_EQ(ConvertToUtf8("\x8E\x52\x93\x63", "Shift_JIS"), "山田");
  EXPECT_EQ(ConvertToUtf8("\xEC\xC9\xC6", "KOI8-R"), "Лиф");
  EXPECT_EQ(ConvertToUtf8(std::string_view("\x41\x00\x42\x01", 4), "UTF-16LE"), "Ał");
  EXPECT_EQ(ConvertToUtf8("x", "no-such-charset"), std::nullopt);
  // A set that packs several characters into a byte.
  const std::string scsu = std::string("\x0B\0\0", 3) + std::string(10, '\x80');
  ASSERT_TRUE(ConvertToUtf8(scsu, "SCSU").has_value());
  EXPECT_EQ(CharCount(*ConvertToUtf8(scsu, "SCSU")), 10u);
}

// Whenever two name prefixes decide an order, it is lstrcmp's: names of
// letters in both cases, digits, blanks, hyphens, accents, other scripts,
// of every length, many sharing their start.
TEST(NamePrefixes, DecideOnlyAsTheOrderDoes) {
  const std::vector<std::string> pieces = {"a", "A", "b", "B", "e", "é", "É", "o", "ö", "Ø", "ss", "ß",
                                           "1", "2", " ", "-", "'", "Ł", "ж", "山", "z", "Z", "æ", "ae",
                                           "И", "и", "Й", "\u0306", "Ω", "ω", "ά", "ש", "ا", "\u0654", "أ"};
  std::mt19937 random(5);
  std::vector<std::string> names = {"", "a", "A"};
  for (int i = 0; i < 400; ++i) {
    std::string name = i % 3 == 0 ? "Smith" : "";
    for (int k = static_cast<int>(random() % 30); k > 0; --k) name += pieces[random() % pieces.size()];
    names.push_back(name);
  }
  int decided = 0;
  for (const std::string& a : names)
    for (const std::string& b : names) {
      const int by_prefix = ComparePrefixes(NamePrefixOf(a), NamePrefixOf(b));
      if (by_prefix == 0) continue;
      ++decided;
      const int full = lstrcmp(a, b);
      ASSERT_EQ(by_prefix, full < 0 ? -1 : 1) << a << " | " << b;
    }
  EXPECT_GT(decided, 0);
}

// Upper case without ICU for every character of one or two UTF-8 bytes is
// ICU's upper case: each alone, among ASCII, and a random run of them
// (ICU's root upper case looks at no neighbour).
TEST(UpperCase, TwoByteCharactersAreIcusUpperCase) {
  UErrorCode status = U_ZERO_ERROR;
  UCaseMap* map = ucasemap_open("", U_FOLD_CASE_DEFAULT, &status);
  ASSERT_TRUE(U_SUCCESS(status));
  auto icu = [&](const std::string& text) {
    std::string out(text.size() * 3 + 8, '\0');
    const int32_t n = ucasemap_utf8ToUpper(map, out.data(), static_cast<int32_t>(out.size()), text.data(),
                                           static_cast<int32_t>(text.size()), &status);
    out.resize(static_cast<std::size_t>(n));
    return out;
  };
  std::vector<std::string> chars;
  for (char32_t cp = 0x20; cp < 0x800; ++cp) {
    if (cp == 0x7F) continue;
    std::string one;
    if (cp < 0x80) one = std::string(1, static_cast<char>(cp));
    else one = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
    chars.push_back(one);
    EXPECT_EQ(ToUpper(one), icu(one)) << static_cast<unsigned>(cp);
    EXPECT_EQ(ToUpper("x" + one + "y"), "X" + icu(one) + "Y") << static_cast<unsigned>(cp);
  }
  std::mt19937 random(8);
  for (int i = 0; i < 3000; ++i) {
    std::string text;
    for (int n = static_cast<int>(random() % 12); n > 0; --n) text += chars[random() % chars.size()];
    if (i % 10 == 0) text += "山";  // beyond the table: ICU maps the whole text
    ASSERT_EQ(ToUpper(text), icu(text)) << text;
  }
  ucasemap_close(map);
  EXPECT_EQ(ToUpper("Jürgen Søren María Straße ÿ µ Ольга ǰ և"), "JÜRGEN SØREN MARÍA STRASSE Ÿ Μ ОЛЬГА J̌ ԵՒ");
}

}  // namespace
}  // namespace vantry
