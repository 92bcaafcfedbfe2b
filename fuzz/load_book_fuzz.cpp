// libFuzzer target: any bytes given to the book loader, in every mode.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bookfile/book.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  vantry::ScriptedHost host;
  vantry::Book book(host, 64);  // a small arena so that exhaustion is reached too
  vantry::LoadBookFromBytes(book, bytes, false, false);
  vantry::LoadBookFromBytes(book, bytes, true, true);
  // Whatever was read must write out and read back.
  const std::string saved = vantry::SerializeBook(book);
  vantry::Book again(host, 64);
  vantry::LoadBookFromBytes(again, saved, false, false);
  if (again.store.CountAll() != book.store.CountAll()) __builtin_trap();
  return 0;
}
