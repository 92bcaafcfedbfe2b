// What each fuzz target checks of one input, shared by the libFuzzer
// harnesses and the ordinary tests that replay the kept inputs. Each function
// returns false when a property that must hold for every input does not.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bookfile/book.h"
#include "platform/ansi.h"
#include "transfer/csv_import.h"
#include "transfer/text_transfer.h"
#include "transfer/vcard.h"

namespace vantry::fuzz {

// A small arena, so that running out of card memory is reached too.
constexpr int kFuzzBlocks = 64;

inline int CountSaved(const Book& book) {
  int n = 0;
  for (CardRef c = book.store.First(); c != kNoCard; c = book.store.Next(c))
    if ((book.store.Card(c).flags & kFlagDeleted) == 0) ++n;
  return n;
}

// Whatever the writer agrees to write must read back with every card.
inline bool SavesAndReloads(Book& book) {
  bool loadable = true;
  const std::string saved = SerializeBook(book, &loadable);
  if (!loadable) return true;  // the save refuses it, and says so
  ScriptedHost host;
  Book again(host, kFuzzBlocks);
  const LoadResult r = LoadBookFromBytes(again, saved, false, false);
  return r.Complete() && again.store.CountAll() == CountSaved(book);
}

// Any bytes given to the book loader, opened and then merged.
inline bool CheckLoadBook(std::string_view bytes) {
  ScriptedHost host;
  Book book(host, kFuzzBlocks);
  LoadBookFromBytes(book, bytes, false, false);
  LoadBookFromBytes(book, bytes, true, true);
  return SavesAndReloads(book);
}

// Any text given to the import; the first byte chooses the layout (quoted,
// tab, comma, or a two-character separator).
inline bool CheckImportText(std::string_view data) {
  if (data.empty()) return true;
  ScriptedHost host;
  Book book(host, kFuzzBlocks);
  ColumnConfig& c = book.settings.import_config;
  static const char* const kSeparators[] = {"\"\"", "\t", ",", ";;"};
  const int layout = static_cast<unsigned char>(data[0]) % 4;
  c.quoted = layout == 0;
  SetFixedText(c.separator, kSeparators[layout]);
  SetAllFields(c);
  ImportText(book, data.substr(1));
  // What came in goes out and back in again. Quoted fields can hold
  // anything, so there the round trip must keep every card; a separator
  // inside a field is ambiguous by the format's design.
  book.settings.export_config = c;
  Book again(host, kFuzzBlocks);
  again.settings.import_config = c;
  ImportText(again, ExportText(book));
  if (c.quoted && again.store.CountAll() != book.store.CountAll()) return false;
  return SavesAndReloads(book);
}

// Any bytes given to the vCard import; the first byte's low bit merges.
// Every card's texts but its UID (a UID given way to is new each time).
inline std::vector<std::string> CardTexts(const Book& book) {
  std::vector<std::string> texts;
  for (CardRef c = book.store.First(); c != kNoCard; c = book.store.Next(c))
    for (int slot = 0; slot < kSlotCount; ++slot)
      if (slot != kUidSlot) texts.emplace_back(book.store.RawText(c, slot));
  return texts;
}

// `bytes` read from a file a few at a time (as many as the control byte's
// bits 1 to 3 say, and one) give the cards and the error of `bytes` read
// whole into `whole`.
inline bool ReadsTheSameInWindows(std::string_view bytes, unsigned char control, const Book& whole,
                                  const VCardResult& in) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("vantry_fuzz_" + std::to_string(::getpid()) + ".vcf")).string();
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ScriptedHost host;
  Book book(host, kFuzzBlocks);
  const VCardResult r = ImportVCardFile(book, path, (control & 1) != 0, {}, 1 + ((control >> 1) & 7));
  std::remove(path.c_str());
  return r.cards == in.cards && r.skipped == in.skipped && r.error == in.error && CardTexts(book) == CardTexts(whole);
}

