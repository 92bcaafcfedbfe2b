// Delimited text in and out of the book, laid out by the import and export
// column configurations: tab, comma or the user's own separator, or every
// field in double quotes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "model/book.h"

namespace vantry {

enum class ImportStop {
  kEnd,               // the whole file was read
  kCannotOpen,        // nothing imported, no message
  kLastNameMissing,   // a record without a Last_Name ended the import
  kLineTooLong,       // a line of 3071 characters or more ended the import
  kOutOfMemory,       // the arena ran out
  kBookNotRead,       // a book file named for import could not be read, or not whole
};

// The encoding of a delimited text file.
enum class TextEncoding {
  kGuess,   // UTF-8 when the file has a UTF-8 byte-order mark, or is valid UTF-8 beyond ASCII; else Windows-1252
  kUtf8,
  kCp1252,
};
// The file's text as UTF-8 (a UTF-8 byte-order mark removed): `bytes`
// themselves when they are UTF-8 already, else their conversion, kept in
// `storage`. `not_utf8` counts the sequences of a file read as UTF-8 that
// are none (now U+FFFD).
std::string_view DecodeText(std::string_view bytes, TextEncoding encoding, std::string& storage,
                            std::size_t* not_utf8 = nullptr);
// "utf-8" or "cp1252" (and a few other spellings); nothing for a name it does not know.
std::optional<TextEncoding> TextEncodingByName(std::string_view name);

struct ImportResult {
  int cards = 0;
  ImportStop stop = ImportStop::kEnd;
  bool was_book = false;  // the file was a book and was appended
  std::size_t not_utf8 = 0;  // sequences of a file read as UTF-8 that are none, read as U+FFFD
};

// The split of one line into columns by the configuration.
std::vector<std::string> SplitImportLine(std::string_view line, const ColumnConfig& config);
// The same as views into `line`, or into `storage` for a field that had to
// be pieced together (a doubled quote); both are reused from call to call.
void SplitImportLine(std::string_view line, const ColumnConfig& config, std::vector<std::string_view>& fields,
                     std::string& storage);

// Imports a file into the book with the book's import configuration (its
// slot map is rebuilt first). A name ending in "vnt" or "VNT" is appended as
// a book. `added` is told of every card put into the book. Messages go
// through the book's host; cards read before a stop stay.
ImportResult ImportTextFile(Book& book, const std::string& path, const std::function<void(CardRef)>& added = {},
                            TextEncoding encoding = TextEncoding::kGuess);
// The same for the bytes of a file already in memory.
ImportResult ImportText(Book& book, std::string_view bytes, const std::function<void(CardRef)>& added = {},
                        TextEncoding encoding = TextEncoding::kGuess);

// The export of the visible cards with the book's export configuration, as
// UTF-8 text.
std::string ExportText(Book& book);
// The export's bytes in `encoding` (Windows-1252 unless kUtf8); `replaced`
// counts the characters Windows-1252 lacks, written as "?".
std::string ExportBytes(Book& book, TextEncoding encoding, std::size_t* replaced = nullptr);
// Writes the export file and shows "Export File Written" (with the count of
// characters written as "?", if any); on failure the user is told why
// instead and the result is false.
bool WriteTextExport(Book& book, const std::string& path, TextEncoding encoding = TextEncoding::kCp1252);

}  // namespace vantry
