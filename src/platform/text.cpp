#include "platform/text.h"

#include <unicode/ucasemap.h>
#include <unicode/ucnv.h>
#include <unicode/ucol.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/ansi.h"

namespace vantry {
namespace {

bool IsContinuation(unsigned char b) { return (b & 0xC0) == 0x80; }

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

// The collation in use, with what makes it fast for plain ASCII names.
struct Collation {
  std::string language;
  CollatorPtr collator;   // tertiary strength: base letters, accents, case
  CollatorPtr primary;    // base letters only, for the letter tabs
  // For names of ASCII letters, digits, punctuation and blanks the root
  // order is a fixed weight per byte at two levels (no ASCII character
  // expands or contracts there), so they are compared from these tables
  // instead of through ICU. Built from the collator itself, and only for the
  // root order: a language may contract ASCII letters ("ch" in Czech).
  bool ascii_fast = false;
  std::array<std::uint8_t, 256> rank{};     // 0: not in the table (every byte beyond ASCII)
  std::array<std::uint8_t, 256> variant{};  // case within the same rank
};

CollatorPtr OpenCollator(const std::string& language, UColAttributeValue strength) {
  UErrorCode status = U_ZERO_ERROR;
  CollatorPtr c(ucol_open(language.c_str(), &status));
  if (U_FAILURE(status) || !c) return nullptr;
  if (!language.empty() && status == U_USING_DEFAULT_WARNING) return nullptr;  // an unknown language
  ucol_setStrength(c.get(), strength);
  return c;
}

int Collate(const UCollator* c, std::string_view a, std::string_view b) {
  UErrorCode status = U_ZERO_ERROR;
  return ucol_strcollUTF8(c, a.data(), static_cast<int32_t>(a.size()), b.data(), static_cast<int32_t>(b.size()),
                          &status);
}

void BuildAsciiTables(Collation& c) {
  std::vector<char> chars;
  for (int b = 1; b < 128; ++b) {
    const std::string s(1, static_cast<char>(b));
    if (Collate(c.primary.get(), s, "") != 0) chars.push_back(static_cast<char>(b));  // ignorable ones stay out
  }
  auto cmp = [&](const UCollator* coll, char x, char y) {
    return Collate(coll, std::string_view(&x, 1), std::string_view(&y, 1));
  };
  std::sort(chars.begin(), chars.end(), [&](char x, char y) {
    const int p = cmp(c.primary.get(), x, y);
    return p != 0 ? p < 0 : cmp(c.collator.get(), x, y) < 0;
  });
  int rank = 0, variant = 0;
  for (std::size_t i = 0; i < chars.size(); ++i) {
    if (i == 0 || cmp(c.primary.get(), chars[i - 1], chars[i]) != 0) {
      ++rank;
      variant = 0;
    } else if (cmp(c.collator.get(), chars[i - 1], chars[i]) != 0) {
      ++variant;
    }
    const auto b = static_cast<unsigned char>(chars[i]);
    c.rank[b] = static_cast<std::uint8_t>(rank);
    c.variant[b] = static_cast<std::uint8_t>(variant);
  }
  c.ascii_fast = rank > 0 && rank < 256;
}

std::unique_ptr<Collation> MakeCollation(const std::string& language) {
  auto c = std::make_unique<Collation>();
  c->language = language;
  c->collator = OpenCollator(language, UCOL_TERTIARY);
  c->primary = OpenCollator(language, UCOL_PRIMARY);
  if (!c->collator || !c->primary) return nullptr;
  if (language.empty()) BuildAsciiTables(*c);
  return c;
}

std::mutex collation_mutex;
std::unique_ptr<Collation> current_collation;

std::once_flag root_made;

const Collation& CurrentCollation() {
  std::call_once(root_made, [] { current_collation = MakeCollation(""); });
  return *current_collation;
}

// The two-level comparison of the ASCII tables; 2 when a byte is not in them.
int CompareAscii(const Collation& c, std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const int ra = c.rank[static_cast<unsigned char>(a[i])], rb = c.rank[static_cast<unsigned char>(b[i])];
    if (ra == 0 || rb == 0) return 2;
    if (ra != rb) return ra < rb ? -1 : 1;
  }
  for (std::size_t i = n; i < a.size(); ++i)
    if (c.rank[static_cast<unsigned char>(a[i])] == 0) return 2;
  for (std::size_t i = n; i < b.size(); ++i)
    if (c.rank[static_cast<unsigned char>(b[i])] == 0) return 2;
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = 0; i < n; ++i) {
    const int va = c.variant[static_cast<unsigned char>(a[i])], vb = c.variant[static_cast<unsigned char>(b[i])];
    if (va != vb) return va < vb ? -1 : 1;
  }
  return 0;
}

