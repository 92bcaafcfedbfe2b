#include "platform/ansi.h"

#include <array>
#include <cstdint>
#include <cstring>

#include <unicode/utf8.h>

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

}  // namespace

std::string Cp1252ToUtf8(std::string_view text) {
  std::string out(Cp1252Utf8Length(text), '\0');
  Cp1252ToUtf8(text, out.data());
  return out;
}

std::size_t Cp1252Utf8Length(std::string_view text) {
  std::size_t n = text.size();
  for (const char ch : text) {
    const char32_t cp = CodePoint(static_cast<unsigned char>(ch));
    n += cp >= 0x80 ? (cp >= 0x800 ? 2 : 1) : 0;
  }
  return n;
}

std::size_t Cp1252ToUtf8(std::string_view text, char* out) {
  char* start = out;
  for (const char ch : text) {
    const char32_t cp = CodePoint(static_cast<unsigned char>(ch));
    if (cp < 0x80) {
      *out++ = static_cast<char>(cp);
    } else if (cp < 0x800) {
      *out++ = static_cast<char>(0xC0 | (cp >> 6));
      *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      *out++ = static_cast<char>(0xE0 | (cp >> 12));
      *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      *out++ = static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return static_cast<std::size_t>(out - start);
}

bool IsUtf8(std::string_view text) {
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(text.size());
  std::ptrdiff_t i = 0;
  while (i < n) {
    // Runs of ASCII eight bytes at a time.
    std::uint64_t w;
    if (i + 8 <= n && (std::memcpy(&w, s + i, 8), (w & kHighs) == 0)) {
      i += 8;
      continue;
    }
    UChar32 cp;
    U8_NEXT(s, i, n, cp);  // strict: no overlong forms, no surrogates
    if (cp < 0) return false;
  }
  return true;
}

bool IsAscii(std::string_view text) {
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + i, 8);
    if (w & kHighs) return false;
  }
  for (; i < text.size(); ++i)
    if (static_cast<unsigned char>(text[i]) >= 0x80) return false;
  return true;
}

namespace {

// Windows-1252 bytes of UTF-8 text; `missing(out, code_point)` writes what
// stands for a character Windows-1252 lacks (code point -1: a malformed byte).
template <class Missing>
std::string ToCp1252(std::string_view text, Missing missing) {
  if (IsAscii(text)) return std::string(text);
  std::string out;
  out.reserve(text.size());
  const auto* s = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(text.size());
  std::ptrdiff_t i = 0;
  while (i < n) {
    if (s[i] < 0x80) {  // a run of ASCII goes across as it is
      std::ptrdiff_t end = i + 1;
      while (end < n && s[end] < 0x80) ++end;
      out.append(text.data() + i, static_cast<std::size_t>(end - i));
      i = end;
      continue;
    }
    UChar32 cp;
    U8_NEXT(s, i, n, cp);  // an ill-formed sequence (even an overlong "<") is no character
    const int byte = cp < 0 ? -1 : ByteFor(static_cast<char32_t>(cp));
    if (byte < 0) missing(out, static_cast<long>(cp));
    else out += static_cast<char>(byte);
  }
  return out;
}

}  // namespace

std::string Utf8ToCp1252(std::string_view text, char replacement, std::size_t* replaced) {
  std::size_t count = 0;
  std::string out = ToCp1252(text, [&](std::string& o, long) {
    o += replacement;
    ++count;
  });
  if (replaced) *replaced = count;
  return out;
}

std::string Utf8ToCp1252Html(std::string_view text) {
  return ToCp1252(text, [](std::string& o, long cp) {
    // A browser reads "&#128;" to "&#159;" as Windows-1252's letters, so
    // those controls, like what is no character at all, show as U+FFFD.
    o += "&#" + std::to_string(cp < 0 || (cp >= 0x80 && cp <= 0x9F) ? 0xFFFD : cp) + ";";
  });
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
    // A line break or tab is a candidate too: only these eight bytes are
    // looked at one by one (a whole file has a line break in every line).
    if (below | is_del)
      for (std::size_t k = i; k < i + 8; ++k)
        if (IsDroppedControl(text[k])) return true;
  }
  for (; i < text.size(); ++i)
    if (IsDroppedControl(text[i])) return true;
  return false;
}

bool IsPlainText(std::string_view text, char special, bool& ascii) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull, kHighs = 0x8080808080808080ull;
  std::uint64_t highs = 0;
  std::size_t i = 0;
  auto plain = [&](char c) { return c != special && !IsDroppedControl(c); };
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + i, 8);
    highs |= w & kHighs;
    const std::uint64_t below = (w - kOnes * 0x20) & ~w & kHighs;
    const std::uint64_t del = w ^ (kOnes * 0x7F), mark = w ^ (kOnes * static_cast<unsigned char>(special));
    const std::uint64_t suspect = below | ((del - kOnes) & ~del & kHighs) | ((mark - kOnes) & ~mark & kHighs);
    if (suspect)  // (a tab or a line break is one too: only these eight bytes are looked at one by one)
      for (std::size_t k = i; k < i + 8; ++k)
        if (!plain(text[k])) return false;
  }
  bool beyond = highs != 0;
  for (; i < text.size(); ++i) {
    if (!plain(text[i])) return false;
    beyond = beyond || static_cast<unsigned char>(text[i]) >= 0x80;
  }
  ascii = !beyond;
  return true;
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
