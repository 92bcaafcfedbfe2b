// One book on one machine, with its sync state: what the sync tests edit,
// delete and sync, against a fake collection or a real server.
#pragma once

#include <string>

#include "platform/host.h"
#include "session/book_session.h"
#include "sync/sync_engine.h"

namespace vantry::testing {

// One book on one machine, with its sync state.
class Device {
 public:
  explicit Device(std::string state_path = {}) { state.path = std::move(state_path); }

  CardRef Add(const std::string& last, const std::string& first, const std::string& home = "",
              const std::string& uid = "") {
    CardRef card = kNoCard;
    session.Change("Add", [&] {
      CardStore& store = session.store();
      card = store.NewCard();
      store.SetText(card, kLastName, last);
      store.SetText(card, kFirstName, first);
      if (!home.empty()) store.SetText(card, kHomePhone, home);
      if (!uid.empty()) store.SetText(card, kUidSlot, uid);
      store.Card(card).mode = 1;
      MakeCardKey(store, card, session.book().settings.card_key_counter);
      store.InsertPlain(card);
    });
    return card;
  }

  CardRef Find(const std::string& last) const {
    const CardStore& store = session.book().store;
    for (CardRef c = store.First(); c != kNoCard; c = store.Next(c))
      if (!(store.Card(c).flags & kFlagDeleted) && store.Text(c, kLastName) == last) return c;
    return kNoCard;
  }
  int Count(const std::string& last) const {
    const CardStore& store = session.book().store;
    int n = 0;
    for (CardRef c = store.First(); c != kNoCard; c = store.Next(c))
      n += !(store.Card(c).flags & kFlagDeleted) && store.Text(c, kLastName) == last;
    return n;
  }
  std::string Text(const std::string& last, int slot) const {
    const CardRef c = Find(last);
    return c == kNoCard ? "<none>" : std::string(session.book().store.Text(c, slot));
  }

  // An edit as the editor makes it: the card replaced by its changed copy.
  void Edit(const std::string& last, int slot, const std::string& value) {
    session.Change("Edit", [&] {
      CardStore& store = session.store();
      const CardRef old = Find(last);
      const CardRef card = store.NewCard();
      store.SetContent(card, store.Content(old));
      store.SetText(card, slot, value);
      store.Delete(old);
      store.InsertPlain(card);
    });
  }
  void Remove(const std::string& last) { session.Delete(Find(last)); }

  sync::SyncSummary Sync(sync::Server& server, sync::SyncOptions options = {}) {
    return sync::Sync(session, server, state, options);
  }

  ScriptedHost host;
  BookSession session{host};
  sync::SyncState state;
};

}  // namespace vantry::testing
