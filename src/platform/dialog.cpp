/*
 * Keeps a process-wide registry of dialog templates by name, the packed store of list entries, and
 * the case-insensitive order of sorted lists. ListEntries appends each text to one buffer and
 * keeps an offset and length per entry. Erasing only drops a span until enough bytes are unused,
 * then it compacts. Keys are upper-cased texts compared with lstrcmp, so one key can be compared
 * many times.
 */
#include "platform/dialog.h"

#include <map>

#include "platform/text.h"

namespace vantry {
namespace {

// A function-local static exists before its first use, even when a template registers during
// static initialisation.
std::map<std::string, const DialogTemplate*, std::less<>>& Registry() {
  static std::map<std::string, const DialogTemplate*, std::less<>> registry;
  return registry;
}

}  // namespace

const DialogTemplate* FindDialogTemplate(std::string_view name) {
  auto it = Registry().find(name);
  return it == Registry().end() ? nullptr : it->second;
}

// A later template of the same name replaces the earlier one; only the pointer is stored, so the
// template must outlive every lookup.
void RegisterDialogTemplate(const DialogTemplate* tmpl) { Registry()[std::string(tmpl->name)] = tmpl; }

void ListEntries::Insert(std::size_t at, std::string_view text) {
  // New text always goes at the end of chars_; only its span is placed at `at`.
  spans_.insert(spans_.begin() + static_cast<std::ptrdiff_t>(at), {chars_.size(), text.size()});
  chars_.append(text);
}

void ListEntries::Erase(std::size_t at) {
  unused_ += spans_[at].second;
  spans_.erase(spans_.begin() + static_cast<std::ptrdiff_t>(at));
  // A list emptied one entry at a time does not keep its old texts.
  if (unused_ > 4096 && unused_ > chars_.size() / 2) {
    // Copies the live spans in order and rewrites their offsets; for example 5000 unused bytes of
    // 8000 trigger it.
    std::string kept;
    kept.reserve(chars_.size() - unused_);
    for (auto& [offset, length] : spans_) {
      const std::size_t moved = kept.size();
      kept.append(chars_, offset, length);
      offset = moved;
    }
    chars_ = std::move(kept);
    unused_ = 0;
  }
}

void ListEntries::Clear() {
  chars_.clear();
  spans_.clear();
  unused_ = 0;
}

void Dialog::AddStrings(int id, ListEntries entries) {
  for (std::size_t i = 0; i < entries.size(); ++i) AddString(id, entries[i]);
}

int CompareListEntries(std::string_view a, std::string_view b) { return CompareListKeys(ListEntryKey(a), ListEntryKey(b)); }

std::string ListEntryKey(std::string_view entry) {
  std::string key;
  ListEntryKey(entry, key);
  return key;
}

void ListEntryKey(std::string_view entry, std::string& key) { ToUpper(entry, key); }

int CompareListKeys(std::string_view a, std::string_view b) { return lstrcmp(a, b); }

bool EntryBeginsWith(std::string_view entry, std::string_view prefix) { return StartsWithIgnoringCase(entry, prefix); }

}  // namespace vantry
