#include "platform/ansi.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace vantry {
namespace {

// Unicode code points of bytes 0x80-0x9F; the undefined five keep their own value.
constexpr std::array<char32_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t CodePoint(unsigned char b) {
  return (b >= 0x80 && b < 0xA0) ? kHighControls[b - 0x80] : char32_t{b};
}

int ByteFor(char32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
  for (int i = 0; i < 32; ++i)
    if (kHighControls[i] == cp) return 0x80 + i;
  return -1;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

struct CaseTables {
  std::array<unsigned char, 256> upper{};
  std::array<unsigned char, 256> lower{};
  constexpr CaseTables() {
    for (int i = 0; i < 256; ++i) upper[i] = lower[i] = static_cast<unsigned char>(i);
    auto pair = [this](int up, int low) {
      upper[low] = static_cast<unsigned char>(up);
      lower[up] = static_cast<unsigned char>(low);
    };
    for (int c = 'A'; c <= 'Z'; ++c) pair(c, c + 32);
    for (int c = 0xC0; c <= 0xDE; ++c)
      if (c != 0xD7) pair(c, c + 32);  // 0xD7 is ×, 0xF7 is ÷
    pair(0x8A, 0x9A);                  // Š š
    pair(0x8C, 0x9C);                  // Œ œ
    pair(0x8E, 0x9E);                  // Ž ž
    pair(0x9F, 0xFF);                  // Ÿ ÿ
  }
};
constexpr CaseTables kCase;

// Collation weights per byte. Primary: controls < blanks < symbols < digits <
// letters (A-Z, accented letters on their base letter). Secondary: the accent.
// Tertiary: lower case before upper case.
enum Accent : std::uint8_t {
  kPlain = 0, kAcute, kGrave, kCircumflex, kDiaeresis, kTilde, kRing, kCedilla,
  kCaron, kStroke, kLigature, kOther
};

struct Collation {
  std::array<std::uint16_t, 256> primary{};
  std::array<std::uint8_t, 256> secondary{};
  std::array<std::uint8_t, 256> tertiary{};

  static constexpr std::uint16_t kLetterBase = 1000;
  static constexpr std::uint16_t kDigitBase = 900;

  constexpr void Letter(int byte, char base, Accent accent, bool upper) {
    primary[byte] = static_cast<std::uint16_t>(kLetterBase + (base - 'a') * 2);
    secondary[byte] = accent;
    tertiary[byte] = upper ? 1 : 0;
  }
  constexpr void Both(int up, char base, Accent accent) {
    Letter(up, base, accent, true);
    Letter(kCase.lower[up], base, accent, false);
  }

  constexpr Collation() {
    // Everything not listed below is a symbol, ordered by byte value; controls
    // and blanks come before all symbols.
    for (int i = 0; i < 256; ++i) primary[i] = static_cast<std::uint16_t>(300 + i);
    for (int i = 0; i < 0x20; ++i) primary[i] = static_cast<std::uint16_t>(1 + i);
    primary[0x7F] = 40;
    for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) primary[b] = static_cast<std::uint16_t>(41 + (b & 0x1F));
    primary[' '] = 100;
    primary[0xA0] = 100;
    secondary[0xA0] = kOther;
    for (int d = 0; d < 10; ++d) primary['0' + d] = static_cast<std::uint16_t>(kDigitBase + d);
    primary[0xB9] = kDigitBase + 1;  // superscripts sort with their digits
    primary[0xB2] = kDigitBase + 2;
    primary[0xB3] = kDigitBase + 3;
    secondary[0xB9] = secondary[0xB2] = secondary[0xB3] = kOther;

    for (int c = 'A'; c <= 'Z'; ++c) Both(c, static_cast<char>(c + 32), kPlain);
    const struct { int up; char base; Accent accent; } accented[] = {
        {0xC0, 'a', kGrave},     {0xC1, 'a', kAcute},     {0xC2, 'a', kCircumflex},
        {0xC3, 'a', kTilde},     {0xC4, 'a', kDiaeresis}, {0xC5, 'a', kRing},
        {0xC6, 'a', kLigature},  {0xC7, 'c', kCedilla},   {0xC8, 'e', kGrave},
        {0xC9, 'e', kAcute},     {0xCA, 'e', kCircumflex}, {0xCB, 'e', kDiaeresis},
        {0xCC, 'i', kGrave},     {0xCD, 'i', kAcute},     {0xCE, 'i', kCircumflex},
        {0xCF, 'i', kDiaeresis}, {0xD0, 'd', kStroke},    {0xD1, 'n', kTilde},
        {0xD2, 'o', kGrave},     {0xD3, 'o', kAcute},     {0xD4, 'o', kCircumflex},
        {0xD5, 'o', kTilde},     {0xD6, 'o', kDiaeresis}, {0xD8, 'o', kStroke},
        {0xD9, 'u', kGrave},     {0xDA, 'u', kAcute},     {0xDB, 'u', kCircumflex},
        {0xDC, 'u', kDiaeresis}, {0xDD, 'y', kAcute},     {0xDE, 't', kOther},
        {0x8A, 's', kCaron},     {0x8C, 'o', kLigature},  {0x8E, 'z', kCaron},
        {0x9F, 'y', kDiaeresis},
    };
    for (const auto& a : accented) Both(a.up, a.base, a.accent);
    Letter(0xDF, 's', kOther, false);  // ß
    Letter(0x83, 'f', kOther, false);  // ƒ
    Letter(0xAA, 'a', kOther, false);  // ª
    Letter(0xBA, 'o', kOther, false);  // º
  }
};
constexpr Collation kCollation;

}  // namespace

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 4);
  for (char ch : text) AppendUtf8(out, CodePoint(static_cast<unsigned char>(ch)));
  return out;
}

