#include "platform/dialog.h"

#include <map>

#include "platform/text.h"

namespace vantry {
namespace {

std::map<std::string, const DialogTemplate*, std::less<>>& Registry() {
  static std::map<std::string, const DialogTemplate*, std::less<>> registry;
  return registry;
}

}  // namespace

const DialogTemplate* FindDialogTemplate(std::string_view name) {
  auto it = Registry().find(name);
  return it == Registry().end() ? nullptr : it->second;
}

void RegisterDialogTemplate(const DialogTemplate* tmpl) { Registry()[std::string(tmpl->name)] = tmpl; }

int CompareListEntries(std::string_view a, std::string_view b) { return CompareListKeys(ListEntryKey(a), ListEntryKey(b)); }

std::string ListEntryKey(std::string_view entry) { return ToUpper(entry); }

int CompareListKeys(std::string_view a, std::string_view b) { return lstrcmp(a, b); }

bool EntryBeginsWith(std::string_view entry, std::string_view prefix) { return StartsWithIgnoringCase(entry, prefix); }

}  // namespace vantry
