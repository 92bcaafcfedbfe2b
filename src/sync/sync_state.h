// What a book remembers of its last sync with a CardDAV collection: the
// collection, the server's sync token and, per card, where it lives on the
// server and what was last exchanged. Kept beside the user's data, not in
// the book, so that the book file stays what older programs read.
#pragma once

#include <map>
#include <string>

namespace vantry::sync {

// One card as it was when the last sync ended.
struct SyncedCard {
  std::string uid;
  std::string href;  // the member's href, as the server or the engine gave it
  std::string etag;  // empty when the server gave none: fetched again on the next sync
  // The card's vCard as last exchanged, as text and not a hash: it is the
  // base of the three-way merge when both sides changed the card, and it
  // tells a local change (the card's vCard now differs from it).
  std::string vcard;
};

class SyncState {
 public:
  std::string url;    // the collection; a state for another collection is no base
  std::string token;  // empty: the next sync lists the whole collection
  std::map<std::string, SyncedCard> cards;  // by UID

  // The file the state is read from and written to; empty for a state that
  // lives only in memory (the tests').
  std::string path;

  enum class LoadStatus {
    kLoaded,
    kNone,     // no file yet: a first sync
    kDamaged,  // unreadable or not a sync state: `error` says why; the state is empty
  };
  struct LoadResult {
    LoadStatus status = LoadStatus::kNone;
    std::string error;
  };
  // Reads the state of `path` into this one (which it empties first).
  LoadResult Load(const std::string& path);
  // Writes the state to `path` whole or not at all; false with `error` set.
  bool Save(std::string* error = nullptr) const;

  std::string ToJson() const;
  // False with `error` set when `text` is not a sync state; nothing is kept then.
  bool FromJson(const std::string& text, std::string* error);
};

// Where sync states live: $VANTRY_DATA_DIR/sync, else $XDG_DATA_HOME/vantry/sync,
// else ~/.local/share/vantry/sync.
std::string SyncStateDirectory();

// The state file of the book at `book_path`: a readable stem (the book's
// name) and a hash of its absolute path, so that two books of one name in
// different folders keep apart.
std::string SyncStatePath(const std::string& book_path);

}  // namespace vantry::sync
