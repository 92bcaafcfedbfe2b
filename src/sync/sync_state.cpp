/*
 * Finds where a book's sync state lives and moves the state between memory and a JSON file.
 * SyncStatePath puts the file under SyncStateDirectory, named by a readable stem of the book's
 * name and a hash of its canonical path. Load empties the state, then lets FromJson check the
 * whole text before anything replaces the members. Save makes the folder when needed and writes
 * the file with SafeWriteFile.
 */
#include "sync/sync_state.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/files.h"

namespace vantry::sync {

namespace fs = std::filesystem;

namespace {

// Raised when the file layout changes in a way an older program would misread.
constexpr int kFormat = 1;

// 64-bit FNV-1a: each byte is XORed into the hash, which is then multiplied, wrapping modulo 2^64.
std::uint64_t Fnv1a(std::string_view text) {
  std::uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}

// The book's file name without its extension, in characters every file
// system takes, so that a person looking into the folder sees whose it is.
std::string ReadableStem(const fs::path& book) {
  std::string stem;
  for (char c : book.stem().string()) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.';
    stem += plain ? c : '_';
    // At most 40 kept characters, so a long book name cannot make an overlong file name.
    if (stem.size() >= 40) break;
  }
  while (!stem.empty() && stem.front() == '.') stem.erase(0, 1);  // no hidden file
  return stem.empty() ? "book" : stem;
}

}  // namespace

std::string SyncStateDirectory() {
  // An unset or empty variable falls through to the next choice, and an empty HOME ends at the
  // working folder.
  if (const char* dir = std::getenv("VANTRY_DATA_DIR"); dir && *dir) return std::string(dir) + "/sync";
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/vantry/sync";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : ".") + "/.local/share/vantry/sync";
}

std::string SyncStatePath(const std::string& book_path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(book_path, ec);
  // Without an absolute path the name is used as given, and still hashed.
  if (ec) absolute = book_path;
  // One book reached by two names (a link, "a/../b") keeps one state.
  fs::path canonical = fs::weakly_canonical(absolute, ec);
  if (ec) canonical = absolute.lexically_normal();
  // Sixteen hex digits of the hash plus the terminating NUL.
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(Fnv1a(canonical.string())));
  return SyncStateDirectory() + "/" + ReadableStem(canonical) + "-" + hash + ".json";
}

std::string SyncState::ToJson() const {
  nlohmann::ordered_json j;
  j["format"] = kFormat;
  j["url"] = url;
  j["token"] = token;
  // The map keeps cards in UID order, so one state always dumps to the same text.
  auto& list = j["cards"] = nlohmann::ordered_json::array();
  for (const auto& [uid, card] : cards)
    list.push_back({{"uid", uid}, {"href", card.href}, {"etag", card.etag}, {"vcard", card.vcard}});
  // A damaged card's bytes that are not UTF-8 must not stop the write.
  return j.dump(1, '\t', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

bool SyncState::FromJson(const std::string& text, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  // Exceptions are off: bad JSON comes back discarded instead of thrown.
  const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return fail("not valid JSON");
  auto string_of = [](const nlohmann::json& o, const char* key, std::string& into) {
    const auto it = o.find(key);
    if (it == o.end() || !it->is_string()) return false;
    into = it->get<std::string>();
    return true;
  };
  const auto format = j.find("format");
  if (format == j.end() || !format->is_number_integer()) return fail("no format number");
  // Any other number, lower or higher, is refused rather than guessed at.
  if (format->get<int>() != kFormat) return fail("written in format " + std::to_string(format->get<int>()) +
                                                 ", which this Vantry does not know");
  // Everything is read into `read`, and the members are replaced only after the last check passes.
  SyncState read;
  if (!string_of(j, "url", read.url) || !string_of(j, "token", read.token)) return fail("no url or token");
  const auto list = j.find("cards");
  if (list == j.end() || !list->is_array()) return fail("no list of cards");
  for (const nlohmann::json& c : *list) {
    SyncedCard card;
    // An empty UID is refused, since the UID is the key the cards are kept by.
    if (!c.is_object() || !string_of(c, "uid", card.uid) || !string_of(c, "href", card.href) ||
        !string_of(c, "etag", card.etag) || !string_of(c, "vcard", card.vcard) || card.uid.empty())
      return fail("a card's entry is incomplete");
    if (!read.cards.emplace(card.uid, card).second) return fail("the UID " + card.uid + " is listed twice");
  }
  url = std::move(read.url);
  token = std::move(read.token);
  cards = std::move(read.cards);
  return true;
}

SyncState::LoadResult SyncState::Load(const std::string& file) {
  // The state is emptied before reading, and `path` is set even when reading then fails, so a
  // later Save writes over the damaged file.
  url.clear();
  token.clear();
  cards.clear();
  path = file;
  LoadResult result;
  std::error_code ec;
  // When the existence check itself fails, the read below is tried and reports the error as
  // damage.
  if (!fs::exists(file, ec) && !ec) return result;  // kNone: a first sync
  std::string why;
  const auto text = ReadWholeFile(file, &why);
  if (!text) {
    result.status = LoadStatus::kDamaged;
    result.error = "cannot read " + why;
    return result;
  }
  if (!FromJson(*text, &why)) {
    result.status = LoadStatus::kDamaged;
    result.error = file + " is damaged (" + why + ")";
    return result;
  }
  result.status = LoadStatus::kLoaded;
  return result;
}

bool SyncState::Save(std::string* error) const {
  // A state kept only in memory saves as a success with nothing written.
  if (path.empty()) return true;
  const fs::path dir = fs::path(path).parent_path();
  std::error_code ec;
  if (!dir.empty() && !fs::exists(dir, ec)) {
    fs::create_directories(dir, ec);
    if (ec) {
      if (error) *error = "cannot make the folder " + dir.string() + ": " + ec.message();
      return false;
    }
    // The state holds every card's text: for its owner's eyes only.
    ::chmod(dir.c_str(), 0700);
  }
  const WriteResult written = SafeWriteFile(path, ToJson());
  if (!written.ok() && error) *error = written.error;
  return written.ok();
}

}  // namespace vantry::sync
