/*
 * Keeps a settings file as sections of key=value entries in file order, with section and key
 * lookups that ignore ASCII case. Load reads the file with ReadWholeFile and hands the text to
 * Parse, which rebuilds every section. GetString and SetString work on that in-memory copy, and
 * Save writes Serialize's text back through WriteFileAtomically. ParseDecimal and
 * SettingsDirectory are free helpers for reading numbers and finding the file's folder.
 */
#include "platform/profile.h"

#include <climits>
#include <cstdlib>
#include <filesystem>

#include "platform/files.h"
#include "platform/text.h"

namespace vantry {
namespace {

// Only A to Z are folded, so any other byte, including each byte of a UTF-8 letter, must match
// exactly.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

// Blanks and tabs go from both ends, and a carriage return from the end only, so CRLF lines lose
// their '\r'.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

long ParseDecimal(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Clamping at every digit keeps a long run of digits from overflowing: "-99999999999" gives
    // -INT_MAX, and " 42abc" gives 42.
    if (value > INT_MAX) value = INT_MAX;  // keep absurd values bounded
  }
  return static_cast<long>(negative ? -value : value);
}

std::string SettingsDirectory() {
  if (const char* dir = std::getenv("VANTRY_CONFIG_DIR"); dir && *dir) return dir;
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) return std::string(xdg) + "/vantry";
  const char* home = std::getenv("HOME");
  // With HOME unset or empty, this is ".config/vantry" under the current folder.
  return std::string(home && *home ? home : ".") + "/.config/vantry";
}

bool ProfileFile::Load() {
  // Cleared first, so a failed read leaves an empty profile.
  sections_.clear();
  auto data = ReadWholeFile(path_);
  if (!data) {
    std::error_code ec;
    // A failed read gives true only when the file is absent; a failed check also makes exists
    // report false.
    return !std::filesystem::exists(path_, ec);
  }
  Parse(*data);
  return true;
}

void ProfileFile::Parse(std::string_view text) {
  sections_.clear();
  Section* current = nullptr;
  while (!text.empty()) {
    const std::size_t nl = text.find('\n');
    std::string_view line = Trim(text.substr(0, nl));
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    if (line.empty() || line.front() == ';' || line.front() == '#') continue;
    if (line.front() == '[') {
      const std::size_t close = line.find(']');
      // The name runs from '[' to the first ']', or to the end of the line when there is none; "[
      // Main ]" gives "Main".
      const std::string_view name = Trim(line.substr(1, close == std::string_view::npos ? line.npos : close - 1));
      current = nullptr;
      // A later header with the same name in any case reopens the earlier section, so its keys
      // merge.
      for (auto& s : sections_)
        if (SameName(s.name, name)) current = &s;
      if (!current) current = &sections_.emplace_back(Section{std::string(name), {}});
      continue;
    }
    const std::size_t eq = line.find('=');
    // Lines before the first section, or without '=', are dropped; the split is at the first '=',
    // so "a=b=c" gives key "a" and value "b=c".
    if (!current || eq == std::string_view::npos) continue;
    const std::string_view key = Trim(line.substr(0, eq));
    const std::string_view value = Trim(line.substr(eq + 1));
    bool replaced = false;
    for (auto& e : current->entries)
      if (!replaced && SameName(e.key, key)) e.value = value, replaced = true;
    if (!replaced) current->entries.push_back({std::string(key), std::string(value)});
  }
}

// Comments and blank lines that Parse skipped are not kept, so a Load followed by a Save drops
// them.
std::string ProfileFile::Serialize() const {
  std::string out;
  for (const auto& s : sections_) {
    if (!out.empty()) out += '\n';
    out += '[' + s.name + "]\n";
    for (const auto& e : s.entries) out += e.key + '=' + e.value + '\n';
  }
  return out;
}

bool ProfileFile::Save(std::string* error) const {
  std::error_code ec;
  const std::filesystem::path p(path_);
  // The error from creating the folder is not checked; the result comes from WriteFileAtomically
  // alone.
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
  return WriteFileAtomically(path_, Serialize(), error);
}

const ProfileFile::Entry* ProfileFile::Find(std::string_view section, std::string_view key) const {
  for (const auto& s : sections_) {
    if (!SameName(s.name, section)) continue;
    for (const auto& e : s.entries)
      if (SameName(e.key, key)) return &e;
  }
  return nullptr;
}

int ProfileFile::GetString(std::string_view section, std::string_view key, std::string_view fallback,
                           std::string& out, int capacity) const {
  const Entry* e = Find(section, key);
  std::string_view value = e ? std::string_view(e->value) : fallback;
  // With a capacity of zero or less the value is empty; with 256, at most 255 bytes are kept,
  // fewer when the cut would split a character, and the count returned is in bytes.
  const std::size_t limit = capacity > 0 ? static_cast<std::size_t>(capacity - 1) : 0;
  value = CutBytes(value, limit);  // never half a character
  out.assign(value);
  return static_cast<int>(value.size());
}

bool ProfileFile::Has(std::string_view section, std::string_view key) const {
  return Find(section, key) != nullptr;
}

void ProfileFile::SetString(std::string_view section, std::string_view key, std::string_view value) {
  Section* target = nullptr;
  for (auto& s : sections_)
    if (SameName(s.name, section)) target = &s;
  // A missing section is added at the end; an existing key keeps its first spelling.
  if (!target) target = &sections_.emplace_back(Section{std::string(section), {}});
  for (auto& e : target->entries)
    if (SameName(e.key, key)) {
      e.value = value;
      return;
    }
  target->entries.push_back({std::string(key), std::string(value)});
}

}  // namespace vantry
