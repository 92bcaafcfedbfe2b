/*
 * Clears the flags selection, shows every card again, and makes the first visible card current.
 */
#include "find/flags_selection.h"

#include "find/find.h"
#include "store/card_store.h"

namespace vantry {

void ResetFlagsSelection(CardStore& store, FlagsSelection& selection) {
  selection.Clear();
  ShowAllCards(store);
  store.set_current(store.FirstVisibleFrom(store.First()));
}

}  // namespace vantry
