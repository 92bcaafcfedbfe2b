#include "platform/text.h"

#include <unicode/ubrk.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>
#include <unicode/uloc.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utext.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ansi.h"

namespace vantry {
namespace {

// ICU objects are opened once; opening a collator costs far more than a comparison.
struct CaseMapCloser {
  void operator()(UCaseMap* m) const { ucasemap_close(m); }
};
struct CollatorCloser {
  void operator()(UCollator* c) const { ucol_close(c); }
};
using CaseMapPtr = std::unique_ptr<UCaseMap, CaseMapCloser>;
using CollatorPtr = std::unique_ptr<UCollator, CollatorCloser>;

const UCaseMap* CaseMap() {
  static const CaseMapPtr map = [] {
    UErrorCode status = U_ZERO_ERROR;
    // The root locale: the same mapping on every machine.
    return CaseMapPtr(ucasemap_open("", U_FOLD_CASE_DEFAULT, &status));
  }();
  return map.get();
}

using CaseFunction = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

std::string MapCase(std::string_view text, CaseFunction f) {
  if (text.empty()) return {};
  std::string out(text.size() + text.size() / 2 + 4, '\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = f(CaseMap(), out.data(), static_cast<int32_t>(out.size()), text.data(),
                        static_cast<int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      out.assign(static_cast<std::size_t>(n), '\0');
      continue;
    }
    if (U_FAILURE(status)) return std::string(text);
    out.resize(static_cast<std::size_t>(n));
    return out;
  }
  return std::string(text);
}

int32_t FoldCaseFunction(const UCaseMap* m, char* dest, int32_t cap, const char* src, int32_t len, UErrorCode* s) {
  return ucasemap_utf8FoldCase(m, dest, cap, src, len, s);
}

// Code points below this (every character of one or two UTF-8 bytes: Latin,
// Greek, Cyrillic, Armenian, Hebrew, Arabic and more) may be compared from a
// table of primary weights.
constexpr char32_t kTableLimit = 0x800;

// The collation in use, with what makes it fast for names in those scripts.
struct Collation {
  std::string language;
  CollatorPtr collator;   // tertiary strength: base letters, accents, case
  CollatorPtr primary;    // base letters only, for the letter tabs
  // In the root order most of these characters have one primary weight (an
  // accent adds only weights of the second level): two names of them compare
  // by those weights alone until the first difference. These tables hold the weights as
  // ranks (0: not in the table, ICU decides), and for ASCII the case that
  // decides between equal ranks. Built from the collator itself, and only
  // for the root order: a language may contract letters ("ch" in Czech).
  bool table = false;
  std::vector<std::uint16_t> rank;  // by code point, below kTableLimit
  std::array<std::uint8_t, 128> variant{};
  // Characters that a following mark may join into another letter ("И" and
  // a breve make "Й"): their rank holds only when no mark follows.
  std::vector<bool> joins;  // by code point, below kTableLimit
  bool printable_ranked = false;  // every printable ASCII character has a rank
};

// Whether ICU knows `language` as a language ("de", "pt_BR", "sv"), whether
// or not it has an order of its own.
bool IsKnownLanguage(const std::string& language) {
  if (language.empty()) return true;
  UErrorCode status = U_ZERO_ERROR;
  char lang[16] = {};
  uloc_getLanguage(language.c_str(), lang, sizeof lang, &status);
  return U_SUCCESS(status) && (std::string_view(lang) == "root" || std::string_view(lang) == "und" ||
                               *uloc_getISO3Language(lang) != '\0');
}

CollatorPtr OpenCollator(const std::string& language, UColAttributeValue strength) {
  if (!IsKnownLanguage(language)) return nullptr;
  UErrorCode status = U_ZERO_ERROR;
  CollatorPtr c(ucol_open(language.c_str(), &status));
  if (U_FAILURE(status) || !c) return nullptr;
  ucol_setStrength(c.get(), strength);
  return c;
}

// Whether a collator orders as the root order does (a language without an
// order of its own), so that the tables apply.
bool UsesRootOrder(const UCollator* c) {
  UErrorCode status = U_ZERO_ERROR;
  const char* actual = ucol_getLocaleByType(c, ULOC_ACTUAL_LOCALE, &status);
  if (U_FAILURE(status) || !(actual == nullptr || *actual == '\0' || std::string_view(actual) == "root")) return false;
  // A language may ask for numbers by value ("en-u-kn") and still be the
  // root order: a run of digits then weighs as one, which no table of
  // single characters can hold.
  if (ucol_getAttribute(c, UCOL_NUMERIC_COLLATION, &status) != UCOL_OFF || U_FAILURE(status)) return false;
  // Nor a reordering of the groups ("en-u-kr-latn-digit"): there ICU's
  // comparison and its sort keys, which the tables are made from, may
  // disagree.
  return ucol_getReorderCodes(c, nullptr, 0, &status) == 0;
}

int Collate(const UCollator* c, std::string_view a, std::string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  return ucol_strcollUTF8(c, a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()),
                          &status);
}