inline bool CheckVCardImport(std::string_view data) {
  if (data.empty()) return true;
  ScriptedHost host;
  Book book(host, kFuzzBlocks);
  const VCardResult in = ImportVCards(book, data.substr(1), (data[0] & 1) != 0);
  if (in.cards < 0 || in.skipped < 0) return false;
  if (!ReadsTheSameInWindows(data.substr(1), static_cast<unsigned char>(data[0]), book, in)) return false;
  // Every card goes out as a vCard and comes back as a card.
  int written = 0;
  const std::string out = ExportVCards(book, &written);
  Book again(host, kFuzzBlocks);
  const VCardResult back = ImportVCards(again, out, false);
  if (back.error.empty() && back.cards != written) return false;
  return SavesAndReloads(book);
}

// Every card's texts are UTF-8, and the list walks the same cards both ways.
inline bool CardsAreSound(const Book& book) {
  const CardStore& store = book.store;
  CardRef before = kNoCard;
  for (CardRef c = store.First(); c != kNoCard; c = store.Next(c)) {
    if (store.Prev(c) != before) return false;
    for (int slot = 0; slot < kSlotCount; ++slot)
      if (!IsUtf8(store.RawText(c, slot))) return false;
    before = c;
  }
  return store.Last() == before;
}

// The records of CSV text read directly: each begins on a later line than the
// one before, and every field comes back the same after being written out
// again with every field quoted.
inline bool CheckCsvRecords(std::string_view text, char delimiter) {
  std::vector<std::vector<std::string>> records;
  std::vector<std::string> fields;
  std::string quoted;
  CsvReader reader(text, delimiter);
  std::size_t line = 0;
  while (reader.Next(fields)) {
    if (fields.empty() || reader.line() <= line) return false;
    line = reader.line();
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i) quoted += delimiter;
      quoted += '"';
      for (const char c : fields[i]) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
      quoted += '"';
    }
    quoted += "\r\n";
    records.push_back(fields);
  }
  CsvReader again(quoted, delimiter);
  for (const auto& record : records)
    if (!again.Next(fields) || fields != record) return false;
  return !again.Next(fields);
}

// Any bytes given to the CSV import. The first byte chooses the options: the
// delimiter sniffed or given, the header seen or said, the encoding guessed
// or given, and whether a preview is asked for.
inline bool CheckCsvImport(std::string_view data) {
  if (data.empty()) return true;
  const unsigned choice = static_cast<unsigned char>(data[0]);
  data.remove_prefix(1);
  static const char kDelimiters[] = {0, ',', ';', '|', '\t'};
  static const TextEncoding kEncodings[] = {TextEncoding::kGuess, TextEncoding::kUtf8, TextEncoding::kCp1252};
  CsvOptions options;
  options.delimiter = kDelimiters[choice % 5];
  if ((choice / 5) % 3 == 1) options.header = true;
  if ((choice / 5) % 3 == 2) options.header = false;
  options.encoding = kEncodings[(choice / 15) % 3];
  options.preview_rows = (choice / 45) % 2 ? 3 : 0;
  ScriptedHost host;
  Book book(host, kFuzzBlocks);
  int told = 0;
  const CsvResult r = ImportCsv(book, data, options, [&](CardRef) { ++told; });
  // Every row is a card or a skipped line, but the one that ran out of memory.
  const std::size_t accounted = static_cast<std::size_t>(r.cards) + r.skipped_lines.size();
  const bool stopped = r.error.rfind("The book ran out of memory", 0) == 0;
  if (r.cards < 0 || told != r.cards || book.store.CountAll() != r.cards) return false;
  if (r.rows > 0 && accounted + (stopped ? 1 : 0) != r.rows) return false;
  if (r.preview.size() > options.preview_rows || r.preview.size() > static_cast<std::size_t>(r.cards)) return false;
  if (!CardsAreSound(book)) return false;
  for (const char d : {',', ';', '\t'})
    if (!CheckCsvRecords(data, d)) return false;
  return SavesAndReloads(book);
}

}  // namespace vantry::fuzz
