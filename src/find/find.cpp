/*
 * Searches cards and selects them by Flags characters, both by setting or clearing each card's
 * hidden mark. kFindFields ties each searchable field to the slots it covers. RunFind marks each
 * examined card hidden, then unhides it on the first field where MatchField succeeds in the
 * query's mode. The flags selectors share SelectFlags, which clears the mark and then hides each
 * card according to a character test on its Flags slot.
 */
#include "find/find.h"

#include "platform/text.h"

namespace vantry {

// Address is the one field that spans several slots; a hit in any of the four counts.
const std::array<FindFieldInfo, kFindFieldCount> kFindFields = {{
    {FindField::kHomePhone, "Home Phone", {kHomePhone}},
    {FindField::kWorkPhone, "Work Phone", {kWorkPhone}},
    {FindField::kFax, "Fax Number", {kFax}},
    {FindField::kIdNumber, "ID Number", {kIdNumber}},
    {FindField::kEntryDate, "Entry Date", {kEntryDate}},
    {FindField::kAddress, "Address", {kAddress1, kAddress2, kCity, kState}},
    {FindField::kZip, "Zip Code", {kZip}},
    {FindField::kCellPhone, "Cell Phone", {kCellPhone}},
    {FindField::kBirthday, "Birthday", {kBirthDay}},
    {FindField::kNotes, "Notes", {kNote}},
    {FindField::kTitle, "Title", {kTitle}},
    {FindField::kLastName, "Last Name", {kLastName}},
    {FindField::kFirstName, "First Name", {kFirstName}},
    {FindField::kFlags, "Flags", {kFlags}},
    {FindField::kEmail, "Email", {kEmail}},
}};

// Case is folded for ASCII letters only, and the lengths must match exactly, so "last name" finds
// kLastName but "Last Name " does not.
std::optional<FindField> FindFieldNamed(std::string_view name) {
  const auto lower = [](char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch + 32) : ch; };
  for (const FindFieldInfo& f : kFindFields) {
    if (f.name.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; same && i < name.size(); ++i) same = lower(f.name[i]) == lower(name[i]);
    if (same) return f.field;
  }
  return std::nullopt;
}

// Index 0 is skipped because any text not listed, the empty one included, already means kContains.
FindMode FindModeNumber(std::string_view mode_text) {
  for (std::size_t i = 1; i < kFindModeNames.size(); ++i)
    if (mode_text == kFindModeNames[i]) return static_cast<FindMode>(i);
  return kContains;
}

void SearchState::Remember(const FindQuery& query) {
  text = query.text;
  mode = kFindModeNames[query.mode];
  fields = query.fields;
  match_case = query.match_case;
}

// An empty field never matches, even an empty search. With upper the caller must pass the search
// already upper-cased. Ends With first trims trailing spaces, tabs and line ends, so the field
// "Smith\r\n" ends with "TH". Equals trims nothing.
bool MatchField(std::string_view field, bool upper, std::string_view search, int mode) {
  if (field.empty()) return false;
  const std::string_view head = CutChars(field, 2047);
  const std::string folded = upper ? ToUpper(head) : std::string();
  std::string_view text = upper ? std::string_view(folded) : head;
  switch (mode) {
    case kStartsWith:
      // substr clamps at the text's end, so a search longer than the field fails the comparison.
      return text.substr(0, search.size()) == search;
    case kEndsWith: {
      while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
      return search.size() <= text.size() && text.substr(text.size() - search.size()) == search;
    }
    case kEquals:
      return text == search;
    default:
      return text.find(search) != std::string_view::npos;
  }
}

// With the kShown scope, hidden cards are skipped and stay hidden; every examined card starts
// hidden and stays so unless some chosen field hits.
bool RunFind(CardStore& store, const FindQuery& query) {
  std::vector<const FindFieldInfo*> fields;
  for (const FindFieldInfo& f : kFindFields)
    if (query.fields.contains(f.field)) fields.push_back(&f);
  if (fields.empty()) return false;
  const bool upper = !query.match_case;
  const std::string search = upper ? ToUpper(query.text) : query.text;

  for (CardRef c : store.List()) {
    CardRecord& rec = store.Card(c);
    if (query.scope == FindScope::kShown && !IsVisible(rec)) continue;
    rec.flags |= kFlagHidden;
    for (const FindFieldInfo* f : fields) {
      bool hit = false;
      // Slots with zero stored length are never read.
      for (int slot : f->slots) hit = hit || (rec.len[slot] > 0 && MatchField(store.Text(c, slot), upper, search, query.mode));
      if (hit) {
        rec.flags = static_cast<std::uint16_t>(rec.flags & ~kFlagHidden);
        break;
      }
    }
  }
  return true;
}

namespace {

// The hidden mark is cleared first, and cards with any other flag bit set are then left alone. A
// remaining card is hidden when keep equals reverse: a failing card without reverse, or a passing
// card with it.
template <class Keep>
void SelectFlags(CardStore& store, bool reverse, Keep keep) {
  for (CardRef c : store.List()) {
    CardRecord& rec = store.Card(c);
    rec.flags = static_cast<std::uint16_t>(rec.flags & ~kFlagHidden);
    if (rec.flags != 0) continue;
    if (keep(store.Text(c, kFlags)) == reverse) rec.flags |= kFlagHidden;
  }
}

}  // namespace

void SelectFlagsAll(CardStore& store, std::string_view text, bool reverse) {
  SelectFlags(store, reverse, [text](std::string_view flags) {
    // Steps by CharLength so that multi-byte characters are looked up whole; an empty text keeps
    // every card.
    for (std::size_t i = 0; i < text.size(); i += CharLength(text, i))
      if (flags.find(text.substr(i, CharLength(text, i))) == std::string_view::npos) return false;
    return true;
  });
}

void SelectFlagsAny(CardStore& store, std::string_view text, bool reverse) {
  SelectFlags(store, reverse, [text](std::string_view flags) {
    for (std::size_t i = 0; i < text.size(); i += CharLength(text, i))
      if (flags.find(text.substr(i, CharLength(text, i))) != std::string_view::npos) return true;
    return false;
  });
}

void SelectFlagsSequence(CardStore& store, std::string_view text, bool reverse) {
  // The whole text must appear as one contiguous run, for example "AB" in "XABY" but not in "AXB".
  SelectFlags(store, reverse, [text](std::string_view flags) { return flags.find(text) != std::string_view::npos; });
}

void ShowAllCards(CardStore& store) { store.ShowAll(); }

}  // namespace vantry