// The sort key of a short text (a character or two), at every level the
// collator weighs, in a fixed buffer: empty when it does not fit.
struct ShortKey {
  std::array<char, 40> bytes{};
  std::size_t size = 0;     // with the terminating zero byte
  std::size_t primary = 0;  // how many of the bytes are primary weights

  std::string_view All() const { return {bytes.data(), size}; }
  std::string_view Primary() const { return {bytes.data(), primary}; }
};

ShortKey KeyOf(const UCollator* c, std::u16string_view text) {
  ShortKey k;
  const int32_t n = ucol_getSortKey(c, reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
                                    reinterpret_cast<uint8_t*>(k.bytes.data()), static_cast<int32_t>(k.bytes.size()));
  if (n <= 0 || static_cast<std::size_t>(n) > k.bytes.size()) return k;
  k.size = static_cast<std::size_t>(n);
  // Byte 1 separates the levels and byte 0 ends the key; neither occurs in a weight.
  const std::string_view all = k.All();
  k.primary = std::min(all.find('\x01'), k.size - 1);
  return k;
}

// Characters that a combining mark after them joins into a letter of its
// own weight, as "И" and a breve make "Й": the collator holds each as a
// contraction. They are found among the characters whose canonical
// decomposition is such a pair (all of those lie in these blocks).
void FindJoiningCharacters(const UCollator* c, const std::vector<ShortKey>& keys, std::vector<bool>& joins,
                            std::vector<bool>& excluded) {
  UErrorCode status = U_ZERO_ERROR;
  const UNormalizer2* nfd = unorm2_getNFDInstance(&status);
  if (U_FAILURE(status)) return;
  constexpr std::pair<char32_t, char32_t> kBlocks[] = {
      {0x80, kTableLimit}, {0x1E00, 0x2000}, {0x2200, 0x2300}, {0xFB00, 0xFB50}};
  for (const auto& [from, to] : kBlocks) {
    for (char32_t cp = from; cp < to; ++cp) {
      std::array<UChar, 8> d{};
      UErrorCode e = U_ZERO_ERROR;
      const int32_t n = unorm2_getRawDecomposition(nfd, static_cast<UChar32>(cp), d.data(), d.size(), &e);
      if (U_FAILURE(e) || n < 2) continue;
      int32_t at = 0;
      UChar32 base = 0;
      U16_NEXT(d.data(), at, n, base);
      // (one character, or a base beyond the table)
      if (at >= n || base < 0 || static_cast<char32_t>(base) >= kTableLimit) continue;
      // (Every character of these blocks is one UTF-16 unit.)
      const char16_t unit = static_cast<char16_t>(cp);
      const ShortKey whole = cp < kTableLimit ? keys[cp] : KeyOf(c, {&unit, 1});
      const ShortKey& first = keys[static_cast<std::size_t>(base)];
      if (whole.size > 0 && first.size > 0 && whole.Primary().starts_with(first.Primary())) continue;
      // The joined form weighs otherwise: the base letter's rank holds only with no mark after it.
      if (base < 0x80) excluded[static_cast<std::size_t>(base)] = true;  // the ASCII path looks at no neighbour
      else joins[static_cast<std::size_t>(base)] = true;
    }
  }
}

