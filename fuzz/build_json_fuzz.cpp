// libFuzzer target: any bytes given to vantry-cli build as its JSON.
#include <cstddef>
#include <cstdint>

#include "json_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (!vantry::fuzz::CheckBuildJson({reinterpret_cast<const char*>(data), size})) __builtin_trap();
  return 0;
}
