// libFuzzer target: any bytes given to the CSV import and its record reader.
#include <cstddef>
#include <cstdint>

#include "checks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!vantry::fuzz::CheckCsvImport({reinterpret_cast<const char*>(data), size})) __builtin_trap();
  return 0;
}