void BuildTables(Collation& c) {
  static_assert(kTableLimit == 0x800, "the table holds every character of two UTF-8 bytes");
  std::vector<bool> excluded(kTableLimit, false);
  c.joins.assign(kTableLimit, false);
  // After "l" a middle dot is only an accent ("Paral·lel", a contraction of
  // the root order): the dot and its Greek twin are left to ICU wherever
  // they stand.
  excluded[0xB7] = excluded[0x387] = true;
  // A combining mark of a class other than 0 ("\u0363", a small a above) may
  // stand between a letter and the mark it joins with, which ICU then still
  // joins: such a mark is ICU's to weigh wherever it stands.
  for (char32_t cp = 0x80; cp < kTableLimit; ++cp)
    if (u_getCombiningClass(static_cast<UChar32>(cp)) != 0) excluded[cp] = true;
  // Sort keys compare as the collator compares, and cost one call to ICU a
  // character instead of one a comparison.
  std::vector<ShortKey> keys(kTableLimit);
  for (char32_t cp = 1; cp < kTableLimit; ++cp) {
    const char16_t unit = static_cast<char16_t>(cp);
    keys[cp] = KeyOf(c.collator.get(), {&unit, 1});
  }
  FindJoiningCharacters(c.collator.get(), keys, c.joins, excluded);
  // The characters with a primary weight (ignorable ones are ICU's to weigh).
  struct Char {
    std::uint64_t head;  // the key's first eight bytes as a number: most comparisons end there
    char32_t cp;
    const ShortKey* key;
  };
  std::vector<Char> chars;
  chars.reserve(kTableLimit);
  for (char32_t cp = 1; cp < kTableLimit; ++cp) {
    if (excluded[cp] || keys[cp].primary == 0) continue;
    std::uint64_t head = 0;
    for (std::size_t k = 0; k < 8; ++k)
      head = head << 8 | static_cast<unsigned char>(k < keys[cp].size ? keys[cp].bytes[k] : 0);
    chars.push_back({head, cp, &keys[cp]});
  }
  std::sort(chars.begin(), chars.end(), [](const Char& x, const Char& y) {
    return x.head != y.head ? x.head < y.head : x.key->All() < y.key->All();
  });
  // Names compare rank by rank only when no character's primary weights
  // begin with another's (as "ß" begins with "s", "ǆ" with "d"): then the
  // first characters that differ decide. Such a character sorts after the
  // shorter one and before it followed by U+FFFF, the highest primary;
  // it is left to ICU. (Its primary bytes begin with the shorter one's: only
  // then is ICU asked for the key with U+FFFF.)
  std::vector<const Char*> whole;
  std::optional<ShortKey> ceiling;  // whole.back() followed by U+FFFF, once asked for
  for (const Char& ch : chars) {
    if (!whole.empty()) {
      const std::string_view shorter = whole.back()->key->Primary(), primary = ch.key->Primary();
      if (primary == shorter) {
        whole.push_back(&ch);
        continue;
      }
      if (primary.starts_with(shorter)) {
        if (!ceiling) {
          const char16_t pair[2] = {static_cast<char16_t>(whole.back()->cp), u'\uFFFF'};
          ceiling = KeyOf(c.collator.get(), {pair, 2});
        }
        if (ceiling->size == 0 || primary < ceiling->Primary()) continue;  // (a key too long to hold: ICU's)
      }
    }
    ceiling.reset();
    whole.push_back(&ch);
  }
  c.rank.assign(kTableLimit, 0);
  int rank = 0, variant = 0;
  for (std::size_t i = 0; i < whole.size(); ++i) {
    const ShortKey& key = *whole[i]->key;
    if (i == 0 || whole[i - 1]->key->Primary() != key.Primary()) {
      ++rank;
      variant = 0;
    } else if (whole[i - 1]->key->All() != key.All()) {
      ++variant;
    }
    c.rank[whole[i]->cp] = static_cast<std::uint16_t>(rank);
    // Case within a rank, for ASCII: names of plain ASCII are then decided
    // without ICU at every level.
    if (whole[i]->cp < 128) c.variant[whole[i]->cp] = static_cast<std::uint8_t>(variant);
  }
  c.table = rank > 0 && rank < 65535;
  c.printable_ranked =
      std::all_of(c.rank.begin() + 0x20, c.rank.begin() + 0x7F, [](std::uint16_t r) { return r != 0; });
}

std::unique_ptr<Collation> MakeCollation(const std::string& language) {
  auto c = std::make_unique<Collation>();
  c->language = language;
  c->collator = OpenCollator(language, UCOL_TERTIARY);
  c->primary = OpenCollator(language, UCOL_PRIMARY);
  if (!c->collator || !c->primary) return nullptr;
  if (UsesRootOrder(c->collator.get())) BuildTables(*c);
  return c;
}

// Every collation made stays until the program ends, so that a reference
// taken before a change of order never dangles; the one in use is read
// with a single load on every comparison.
std::mutex collation_mutex;
std::vector<std::unique_ptr<Collation>> collations;
std::atomic<const Collation*> current_collation{nullptr};

const Collation& Use(std::unique_ptr<Collation> made) {
  std::lock_guard lock(collation_mutex);
  collations.push_back(std::move(made));
  current_collation.store(collations.back().get(), std::memory_order_release);
  return *collations.back();
}

const Collation& CurrentCollation() {
  if (const Collation* c = current_collation.load(std::memory_order_acquire)) return *c;
  static const bool made = (Use(MakeCollation("")), true);  // the root order, once, on first use
  (void)made;
  return *current_collation.load(std::memory_order_acquire);
}

