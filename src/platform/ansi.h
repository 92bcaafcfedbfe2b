// Windows-1252 ("ANSI") text: the encoding of the edges that still speak it
// (old book files, the text import and export, the web pages). Inside the
// program texts are UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace vantry {

// Converts Windows-1252 bytes to UTF-8. The five bytes that Windows-1252 leaves
// undefined map to the C1 controls of the same value, so the conversion is lossless.
std::string Cp1252ToUtf8(std::string_view text);
// The same into `out`, which has room for Cp1252Utf8Length(text) bytes;
// returns the bytes written.
std::size_t Cp1252ToUtf8(std::string_view text, char* out);
std::size_t Cp1252Utf8Length(std::string_view text);

// Converts UTF-8 to Windows-1252. A character that Windows-1252 cannot hold, or a
// malformed sequence, becomes `replacement`; `replaced` counts them.
std::string Utf8ToCp1252(std::string_view text, char replacement = '?', std::size_t* replaced = nullptr);
// Windows-1252 for a web page: a character Windows-1252 lacks becomes a
// numeric character reference ("&#322;"), which every browser shows.
std::string Utf8ToCp1252Html(std::string_view text);
// Whether every byte is below 0x80 (the text reads the same in every encoding here).
bool IsAscii(std::string_view text);

// In one pass: whether `text` holds neither a control character that
// DropControlCharacters drops nor the byte `special`; when it does not,
// `ascii` tells whether every byte is below 0x80.
bool IsPlainText(std::string_view text, char special, bool& ascii);

// Whether `text` is well-formed UTF-8.
bool IsUtf8(std::string_view text);

// `text` without the control characters that no card text may hold: every
// byte below 32 but tab, line feed and carriage return, and DEL. A zero byte
// in particular would end the text early wherever it is read.
std::string DropControlCharacters(std::string_view text);
bool HasControlCharacters(std::string_view text);

}  // namespace vantry
