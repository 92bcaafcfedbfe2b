// The check of the JSON that vantry-cli build reads (it needs the CLI's JSON
// library, which the core does not link).
#pragma once

#include <string_view>

#include "checks.h"
#include "cli/book_json.h"

namespace vantry::fuzz {

inline bool CheckBuildJson(std::string_view data) {
  const nlohmann::json json = nlohmann::json::parse(data, nullptr, false);
  if (json.is_discarded()) return true;
  ScriptedHost host;
  Book book(host, kFuzzBlocks);
  std::string error;
  if (!BookFromJson(book, json, error)) return !error.empty();  // a refusal always says why
  return SavesAndReloads(book);
}

}  // namespace vantry::fuzz
