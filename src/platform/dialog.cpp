#include "platform/dialog.h"

#include <map>

#include "platform/ansi.h"

namespace vantry {
namespace {

std::map<std::string, const DialogTemplate*, std::less<>>& Registry() {
  static std::map<std::string, const DialogTemplate*, std::less<>> registry;
  return registry;
}

std::string Upper(std::string_view s) {
  std::string u(s);
  AnsiUpperBuff(u);
  return u;
}

}  // namespace

const DialogTemplate* FindDialogTemplate(std::string_view name) {
  auto it = Registry().find(name);
  return it == Registry().end() ? nullptr : it->second;
}

void RegisterDialogTemplate(const DialogTemplate* tmpl) { Registry()[std::string(tmpl->name)] = tmpl; }

int CompareListEntries(std::string_view a, std::string_view b) { return lstrcmp(Upper(a), Upper(b)); }

bool EntryBeginsWith(std::string_view entry, std::string_view prefix) {
  if (prefix.size() > entry.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (AnsiUpper(entry[i]) != AnsiUpper(prefix[i])) return false;
  return true;
}

}  // namespace vantry
