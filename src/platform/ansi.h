// Windows-1252 ("ANSI") text: the byte encoding of every card text in the core.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantry {

// Converts Windows-1252 bytes to UTF-8. The five bytes that Windows-1252 leaves
// undefined map to the C1 controls of the same value, so the conversion is lossless.
std::string Cp1252ToUtf8(std::string_view text);

// Converts UTF-8 to Windows-1252. A character that Windows-1252 cannot hold, or a
// malformed sequence, becomes `replacement`.
std::string Utf8ToCp1252(std::string_view text, char replacement = '?', bool* replaced = nullptr);

// Whether `text` is well-formed UTF-8.
bool IsUtf8(std::string_view text);

// `text` without the control characters that no card text may hold: every
// byte below 32 but tab, line feed and carriage return, and DEL. A zero byte
// in particular would end the text early wherever it is read.
std::string DropControlCharacters(std::string_view text);
bool HasControlCharacters(std::string_view text);

// Case mapping over the letters of Windows-1252 (a-z, the accented Latin-1 letters,
// and the letters of 0x80-0x9F such as Š/š, Œ/œ, Ž/ž, Ÿ/ÿ). Other bytes are unchanged.
char AnsiUpper(char c);
char AnsiLower(char c);
void AnsiUpperBuff(char* text, std::size_t length);
void AnsiUpperBuff(std::string& text);

// Three-way, case-sensitive comparison in the program's name order: letters first
// by their base letter (case and accents ignored), then by accents, then by case,
// and finally by byte value, so only byte-identical texts compare equal. It does
// not depend on the machine's locale. Returns <0, 0 or >0.
int lstrcmp(std::string_view a, std::string_view b);

}  // namespace vantry
