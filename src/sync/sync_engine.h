// Two-way sync of the open book with one CardDAV address book collection.
//
// Cards are known by their UID on both sides. What changed since the last
// sync is found by the server's sync token on its side and by comparing each
// card's vCard with the one last exchanged on ours. Nothing is lost to a
// conflict: a field changed on both sides takes the server's value and keeps
// the book's as a "Before sync:" line of the note; a card deleted on one side
// and changed on the other stays, with the change.
//
// Every request is made before the book or the state is touched: a failure
// on the way leaves both as they were. The book's changes are then one
// undoable step named "Sync"; the book is saved (when the caller says how),
// and only then is the state written, so that a state never runs ahead of
// the book it describes.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "session/book_session.h"
#include "sync/carddav.h"
#include "sync/sync_state.h"

namespace vantry::sync {

struct SyncOptions {
  // Asks the server what changed and says what a sync would do, but sends,
  // deletes and changes nothing, and writes no state.
  bool dry_run = false;
  // Saves the book once the sync changed it, before the state is written;
  // false (with `error` set) keeps the state as it was. Not set: the state
  // is written at once and the caller must see that the book is saved.
  std::function<bool(std::string& error)> save_book;
};

struct SyncSummary {
  int received = 0;       // cards added or changed in the book from the server
  int sent = 0;           // cards put on the server
  int deleted_here = 0;   // cards the server had deleted, deleted from the book
  int deleted_there = 0;  // cards deleted from the server because the book had
  int skipped = 0;        // server vCards that make no card (no name at all)
  std::vector<std::string> conflicts;  // cards whose note keeps a value of the book's
  int requests = 0;       // requests made to the server
  bool full = false;      // the whole collection was compared (first sync, lost token)
  bool book_changed = false;
  std::string error;      // why the sync stopped; book and state are as they were
  bool ok() const { return error.empty(); }

  // "12 received, 3 sent, 1 conflict kept in the note of Smith, John".
  std::string Text() const;
  nlohmann::ordered_json Json() const;
};

// Syncs the session's book with `server` from `state`, which it updates (and
// writes, when it has a path) on success.
SyncSummary Sync(BookSession& session, Server& server, SyncState& state, const SyncOptions& options = {});

// The href a new card is put at: the collection's URL and the UID, with
// every character a path may not hold as it is percent-encoded.
std::string NewMemberHref(const std::string& collection_url, const std::string& uid);

// The UID a vCard gives (its first UID property), or empty.
std::string VCardUid(std::string_view vcard);

// The name users know a field by ("Home phone"), as the conflict notes give it.
std::string_view FieldName(int slot);

}  // namespace vantry::sync