// The table's code point of the two-byte character at `i`, or 0.
inline char32_t TwoByteChar(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if ((b & 0xE0) != 0xC0 || i + 1 >= s.size()) return 0;
  const auto b2 = static_cast<unsigned char>(s[i + 1]);
  if ((b2 & 0xC0) != 0x80) return 0;
  const char32_t cp = (static_cast<char32_t>(b & 0x1F) << 6) | (b2 & 0x3F);
  return cp >= 0x80 ? cp : 0;  // an overlong form is no character
}

// Whether the character at `i` (if any) has a rank of its own: a mark has none.
inline bool RankedAt(const Collation& c, std::string_view s, std::size_t i) {
  if (i >= s.size()) return true;
  const auto b = static_cast<unsigned char>(s[i]);
  return c.rank[b < 0x80 ? b : TwoByteChar(s, i)] != 0;
}

// The next character of `s` at `i` from the table: its rank, or 0 when it
// is not in the table (or not well-formed). Moves `i` past it, and clears
// `ascii` for a character beyond ASCII.
inline int NextRank(const Collation& c, std::string_view s, std::size_t& i, bool& ascii) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) {
    ++i;
    return c.rank[b];
  }
  ascii = false;
  const char32_t cp = TwoByteChar(s, i);
  if (cp == 0 || c.rank[cp] == 0) return 0;
  if (c.joins[cp] && !RankedAt(c, s, i + 2)) return 0;  // "И" and a breve: "Й", ICU's to weigh
  i += 2;
  return c.rank[cp];
}

constexpr int kUndecided = 2;

// Whether all eight bytes of `w` are printable ASCII (0x20 to 0x7E).
inline bool PrintableAscii(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  const std::uint64_t below_blank = (w - kOnes * 0x20) & ~w & kHighs;  // (sound for bytes below 0x80)
  const std::uint64_t del = w ^ (kOnes * 0x7F);
  return (w & kHighs) == 0 && below_blank == 0 && ((del - kOnes) & ~del & kHighs) == 0;
}

// The order of two names decided from the tables: by primary weight, and for
// two ASCII names of equal weights by case; kUndecided when ICU must decide.
int CompareByTable(const Collation& c, std::string_view a, std::string_view b) {
  const std::uint16_t* rank = c.rank.data();
  std::size_t i = 0, j = 0;
  // Names in order share long starts: the same printable ASCII bytes weigh
  // the same and differ in no case, so they are passed over eight at a time
  // (each of them has a rank, and none depends on the character after it).
  if (c.printable_ranked) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::uint64_t wa, wb; i + 8 <= n; i += 8) {
      std::memcpy(&wa, a.data() + i, 8);
      std::memcpy(&wb, b.data() + i, 8);
      if (wa != wb || !PrintableAscii(wa)) break;
    }
    j = i;
  }
  bool ascii = true;
  int case_order = 0;  // the first difference of case, for two ASCII names
  while (i < a.size() && j < b.size()) {
    const auto x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
    if ((x | y) < 0x80) {  // the common case, without decoding
      ++i, ++j;
      const int ra = rank[x];
      if (ra == 0) return kUndecided;
      if (x == y) continue;
      const int rb = rank[y];
      if (rb == 0) return kUndecided;
      if (ra != rb) return ra < rb ? -1 : 1;
      if (case_order == 0) case_order = c.variant[x] < c.variant[y] ? -1 : 1;
      continue;
    }
    const int ra = NextRank(c, a, i, ascii), rb = NextRank(c, b, j, ascii);
    if (ra == 0 || rb == 0) return kUndecided;
    if (ra != rb) return ra < rb ? -1 : 1;
  }
  // One name is a start of the other by weight: the shorter comes first, if
  // what the longer goes on with has weights (an accent alone has none).
  if (i < a.size() || j < b.size()) {
    const std::string_view rest = i < a.size() ? a : b;
    std::size_t k = i < a.size() ? i : j;
    while (k < rest.size())
      if (NextRank(c, rest, k, ascii) == 0) return kUndecided;
    return i < a.size() ? 1 : -1;
  }
  // Equal weights: accents and the case of letters beyond ASCII are ICU's.
  return ascii ? case_order : kUndecided;
}

int CompareBytes(std::string_view a, std::string_view b) {
  const int r = a.compare(b);  // UTF-8 bytes order as code points do
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

}  // namespace

