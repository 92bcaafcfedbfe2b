// Finding cards: a text search over chosen fields with four match modes, and
// the selection by characters of the Flags field. Cards that do not match get
// the hidden mark until the next search or Find All.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "store/card_store.h"

namespace vantry {

enum FindMode : int { kContains = 0, kStartsWith = 1, kEndsWith = 2, kEquals = 3 };
// The modes' names as the find dialogs list them, by FindMode.
inline constexpr std::array<std::string_view, 4> kFindModeNames = {"Contains", "Starts With", "Ends With", "Equals"};

// The fields a text search can cover, in the order the find dialogs show them.
enum class FindField : int {
  kHomePhone, kWorkPhone, kFax, kIdNumber, kEntryDate, kAddress, kZip, kCellPhone,
  kBirthday, kNotes, kTitle, kLastName, kFirstName, kFlags, kEmail,
};
inline constexpr std::size_t kFindFieldCount = 15;

// A find field's name, as the dialogs and vantry-cli show it, and the card
// slots it searches.
struct FindFieldInfo {
  FindField field;
  std::string_view name;
  std::vector<int> slots;
};
extern const std::array<FindFieldInfo, kFindFieldCount> kFindFields;  // in FindField order

// The field named `name` ("Last Name"), ignoring ASCII case; nullopt when no field has that name.
std::optional<FindField> FindFieldNamed(std::string_view name);

enum class FindScope {
  kWholeBook,  // every card; the cards that do not match are hidden
  kShown,      // only the cards still shown: a search can only narrow them
};

// One text search, whoever asks for it.
struct FindQuery {
  std::string text;  // searched as given; the dialogs and vantry-cli cut it to 24 characters
  std::set<FindField> fields;
  FindMode mode = kContains;
  bool match_case = false;
  FindScope scope = FindScope::kWholeBook;
};

// What the find dialogs remember of the last search for the program run, so
// that they open with it again.
struct SearchState {
  std::string text;  // at most 24 characters
  std::string mode;  // one of kFindModeNames; empty means "Contains"
  std::set<FindField> fields;
  bool match_case = false;

  // Keeps what `query` asked for, all but its scope.
  void Remember(const FindQuery& query);
};

// The mode of a mode name ("Starts With" kStartsWith ...); kContains for any other text.
FindMode FindModeNumber(std::string_view mode_text);

// Whether one field matches. `field` is the slot's text; only its first 2047
// characters are searched. With `upper` case is ignored: the field is
// upper-cased first, in every script (the search text already is).
bool MatchField(std::string_view field, bool upper, std::string_view search, int mode);

// Applies `query`: false when it names no field (nothing changes). The caller
// shows the result.
bool RunFind(CardStore& store, const FindQuery& query);

// The flags methods: every card not deleted is shown when its Flags contain
// every character of `text` (All), any of them (Any), or `text` as one piece
// (Sequence); `reverse` turns the choice round.
void SelectFlagsAll(CardStore& store, std::string_view text, bool reverse);
void SelectFlagsAny(CardStore& store, std::string_view text, bool reverse);
void SelectFlagsSequence(CardStore& store, std::string_view text, bool reverse);

// Clears the hidden mark of every card.
void ShowAllCards(CardStore& store);

}  // namespace vantry
