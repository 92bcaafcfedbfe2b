// The private settings file, vantry.ini: sections of "key=value" lines, read and
// written with the semantics of the classic private-profile calls.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vantry {

// Reads a number as the settings file's users expect: leading blanks are skipped,
// then an optional sign and the digits up to the first other character are
// taken. A text without digits gives 0.
long ParseDecimal(std::string_view text);

// The folder of vantry.ini: $VANTRY_CONFIG_DIR, else $XDG_CONFIG_HOME/vantry,
// else ~/.config/vantry.
std::string SettingsDirectory();

class ProfileFile {
 public:
  ProfileFile() = default;
  explicit ProfileFile(std::string path) : path_(std::move(path)) {}

  // Loads the file; a missing file is an empty profile. False when it exists
  // but cannot be read.
  bool Load();
  void Parse(std::string_view text);
  // Writes the file crash-safely, creating its folder when needed.
  bool Save(std::string* error = nullptr) const;
  std::string Serialize() const;

  // Section and key names match without regard to case. When the key is absent,
  // `out` becomes `fallback`. The result is the number of characters copied into
  // `out`, at most `capacity` - 1, so 0 means absent or empty.
  int GetString(std::string_view section, std::string_view key, std::string_view fallback,
                std::string& out, int capacity = 256) const;
  bool Has(std::string_view section, std::string_view key) const;
  void SetString(std::string_view section, std::string_view key, std::string_view value);

  const std::string& path() const { return path_; }

 private:
  struct Entry {
    std::string key, value;
  };
  struct Section {
    std::string name;
    std::vector<Entry> entries;
  };
  const Entry* Find(std::string_view section, std::string_view key) const;

  std::string path_;
  std::vector<Section> sections_;
};

}  // namespace vantry