std::size_t CharLength(std::string_view text, std::size_t i) {
  if (static_cast<unsigned char>(text[i]) < 0x80) return 1;
  // Strictly: an ill-formed sequence is one character as long as its
  // maximal part (at least one byte).
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(text.size());
  std::ptrdiff_t k = static_cast<std::ptrdiff_t>(i);
  UChar32 cp;
  U8_NEXT(s, k, n, cp);
  (void)cp;
  return static_cast<std::size_t>(k) - i;
}

std::string ValidUtf8(std::string_view text, std::size_t* replaced) {
  if (IsUtf8(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(text.size());
  for (std::ptrdiff_t i = 0; i < n;) {
    const std::ptrdiff_t start = i;
    UChar32 cp;
    U8_NEXT(s, i, n, cp);
    if (cp < 0) {
      out += "\xEF\xBF\xBD";  // U+FFFD
      if (replaced) ++*replaced;
    } else {
      out.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(i - start)));
    }
  }
  return out;
}

std::string_view ValidUtf8(std::string_view text, std::string& storage, std::size_t* replaced) {
  if (IsUtf8(text)) return text;
  return storage = ValidUtf8(text, replaced);
}

std::size_t CharCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); i += CharLength(text, i)) ++count;
  return count;
}

std::string_view CutChars(std::string_view text, std::size_t chars) {
  if (text.size() <= chars) return text;  // no more characters than bytes
  std::size_t i = 0;
  for (std::size_t n = 0; i < text.size() && n < chars; ++n) i += CharLength(text, i);
  if (i == 0 || i >= text.size() || IsAscii(text.substr(i, 1))) return text.substr(0, i);
  // Between two characters of no special kind for grapheme clusters (most
  // letters of most scripts) a cluster always ends, without asking a break
  // iterator: no rule joins them.
  {
    // (a character has at most four bytes: each is decoded within four)
    const auto* s = reinterpret_cast<const uint8_t*>(text.data());
    const std::size_t from = i >= 4 ? i - 4 : 0;
    int32_t before_at = static_cast<int32_t>(i - from), after_at = 0;
    UChar32 before = 0, after = 0;
    U8_PREV(s + from, 0, before_at, before);
    U8_NEXT(s + i, after_at, static_cast<int32_t>(std::min<std::size_t>(4, text.size() - i)), after);
    if (before >= 0 && after >= 0 && u_getIntPropertyValue(before, UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_OTHER &&
        u_getIntPropertyValue(after, UCHAR_GRAPHEME_CLUSTER_BREAK) == U_GCB_OTHER)
      return text.substr(0, i);
  }
  // Not between a letter and its accent, nor inside an emoji sequence: the
  // cut goes back to where what a reader sees as one character starts.
  // Opening a break iterator costs far more than one look: each thread keeps
  // one (an import cuts a card key per card).
  struct BreakCloser {
    void operator()(UBreakIterator* b) const { ubrk_close(b); }
  };
  thread_local const std::unique_ptr<UBreakIterator, BreakCloser> characters = [] {
    UErrorCode open_status = U_ZERO_ERROR;
    UBreakIterator* b = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &open_status);
    if (U_FAILURE(open_status)) {
      ubrk_close(b);
      b = nullptr;
    }
    return std::unique_ptr<UBreakIterator, BreakCloser>(b);
  }();
  if (!characters) return text.substr(0, i);
  UErrorCode status = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  if (U_SUCCESS(status)) ubrk_setUText(characters.get(), ut, &status);
  if (U_SUCCESS(status) && !ubrk_isBoundary(characters.get(), static_cast<int32_t>(i))) {
    const int32_t before = ubrk_preceding(characters.get(), static_cast<int32_t>(i));
    if (before != UBRK_DONE) i = static_cast<std::size_t>(before);
  }
  // The iterator keeps no pointer into this text once it is given an empty one.
  UErrorCode reset = U_ZERO_ERROR;
  ubrk_setText(characters.get(), nullptr, 0, &reset);
  utext_close(ut);
  return text.substr(0, i);
}

std::string_view CutBytes(std::string_view text, std::size_t bytes) {
  if (text.size() <= bytes) return text;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t n = CharLength(text, i);
    if (i + n > bytes) break;
    i += n;
  }
  return text.substr(0, i);
}

