// What each fuzz target checks of one input, shared by the libFuzzer
// harnesses and the ordinary tests that replay the kept inputs. Each function
// returns false when a property that must hold for every input does not.
#pragma once

#include <string_view>

#include "bookfile/book.h"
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
inline bool CheckVCardImport(std::string_view data) {
  if (data.empty()) return true;
  ScriptedHost host;
  Book book(host, kFuzzBlocks);
  const VCardResult in = ImportVCards(book, data.substr(1), (data[0] & 1) != 0);
  if (in.cards < 0 || in.skipped < 0) return false;
  // Every card goes out as a vCard and comes back as a card.
  int written = 0;
  const std::string out = ExportVCards(book, &written);
  Book again(host, kFuzzBlocks);
  const VCardResult back = ImportVCards(again, out, false);
  if (back.error.empty() && back.cards != written) return false;
  return SavesAndReloads(book);
}

}  // namespace vantry::fuzz
