#include "find/find.h"

#include "platform/text.h"

namespace vantry {

const std::array<FindField, 15> kFindFields = {{
    {"Home Phone", kFindHomePhoneBox, {kHomePhone}},
    {"Work Phone", kFindWorkPhoneBox, {kWorkPhone}},
    {"Fax Number", kFindFaxBox, {kFax}},
    {"ID Number", kFindIdNumberBox, {kIdNumber}},
    {"Entry Date", kFindEntryDateBox, {kEntryDate}},
    {"Address", kFindAddressBox, {kAddress1, kAddress2, kCity, kState}},
    {"Zip Code", kFindZipBox, {kZip}},
    {"Cell Phone", kFindCellPhoneBox, {kCellPhone}},
    {"Birthday", kFindBirthdayBox, {kBirthDay}},
    {"Notes", kFindNotesBox, {kNote}},
    {"Title", kFindTitleBox, {kTitle}},
    {"Last Name", kFindLastNameBox, {kLastName}},
    {"First Name", kFindFirstNameBox, {kFirstName}},
    {"Flags", kFindFlagsBox, {kFlags}},
    {"Email", kFindEmailBox, {kEmail}},
}};

int FindModeNumber(std::string_view mode_text) {
  if (mode_text == "Starts With") return kStartsWith;
  if (mode_text == "Ends With") return kEndsWith;
  if (mode_text == "Equals") return kEquals;
  return kContains;
}

bool MatchField(std::string_view field, bool upper, std::string_view search, int mode) {
  if (field.empty()) return false;
  const std::string_view head = CutChars(field, 2047);
  const std::string folded = upper ? ToUpper(head) : std::string();
  std::string_view text = upper ? std::string_view(folded) : head;
  switch (mode) {
    case kStartsWith:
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

bool RunFind(CardStore& store, const SearchState& state, std::string_view text, int mode, int button) {
  std::vector<const FindField*> fields;
  for (const FindField& f : kFindFields)
    if (state.Checked(f.id)) fields.push_back(&f);
  if (fields.empty()) return false;
  const bool upper = !state.Checked(kMatchCaseId);
  const std::string search = upper ? ToUpper(text) : std::string(text);

  for (CardRef c = store.First(); c != kNoCard; c = store.Next(c)) {
    CardRecord& rec = store.Card(c);
    if (button == kFindSubset && rec.flags != 0) continue;
    rec.flags |= kFlagHidden;
    for (const FindField* f : fields) {
      bool hit = false;
      for (int slot : f->slots) hit = hit || (rec.len[slot] > 0 && MatchField(store.Text(c, slot), upper, search, mode));
      if (hit) {
        rec.flags = static_cast<std::uint16_t>(rec.flags & ~kFlagHidden);
        break;
      }
    }
  }
  return true;
}

namespace {

template <class Keep>
void SelectFlags(CardStore& store, bool reverse, Keep keep) {
  for (CardRef c = store.First(); c != kNoCard; c = store.Next(c)) {
    CardRecord& rec = store.Card(c);
    rec.flags = static_cast<std::uint16_t>(rec.flags & ~kFlagHidden);
    if (rec.flags != 0) continue;
    if (keep(store.Text(c, kFlags)) == reverse) rec.flags |= kFlagHidden;
  }
}

}  // namespace

void SelectFlagsAll(CardStore& store, std::string_view text, bool reverse) {
  SelectFlags(store, reverse, [text](std::string_view flags) {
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
  SelectFlags(store, reverse, [text](std::string_view flags) { return flags.find(text) != std::string_view::npos; });
}

void ShowAllCards(CardStore& store) {
  for (CardRef c = store.First(); c != kNoCard; c = store.Next(c))
    store.Card(c).flags = static_cast<std::uint16_t>(store.Card(c).flags & ~kFlagHidden);
}

}  // namespace vantry
