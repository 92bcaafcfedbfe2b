// What a session's book holds as its file would: the settings' image and
// every card that is not deleted, in name order, with its layout and texts.
// Tests compare these before and after undo, redo and sync.
#pragma once

#include <string>

#include "bookfile/book.h"
#include "session/book_session.h"

namespace vantry::testing {

inline std::string Dump(const BookSession& session) {
  const CardStore& store = session.book().store;
  std::string out = SettingsImage(session.book().settings);
  for (CardRef c = store.First(); c != kNoCard; c = store.Next(c)) {
    if (store.Card(c).flags & kFlagDeleted) continue;
    out += "\n[" + std::to_string(store.Card(c).mode.Get()) + "]";
    for (int slot = 0; slot < kSlotCount; ++slot) out += "|" + std::string(store.RawText(c, slot));
  }
  return out;
}

}  // namespace vantry::testing
