// The selection of cards by characters of their Flags field, as far as the
// rest of the core needs it: its state and the reset that shows every card.
#pragma once

#include <string>

namespace vantry {

class CardStore;

enum class FlagsMethod { kNone, kAll, kAny, kSequence };

struct FlagsSelection {
  std::string text;  // at most 19 characters
  bool all = false;
  bool any = false;
  bool sequence = false;
  bool reverse = false;
  FlagsMethod method = FlagsMethod::kNone;

  void Clear() { *this = FlagsSelection{}; }
};

// Clears the selection state, shows every card that is not deleted again, and
// makes the first visible card current. The caller refreshes what it shows.
void ResetFlagsSelection(CardStore& store, FlagsSelection& selection);

}  // namespace vantry