std::optional<std::string> ConvertToUtf8(std::string_view bytes, std::string_view charset) {
  const std::string name(charset);
  UErrorCode status = U_ZERO_ERROR;
  UConverter* from = ucnv_open(name.c_str(), &status);
  if (U_FAILURE(status) || !from) return std::nullopt;
  std::unique_ptr<UConverter, void (*)(UConverter*)> closer(from, ucnv_close);
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX / 4)) return std::nullopt;
  // Measured first: a set such as SCSU packs several characters into a byte.
  status = U_ZERO_ERROR;
  const int32_t need = ucnv_toUChars(from, nullptr, 0, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::nullopt;
  if (need > INT32_MAX / 4) return std::nullopt;
  std::vector<UChar> u(static_cast<std::size_t>(need) + 1);
  status = U_ZERO_ERROR;
  ucnv_reset(from);
  const int32_t units = ucnv_toUChars(from, u.data(), static_cast<int32_t>(u.size()), bytes.data(),
                                      static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) return std::nullopt;
  std::string out(static_cast<std::size_t>(units) * 3 + 1, '\0');
  int32_t length = 0;
  status = U_ZERO_ERROR;
  u_strToUTF8WithSub(out.data(), static_cast<int32_t>(out.size()), &length, u.data(), units, 0xFFFD, nullptr,
                     &status);
  if (U_FAILURE(status)) return std::nullopt;
  out.resize(static_cast<std::size_t>(length));
  return out;
}

namespace {

// The UTF-16 a file's first four bytes show (a byte-order mark, of
// `mark` bytes, or ASCII with zero bytes between); nullptr when none.
const char* Utf16Charset(std::string_view bytes, std::size_t& mark) {
  const auto at = [&](std::size_t i) { return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0x100u; };
  mark = 2;
  if (at(0) == 0xFF && at(1) == 0xFE) return "UTF-16LE";
  if (at(0) == 0xFE && at(1) == 0xFF) return "UTF-16BE";
  mark = 0;
  if (at(0) > 0 && at(0) < 0x80 && at(1) == 0 && at(2) > 0 && at(2) < 0x80 && at(3) == 0) return "UTF-16LE";
  if (at(0) == 0 && at(1) > 0 && at(1) < 0x80 && at(2) == 0 && at(3) > 0 && at(3) < 0x80) return "UTF-16BE";
  return nullptr;
}

}  // namespace

bool LooksLikeUtf16(std::string_view start) {
  std::size_t mark;
  return Utf16Charset(start, mark) != nullptr;
}

std::optional<std::string> Utf16FileToUtf8(std::string_view bytes) {
  std::size_t mark;
  const char* charset = Utf16Charset(bytes, mark);
  if (!charset) return std::nullopt;
  bytes.remove_prefix(mark);
  if (bytes.size() % 2) bytes.remove_suffix(1);
  return ConvertToUtf8(bytes, charset).value_or(std::string());
}

namespace {

// Upper case of text in ASCII and Latin-1 without ICU: a small letter
// U+00E0-U+00FE (but the division sign) is its capital less 0x20, in the
// same two bytes. ß, ÿ and µ become what is no Latin-1 letter (or two), so
// text holding them, or anything beyond Latin-1, is left to ICU (false).
bool UpperLatin1(std::string_view text, std::string& out) {
  out.assign(text);
  // ASCII eight bytes at a time: the bit 0x20 of each byte from 'a' to 'z'
  // is cleared at once.
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  std::size_t i = 0;
  for (; i + 8 <= out.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, out.data() + i, 8);
    if (w & kHighs) break;  // beyond ASCII: a byte at a time from here
    const std::uint64_t from_a = w + kOnes * (0x80 - 'a'), beyond_z = w + kOnes * (0x80 - 'z' - 1);
    w ^= ((from_a ^ beyond_z) & kHighs) >> 2;
    std::memcpy(out.data() + i, &w, 8);
  }
  for (; i < out.size(); ++i) {
    const auto b = static_cast<unsigned char>(out[i]);
    if (b < 0x80) {
      if (b >= 'a' && b <= 'z') out[i] = static_cast<char>(b - 32);
      continue;
    }
    if ((b != 0xC2 && b != 0xC3) || i + 1 >= out.size()) return false;
    const auto next = static_cast<unsigned char>(out[i + 1]);
    if (next < 0x80 || next > 0xBF) return false;
    if (b == 0xC2 && next == 0xB5) return false;                   // µ
    if (b == 0xC3 && (next == 0x9F || next == 0xBF)) return false;  // ß, ÿ
    if (b == 0xC3 && next >= 0xA0 && next != 0xB7) out[i + 1] = static_cast<char>(next - 0x20);
    ++i;
  }
  return true;
}

