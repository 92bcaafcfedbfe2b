// libFuzzer target: any text given to the delimited-text import.
#include <cstddef>
#include <cstdint>

#include "checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!vantry::fuzz::CheckImportText({reinterpret_cast<const char*>(data), size})) __builtin_trap();
  return 0;
}
