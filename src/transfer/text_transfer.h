// Delimited text in and out of the book, laid out by the import and export
// column configurations: tab, comma or the user's own separator, or every
// field in double quotes.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "bookfile/book.h"

namespace vantry {

enum class ImportStop {
  kEnd,               // the whole file was read
  kCannotOpen,        // nothing imported, no message
  kLastNameMissing,   // a record without a Last_Name ended the import
  kLineTooLong,       // a line of 3071 characters or more ended the import
  kOutOfMemory,       // the arena ran out
  kBookNotRead,       // a book file named for import could not be read, or not whole
};

struct ImportResult {
  int cards = 0;
  ImportStop stop = ImportStop::kEnd;
  bool was_book = false;  // the file was a book and was appended
};

// The split of one line into columns by the configuration.
std::vector<std::string> SplitImportLine(std::string_view line, const ColumnConfig& config);

// Imports a file into the book with the book's import configuration (its
// slot map is rebuilt first). A name ending in "vnt" or "VNT" is appended as
// a book. `added` is told of every card put into the book. Messages go
// through the book's host; cards read before a stop stay.
ImportResult ImportTextFile(Book& book, const std::string& path, const std::function<void(CardRef)>& added = {});
// The same for text already in memory.
ImportResult ImportText(Book& book, std::string_view text, const std::function<void(CardRef)>& added = {});

// The export of the visible cards with the book's export configuration.
std::string ExportText(Book& book);
// Writes the export file and shows "Export File Written"; on failure the
// user is told why instead and the result is false.
bool WriteTextExport(Book& book, const std::string& path);

}  // namespace vantry
