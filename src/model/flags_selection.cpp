/*
 * Clears the selection, then shows cards again before choosing the current one, so the search sees
 * every shown card.
 */
#include "model/flags_selection.h"

#include "store/card_store.h"

namespace vantry {

void ResetFlagsSelection(CardStore& store, FlagsSelection& selection) {
  selection.Clear();
  store.ShowAll();
  store.set_current(store.FirstVisibleFrom(store.First()));
}

}  // namespace vantry
