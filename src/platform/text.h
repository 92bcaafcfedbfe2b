// Unicode text. Every card text inside the program is UTF-8; these are the
// operations on it that must count characters, change case or order names
// the same way for every script. Ill-formed bytes (from a damaged file) are
// kept as they are and treated as one character each.
#pragma once

#include <cstddef>
#include <optional>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantry {

// Number of characters (code points).
std::size_t CharCount(std::string_view text);
// The longest start of `text` with at most `chars` characters that does
// not part a letter from its accent (nor an emoji sequence).
std::string_view CutChars(std::string_view text, std::size_t chars);
// The longest start of `text` with at most `bytes` bytes that ends at a
// character boundary.
std::string_view CutBytes(std::string_view text, std::size_t bytes);
// Length in bytes of the character that starts at text[i]; an ill-formed
// sequence counts as one character (at least one byte).
std::size_t CharLength(std::string_view text, std::size_t i);
// `text` with every ill-formed sequence replaced by U+FFFD; `replaced`
// counts them.
std::string ValidUtf8(std::string_view text, std::size_t* replaced = nullptr);
// The same without a copy of well-formed text: `text` itself, else the
// mended copy, kept in `storage`.
std::string_view ValidUtf8(std::string_view text, std::string& storage, std::size_t* replaced = nullptr);

// `bytes` in the character set `charset` (an IANA or common name such as
// "ISO-8859-2", "Shift_JIS", "UTF-16LE", "KOI8-R") as UTF-8; nothing when
// the name is unknown. Bytes that mean nothing in the set become U+FFFD.
std::optional<std::string> ConvertToUtf8(std::string_view bytes, std::string_view charset);
// A file in UTF-16 (with a byte-order mark, or without one, seen from the
// zero bytes of its first two ASCII characters) as UTF-8 (half a character
// at its end dropped; empty when it cannot be decoded); nothing for a file
// that is not UTF-16.
std::optional<std::string> Utf16FileToUtf8(std::string_view bytes);
// Whether a file that begins with `start` (four bytes tell) is one
// Utf16FileToUtf8 reads as UTF-16.
bool LooksLikeUtf16(std::string_view start);

// Unicode case mapping, independent of the machine's locale.
std::string ToUpper(std::string_view text);
// The same into `out`, whose room is reused.
void ToUpper(std::string_view text, std::string& out);
std::string ToLower(std::string_view text);
// The first character in title case (or lower-cased), the rest unchanged.
std::string UpperFirst(std::string_view text);
std::string LowerFirst(std::string_view text);
// Case folding, for comparisons that ignore case.
std::string FoldCase(std::string_view text);
// Whether `entry` starts with `prefix`, ignoring case.
bool StartsWithIgnoringCase(std::string_view entry, std::string_view prefix);

// Chooses the name order: "" (the default) is the Unicode root collation,
// which does not depend on the machine's locale; a language code such as
// "pl" or "sv" takes that language's order. Returns false (and keeps the
// root order) for a name ICU does not know.
bool SetCollation(std::string_view language);
// Whether names are in `language`'s order, without making the default
// order when nothing has asked for one yet (it would then be "").
bool CollationIs(std::string_view language);
// The language of the order in use ("" for the root order).
const std::string& CollationLanguage();

// Three-way, case-sensitive comparison in the program's name order: base
// letters first, then accents, then case, then code points, so only
// identical texts compare equal. Returns <0, 0 or >0.
int lstrcmp(std::string_view a, std::string_view b);

// The start of a name by the order's primary weights, for sorting many
// names: two prefixes often tell the order of their names without looking
// at the names again.
struct NamePrefix {
  std::uint64_t ranks[4] = {0, 0, 0, 0};  // the weights of up to 24 characters, 10 bits each, six to a word
  std::uint16_t known = 0;                // how many characters they cover
  bool complete = false;                  // all of the name: every character has its weight here
  std::uint32_t at = 0;                   // the caller's: which name this is (it costs no room)
};
NamePrefix NamePrefixOf(std::string_view name);
// -1 or 1 when the prefixes decide what lstrcmp would say of their names;
// 0 when only lstrcmp can tell.
int ComparePrefixes(const NamePrefix& a, const NamePrefix& b);

// Whether the character at the start of `text` is a letter or a digit.
bool IsLetterOrDigit(std::string_view text);

// Compares the first character of `name` with the letter `letter` (A-Z) by
// base letter only: "łukasz" and "Lukas" both answer 0 for 'L'.
int CompareInitial(std::string_view name, char letter);
// The letter A-Z that `name` begins with by base letter ("O" for "Öberg",
// "S" for "ßtraße"), or '\0' when it begins with none of them.
char BaseLetter(std::string_view name);

}  // namespace vantry