// ICU's upper case of every character of two UTF-8 bytes (U+0080-U+07FF:
// Greek, Cyrillic, Armenian, Hebrew, Arabic...), each taken alone. In the
// root locale upper case looks at no neighbour, so a text of such
// characters and ASCII maps character by character. Made once, when the
// first text beyond Latin-1 asks for it.
struct UpperTable {
  struct Entry {
    std::uint8_t size;
    char bytes[7];  // (ICU's full mapping may give more than one character: "և" is "ԵՒ")
  };
  std::array<Entry, 0x800> entries{};
  UpperTable() {
    for (char32_t cp = 0x80; cp < 0x800; ++cp) {
      const char one[2] = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
      const std::string upper = MapCase({one, 2}, ucasemap_utf8ToUpper);
      Entry& e = entries[cp];
      if (upper.size() <= sizeof e.bytes) {
        e.size = static_cast<std::uint8_t>(upper.size());
        std::memcpy(e.bytes, upper.data(), upper.size());
      }  // (else size 0: ICU maps that text)
    }
  }
};

// Upper case from the table for ASCII and two-byte characters; false (ICU's
// to map) for anything else or a malformed byte.
bool UpperTwoByte(std::string_view text, std::string& out) {
  static const UpperTable table;
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      out += static_cast<char>(b >= 'a' && b <= 'z' ? b - 32 : b);
      continue;
    }
    if ((b & 0xE0) != 0xC0 || b < 0xC2 || i + 1 >= text.size()) return false;
    const auto next = static_cast<unsigned char>(text[i + 1]);
    if ((next & 0xC0) != 0x80) return false;
    const UpperTable::Entry& e = table.entries[(static_cast<std::size_t>(b & 0x1F) << 6) | (next & 0x3F)];
    if (e.size == 0) return false;
    out.append(e.bytes, e.size);
    ++i;
  }
  return true;
}

}  // namespace

std::string ToUpper(std::string_view text) {
  std::string out;
  ToUpper(text, out);
  return out;
}

void ToUpper(std::string_view text, std::string& out) {
  if (!UpperLatin1(text, out) && !UpperTwoByte(text, out)) out = MapCase(text, ucasemap_utf8ToUpper);
}

std::string ToLower(std::string_view text) { return MapCase(text, ucasemap_utf8ToLower); }

std::string FoldCase(std::string_view text) {
  if (IsAscii(text)) {
    std::string out(text);
    for (char& ch : out)
      if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch + 32);
    return out;
  }
  return MapCase(text, FoldCaseFunction);
}

namespace {

// The first character mapped by `map` (one code point to one), the rest as it is.
std::string MapFirst(std::string_view text, UChar32 (*map)(UChar32)) {
  if (text.empty()) return {};
  if (static_cast<unsigned char>(text[0]) < 0x80) {  // most names: an ASCII letter maps to one
    std::string out(text);
    out[0] = static_cast<char>(map(static_cast<unsigned char>(text[0])));
    return out;
  }
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  std::ptrdiff_t i = 0;
  UChar32 cp;
  U8_NEXT(s, i, static_cast<std::ptrdiff_t>(text.size()), cp);
  if (cp < 0) return std::string(text);
  char buffer[4];
  int32_t n = 0;
  UBool error = false;
  U8_APPEND(reinterpret_cast<uint8_t*>(buffer), n, 4, map(cp), error);
  if (error) return std::string(text);
  return std::string(buffer, static_cast<std::size_t>(n)) + std::string(text.substr(static_cast<std::size_t>(i)));
}

}  // namespace

// Title case, one character to one: "ǆ" becomes "ǅ", and "ß" stays.
std::string UpperFirst(std::string_view text) { return MapFirst(text, u_totitle); }
std::string LowerFirst(std::string_view text) { return MapFirst(text, u_tolower); }

bool StartsWithIgnoringCase(std::string_view entry, std::string_view prefix) {
  if (prefix.empty()) return true;
  const std::string e = FoldCase(entry), p = FoldCase(prefix);
  return e.size() >= p.size() && e.compare(0, p.size(), p) == 0;
}

bool SetCollation(std::string_view language) {
  auto made = MakeCollation(std::string(language));
  if (!made) {
    if (CurrentCollation().language.empty()) return false;
    made = MakeCollation("");  // back to the default order
  }
  return Use(std::move(made)).language == language;
}

const std::string& CollationLanguage() { return CurrentCollation().language; }

bool CollationIs(std::string_view language) {
  const Collation* c = current_collation.load(std::memory_order_acquire);
  return c ? c->language == language : language.empty();
}