int CompareBytes(std::string_view a, std::string_view b) {
  const int r = a.compare(b);  // UTF-8 bytes order as code points do
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

}  // namespace

std::size_t CharLength(std::string_view text, std::size_t i) {
  const auto b = static_cast<unsigned char>(text[i]);
  const std::size_t n = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 1;
  if (n == 1 || i + n > text.size()) return 1;
  for (std::size_t k = 1; k < n; ++k)
    if (!IsContinuation(static_cast<unsigned char>(text[i + k]))) return 1;
  return n;
}

std::size_t CharCount(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size(); i += CharLength(text, i)) ++count;
  return count;
}

std::string_view CutChars(std::string_view text, std::size_t chars) {
  std::size_t i = 0;
  for (std::size_t n = 0; i < text.size() && n < chars; ++n) i += CharLength(text, i);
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
  std::vector<UChar> u(bytes.size() + 2);  // no set needs more UTF-16 units than bytes
  status = U_ZERO_ERROR;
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

std::string ToUpper(std::string_view text) {
  if (IsAscii(text)) {
    std::string out(text);
    for (char& ch : out)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    return out;
  }
  return MapCase(text, ucasemap_utf8ToUpper);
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

std::string UpperFirst(std::string_view text) {
  if (text.empty()) return {};
  const std::size_t n = CharLength(text, 0);
  return ToUpper(text.substr(0, n)) + std::string(text.substr(n));
}

std::string LowerFirst(std::string_view text) {
  if (text.empty()) return {};
  const std::size_t n = CharLength(text, 0);
  return ToLower(text.substr(0, n)) + std::string(text.substr(n));
}

bool StartsWithIgnoringCase(std::string_view entry, std::string_view prefix) {
  if (prefix.empty()) return true;
  const std::string e = FoldCase(entry), p = FoldCase(prefix);
  return e.size() >= p.size() && e.compare(0, p.size(), p) == 0;
}

bool SetCollation(std::string_view language) {
  CurrentCollation();  // the root order exists first, whatever happens below
  auto made = MakeCollation(std::string(language));
  std::lock_guard lock(collation_mutex);
  if (!made) {
    if (current_collation->language.empty()) return false;
    made = MakeCollation("");
  }
  // Chosen once at start-up, before any comparison.
  current_collation = std::move(made);
  return current_collation->language == language;
}

const std::string& CollationLanguage() { return CurrentCollation().language; }

int lstrcmp(std::string_view a, std::string_view b) {
  const Collation& c = CurrentCollation();
  if (c.ascii_fast) {
    const int r = CompareAscii(c, a, b);
    if (r != 2) return r != 0 ? r : CompareBytes(a, b);
  }
  const int r = Collate(c.collator.get(), a, b);
  return r != 0 ? r : CompareBytes(a, b);
}

int CompareInitial(std::string_view name, char letter) {
  const UCollator* primary = CurrentCollation().primary.get();
  // The name's first primary weights against the letter's, read from
  // primary-strength sort keys (the weights end at the level separator, byte
  // 1). A few characters of the name cover an expansion such as "Æ".
  auto key = [&](std::string_view s) {
    std::array<UChar, 32> u{};
    int32_t len = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strFromUTF8WithSub(u.data(), static_cast<int32_t>(u.size()), &len, s.data(), static_cast<int32_t>(s.size()),
                         0xFFFD, nullptr, &status);
    if (U_FAILURE(status)) len = 0;
    std::string k(128, '\0');
    const int32_t n = ucol_getSortKey(primary, u.data(), len, reinterpret_cast<uint8_t*>(k.data()),
                                      static_cast<int32_t>(k.size()));
    k.resize(static_cast<std::size_t>(std::clamp<int32_t>(n, 0, static_cast<int32_t>(k.size()))));
    // Bytes 0 and 1 never occur in weights: they end the level or the key.
    const std::size_t end = k.find_first_of(std::string_view("\0\x01", 2));
    if (end != std::string::npos) k.resize(end);
    return k;
  };
  const std::string letter_key = key(std::string_view(&letter, 1));
  const std::string name_key = key(CutChars(name, 4));
  const int r = name_key.compare(0, letter_key.size(), letter_key);
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

}  // namespace vantry
