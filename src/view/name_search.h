// Turning a name from the name panel back into a card by searching the tree.
#pragma once

#include <string_view>

#include "store/card_store.h"

namespace vantry {

// The first visible card (in list order among its equals) with exactly these
// names; becomes the current card. kNoCard (and no current card) when none.
CardRef FindCardByNames(CardStore& store, std::string_view last, std::string_view first);
// The same for a card listed by its last name alone (first name placeholder).
CardRef FindCardByLastName(CardStore& store, std::string_view last);
// The first visible card whose Last_Name starts with the letter `ch` (by base
// letter: case and accents aside); becomes current.
// When none is found the current card stays and is returned.
CardRef FindCardByInitial(CardStore& store, char ch);

// Splits an entry text at its first ", " and finds the card it names.
CardRef FindCardByEntry(CardStore& store, std::string_view entry);

}  // namespace vantry
