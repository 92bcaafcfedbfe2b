// Finding cards: a text search over chosen fields with four match modes, and
// the selection by characters of the Flags field. Cards that do not match get
// the hidden mark until the next search or Find All.
#pragma once

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "store/card_store.h"

namespace vantry {

enum FindMode : int { kContains = 0, kStartsWith = 1, kEndsWith = 2, kEquals = 3 };

// One field check box of the find dialogs and the slots it searches.
struct FindField {
  std::string_view text;
  int id;
  std::vector<int> slots;
};
extern const std::array<FindField, 15> kFindFields;
// The field check boxes, by the fields they search.
inline constexpr int kFindHomePhoneBox = 1149;
inline constexpr int kFindWorkPhoneBox = 1150;
inline constexpr int kFindFaxBox = 1151;
inline constexpr int kFindIdNumberBox = 1152;
inline constexpr int kFindEntryDateBox = 1153;
inline constexpr int kFindAddressBox = 1154;
inline constexpr int kFindZipBox = 1162;
inline constexpr int kFindCellPhoneBox = 1156;
inline constexpr int kFindBirthdayBox = 1157;
inline constexpr int kFindNotesBox = 1158;
inline constexpr int kFindTitleBox = 1160;
inline constexpr int kFindLastNameBox = 1148;
inline constexpr int kFindFirstNameBox = 1159;
inline constexpr int kFindFlagsBox = 1165;
inline constexpr int kFindEmailBox = 1182;
inline constexpr int kMatchCaseId = 1145;
inline constexpr int kFindNew = 108;     // "Find It" / "Find New": the whole book
inline constexpr int kFindSubset = 1167;  // only the cards still shown

// The search of the program run: text, mode text and the boxes' states.
struct SearchState {
  std::string text;  // at most 24 characters
  std::string mode;  // at most 24; empty means "Contains"
  std::map<int, bool> boxes;  // by control id, "Match Case" included
  bool Checked(int id) const {
    auto it = boxes.find(id);
    return it != boxes.end() && it->second;
  }
};

// Mode number of a mode text ("Starts With" 1, "Ends With" 2, "Equals" 3, else 0).
int FindModeNumber(std::string_view mode_text);

// Whether one field matches. `field` is the slot's text; only its first 2047
// characters are searched. With `upper` case is ignored: the field is
// upper-cased first, in every script (the search text already is).
bool MatchField(std::string_view field, bool upper, std::string_view search, int mode);

// Applies a text search with the boxes of `state`: false when no field box is
// checked (nothing changes). The caller shows the result.
bool RunFind(CardStore& store, const SearchState& state, std::string_view text, int mode, int button);

// The flags methods: every card not deleted is shown when its Flags contain
// every character of `text` (All), any of them (Any), or `text` as one piece
// (Sequence); `reverse` turns the choice round.
void SelectFlagsAll(CardStore& store, std::string_view text, bool reverse);
void SelectFlagsAny(CardStore& store, std::string_view text, bool reverse);
void SelectFlagsSequence(CardStore& store, std::string_view text, bool reverse);

// Clears the hidden mark of every card.
void ShowAllCards(CardStore& store);

}  // namespace vantry
