// libFuzzer target: any text given to the import. The first byte chooses the
// layout (quoted, tab, comma, or a two-character separator).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "transfer/text_transfer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  vantry::ScriptedHost host;
  vantry::Book book(host, 64);
  vantry::ColumnConfig& c = book.settings.import_config;
  static const char* const kSeparators[] = {"\"\"", "\t", ",", ";;"};
  const int layout = data[0] % 4;
  c.quoted = layout == 0;
  vantry::SetFixedText(c.separator, kSeparators[layout]);
  vantry::SetAllFields(c);
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  vantry::ImportText(book, text);
  // What came in goes out and back in again.
  book.settings.export_config = c;
  vantry::Book again(host, 64);
  again.settings.import_config = c;
  vantry::ImportText(again, vantry::ExportText(book));
  // Quoted fields can hold anything, so there the round trip must keep every
  // card; a separator inside a field is ambiguous by the format's design.
  if (c.quoted && again.store.CountAll() != book.store.CountAll()) __builtin_trap();
  return 0;
}
