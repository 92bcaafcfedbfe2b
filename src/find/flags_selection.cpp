#include "find/flags_selection.h"

#include "store/card_store.h"

namespace vantry {

void ResetFlagsSelection(CardStore& store, FlagsSelection& selection) {
  selection.Clear();
  for (CardRef c = store.First(); c != kNoCard; c = store.Next(c))
    store.Card(c).flags = static_cast<std::uint16_t>(store.Card(c).flags & ~kFlagHidden);
  store.set_current(store.FirstVisibleFrom(store.First()));
}

}  // namespace vantry