bool IsUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    const int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0 || i + static_cast<std::size_t>(extra) >= text.size()) return extra == 0;
    for (int k = 1; k <= extra; ++k)
      if ((static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0xC0) != 0x80) return false;
    i += 1 + static_cast<std::size_t>(extra);
  }
  return true;
}

std::string Utf8ToCp1252(std::string_view text, char replacement, bool* replaced) {
  if (replaced) *replaced = false;
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t cp = 0;
    if (b < 0x80) {
      cp = b;
    } else if ((b & 0xE0) == 0xC0) {
      extra = 1, cp = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      extra = 2, cp = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      extra = 3, cp = b & 0x07;
    } else {
      out += replacement;
      if (replaced) *replaced = true;
      ++i;
      continue;
    }
    bool ok = i + static_cast<std::size_t>(extra) < text.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(text[i + k]);
      if ((c & 0xC0) != 0x80) ok = false;
      else cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      out += replacement;
      if (replaced) *replaced = true;
      ++i;
      continue;
    }
    i += 1 + extra;
    const int byte = ByteFor(cp);
    if (byte < 0 && replaced) *replaced = true;
    out += byte < 0 ? replacement : static_cast<char>(byte);
  }
  return out;
}

char AnsiUpper(char c) { return static_cast<char>(kCase.upper[static_cast<unsigned char>(c)]); }
char AnsiLower(char c) { return static_cast<char>(kCase.lower[static_cast<unsigned char>(c)]); }

void AnsiUpperBuff(char* text, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) text[i] = AnsiUpper(text[i]);
}
void AnsiUpperBuff(std::string& text) { AnsiUpperBuff(text.data(), text.size()); }

int lstrcmp(std::string_view a, std::string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  const auto* pa = reinterpret_cast<const unsigned char*>(a.data());
  const auto* pb = reinterpret_cast<const unsigned char*>(b.data());
  for (std::size_t i = 0; i < n; ++i) {
    const int wa = kCollation.primary[pa[i]], wb = kCollation.primary[pb[i]];
    if (wa != wb) return wa < wb ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = 0; i < n; ++i) {
    const int wa = kCollation.secondary[pa[i]], wb = kCollation.secondary[pb[i]];
    if (wa != wb) return wa < wb ? -1 : 1;
  }
  for (std::size_t i = 0; i < n; ++i) {
    const int wa = kCollation.tertiary[pa[i]], wb = kCollation.tertiary[pb[i]];
    if (wa != wb) return wa < wb ? -1 : 1;
  }
  const int r = n ? std::memcmp(pa, pb, n) : 0;
  return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

bool IsDroppedControl(char c) {
  const auto b = static_cast<unsigned char>(c);
  return (b < 0x20 && c != '\t' && c != '\n' && c != '\r') || b == 0x7F;
}

bool HasControlCharacters(std::string_view text) {
  // Most texts hold none: eight bytes at a time are tested for any byte
  // below 0x20 or equal to DEL, and only then byte by byte.
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + i, 8);
    const std::uint64_t below = (w - kOnes * 0x20) & ~w & kHighs;
    const std::uint64_t del = w ^ (kOnes * 0x7F);
    const std::uint64_t is_del = (del - kOnes) & ~del & kHighs;
    if (below | is_del) break;
  }
  for (; i < text.size(); ++i)
    if (IsDroppedControl(text[i])) return true;
  return false;
}

std::string DropControlCharacters(std::string_view text) {
  if (!HasControlCharacters(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (const char c : text)
    if (!IsDroppedControl(c)) out += c;
  return out;
}

}  // namespace vantry