NamePrefix NamePrefixOf(std::string_view name) {
  NamePrefix p;
  const Collation& c = CurrentCollation();
  if (!c.table) return p;
  bool ascii = true;
  // Names share long starts ("Anna Smith1234"): 24 characters tell more
  // apart than 16 would, and most ranks fit 10 bits. A word holds six,
  // the first in its highest bits but four (which stay unused).
  std::size_t i = 0;
  for (std::uint64_t& word : p.ranks) {
    for (int k = 0; k < 6; ++k) {
      if (i == name.size()) p.complete = true;
      int rank = 0;
      if (!p.complete) {
        const auto b = static_cast<unsigned char>(name[i]);
        if (b < 0x80) rank = c.rank[b], ++i;  // (most characters)
        else rank = NextRank(c, name, i, ascii);
      }
      if (rank == 0 || rank >= 1024) {  // the end, ICU's to weigh, or beyond what a prefix holds
        word <<= 10 * (6 - k);
        return p;
      }
      word = word << 10 | static_cast<std::uint64_t>(rank);
      ++p.known;
    }
  }
  p.complete = i == name.size();
  return p;
}

int ComparePrefixes(const NamePrefix& a, const NamePrefix& b) {
  // The first character whose weights differ decides, as in the table's
  // comparison, when both prefixes reach it.
  const int known = static_cast<int>(std::min(a.known, b.known));
  for (int w = 0; w < 4; ++w) {
    const std::uint64_t diff = a.ranks[w] ^ b.ranks[w];
    if (diff == 0) continue;
    const int at = 6 * w + (std::countl_zero(diff) - 4) / 10;  // the top four bits are unused
    if (at < known) return a.ranks[w] < b.ranks[w] ? -1 : 1;
    // A whole name that the other goes on from with a weight comes first.
    if (at == a.known && a.complete && at < b.known) return -1;
    if (at == b.known && b.complete && at < a.known) return 1;
    return 0;
  }
  return 0;
}

int lstrcmp(std::string_view a, std::string_view b) {
  const Collation& c = CurrentCollation();
  if (c.table) {
    const int r = CompareByTable(c, a, b);
    if (r != kUndecided) return r != 0 ? r : CompareBytes(a, b);
  }
  if (a == b) return 0;  // the one answer ICU would take longest over
  const int r = Collate(c.collator.get(), a, b);
  return r != 0 ? r : CompareBytes(a, b);
}

bool IsLetterOrDigit(std::string_view text) {
  if (text.empty()) return false;
  const auto* s = reinterpret_cast<const uint8_t*>(text.data());
  std::ptrdiff_t i = 0;
  UChar32 cp;
  U8_NEXT(s, i, static_cast<std::ptrdiff_t>(text.size()), cp);
  return cp >= 0 && u_isalnum(cp);
}

namespace {

// The primary weights of the start of `s`, read from a primary-strength sort
// key (the weights end at the level separator, byte 1). A few characters
// cover an expansion such as "Æ".
std::string PrimaryKey(const UCollator* primary, std::string_view s) {
  s = CutChars(s, 4);
  std::array<UChar, 32> u{};
  int32_t len = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strFromUTF8WithSub(u.data(), static_cast<int32_t>(u.size()), &len, s.data(), static_cast<int32_t>(s.size()),
                       0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) len = 0;
  std::string k(128, '\0');
  const int32_t n =
      ucol_getSortKey(primary, u.data(), len, reinterpret_cast<uint8_t*>(k.data()), static_cast<int32_t>(k.size()));
  k.resize(static_cast<std::size_t>(std::clamp<int32_t>(n, 0, static_cast<int32_t>(k.size()))));
  // Bytes 0 and 1 never occur in weights: they end the level or the key.
  const std::size_t end = k.find_first_of(std::string_view("\0\x01", 2));
  if (end != std::string::npos) k.resize(end);
  return k;
}

// How a name's first weights stand to a letter's key: <0, 0 (the name
// begins with that letter) or >0.
int CompareToLetter(const std::string& name_key, const std::string& letter_key) {
  const int r = name_key.compare(0, letter_key.size(), letter_key);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

}  // namespace

int CompareInitial(std::string_view name, char letter) {
  const UCollator* primary = CurrentCollation().primary.get();
  return CompareToLetter(PrimaryKey(primary, name), PrimaryKey(primary, std::string_view(&letter, 1)));
}

char BaseLetter(std::string_view name) {
  const UCollator* primary = CurrentCollation().primary.get();
  const std::string name_key = PrimaryKey(primary, name);
  for (char letter = 'A'; letter <= 'Z'; ++letter)
    if (CompareToLetter(name_key, PrimaryKey(primary, std::string_view(&letter, 1))) == 0) return letter;
  return '\0';
}

}  // namespace vantry
