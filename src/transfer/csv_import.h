// CSV files as today's mail programs, phones and web services write them
// (RFC 4180: quoted fields with delimiters, line breaks and doubled quotes),
// read with a header row whose column names say which card field each
// column fills. Beside the layout-driven text import, which stays as it is
// for Vantry's own files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/book.h"
#include "transfer/card_draft.h"
#include "transfer/text_transfer.h"

namespace vantry {

// Reads records of delimited text. Quoted fields may hold the delimiter,
// line breaks and doubled quotes; lines end in CR LF, LF or CR. A quote
// that is never closed is read as a character of an unquoted field.
class CsvReader {
 public:
  CsvReader(std::string_view text, char delimiter) : text_(text), delimiter_(delimiter) {}
  // The next record; false at the end of the text. Blank lines are passed over.
  bool Next(std::vector<std::string>& fields);
  // The line on which the last record began (1-based).
  std::size_t line() const { return record_line_; }
  // Quotes never closed so far (each such field was read as unquoted text).
  std::size_t unclosed() const { return unclosed_; }

 private:
  std::string_view text_;
  char delimiter_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t record_line_ = 0;
  std::size_t unclosed_ = 0;
};

// The delimiter among comma, semicolon and tab that splits the first lines
// most evenly (comma when nothing tells).
char SniffDelimiter(std::string_view text);

// What a column fills.
enum class CsvField : std::uint8_t {
  kSkip, kNoteLine,  // left out; a labelled line of the note
  kLastName, kFirstName, kMiddleName, kFullName, kOrganization, kDepartment, kJobTitle, kNote, kCategories,
  kEmail, kPhone, kHomePhone, kWorkPhone, kCellPhone, kFax, kUrl,
  kBirthday, kBirthYear, kBirthMonth, kBirthDayOfMonth, kIdNumber, kEntryDate, kFlags, kCardKey,
  kType,  // the type of the column's group ("Phone 1 - Type" for "Phone 1 - Value")
  kStreet, kStreet2, kStreet3, kCity, kRegion, kPostalCode, kCountry, kPoBox, kExtended, kFormatted,
};

// Which address an address part (or a phone) belongs to.
enum class CsvPlace : std::uint8_t { kNone, kByType, kHome, kWork, kOther };

struct CsvColumn {
  std::string name;  // as the header gives it ("Column 3" without a header)
  CsvField field = CsvField::kNoteLine;
  CsvPlace place = CsvPlace::kNone;
  std::string group;  // columns of one group share it ("phone 1" for "Phone 1 - Type" and "- Value")
};

// The name of a column's mapping as --map and the settings write it
// ("Last_Name", "Work_City", "Adr_Street", "Skip" ...) and as the preview
// shows it ("Last name", "Work city", "Street (by type)" ...).
std::string CsvTargetName(const CsvColumn& column);
std::string CsvTargetCaption(const CsvColumn& column);
// Every mapping a column can take, in the order the preview offers them.
const std::vector<std::pair<CsvField, CsvPlace>>& CsvTargets();
// Sets a column's mapping from a name (any case; the card field labels
// Address1, Home_Adr3 ... are understood too); false for an unknown name.
bool SetCsvTarget(CsvColumn& column, std::string_view name);

// The mapping a header gives its columns, from the names the known layouts
// use (Google, Outlook, Thunderbird, Apple exports, Vantry's own labels) and
// from the words of other names.
std::vector<CsvColumn> MapCsvHeader(const std::vector<std::string>& header);
// Whether a first record is a header: some name is known, and no field
// looks like an e-mail address.
bool LooksLikeCsvHeader(const std::vector<std::string>& record);
// A key that names a header's columns, for remembering its mapping.
std::string CsvHeaderSignature(const std::vector<std::string>& header);

struct CsvOptions {
  TextEncoding encoding = TextEncoding::kGuess;
  char delimiter = 0;                   // 0: sniffed
  std::optional<bool> header;           // not given: seen from the first record
  std::vector<std::pair<std::string, std::string>> map;  // column name (or number from 1) = target name
  std::vector<std::string> saved;       // a remembered mapping: one target name per column, in order
  std::size_t preview_rows = 0;         // cards to describe in the result

  bool operator==(const CsvOptions&) const = default;
};

struct CsvResult {
  std::string error;                  // why nothing was read, or why the import stopped
  char delimiter = ',';
  bool utf8 = true;                   // the file was read as UTF-8 (else Windows-1252)
  bool header = false;
  std::size_t preamble = 0;           // records above the header, passed over
  std::vector<std::string> header_names;
  std::vector<CsvColumn> columns;
  std::size_t rows = 0;               // records with any text (the header not counted)
  int cards = 0;
  int named_from_other = 0;           // rows with no name, named from their organisation or e-mail
  std::vector<std::size_t> skipped_lines;  // lines of rows that made no card
  std::size_t note_values = 0;        // values that went into a note as labelled lines
  std::size_t not_utf8 = 0;
  std::size_t cp1252_bytes = 0;       // bytes of a UTF-8 file that are none, read as Windows-1252
  std::size_t beyond_note = 0;        // values left out: their card's note was full long before
  std::size_t unclosed_quotes = 0;    // quotes never closed: their lines were read as they stand
  // The first cards, as field label/text pairs, for a preview.
  std::vector<std::vector<std::pair<std::string, std::string>>> preview;
};

// Reads CSV text into the book; cards read before a stop stay. A preview
// or a dry run reads into a scratch book.
CsvResult ImportCsv(Book& book, std::string_view bytes, const CsvOptions& options,
                    const std::function<void(CardRef)>& added = {});
CsvResult ImportCsvFile(Book& book, const std::string& path, const CsvOptions& options,
                        const std::function<void(CardRef)>& added = {});

}  // namespace vantry
