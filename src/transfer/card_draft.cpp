#include "transfer/card_draft.h"

#include <algorithm>
#include <array>
#include <optional>
#include <set>
#include <tuple>

#include "platform/text.h"

namespace vantry {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

namespace {

// The first of the bytes `a` and `b` from `from` on. (A plain loop: the
// standard find_first_of calls memchr once for every byte of the text.)
std::size_t FindEither(std::string_view text, char a, char b, std::size_t from = 0) {
  for (; from < text.size(); ++from)
    if (text[from] == a || text[from] == b) return from;
  return std::string_view::npos;
}

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = FindEither(text, '\r', '\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = TrimBlanks(text.substr(start, end - start));
    if (!line.empty()) out.emplace_back(line);
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return out;
}

// Appends the lines of `text` as Lines() gives them, as views into it; true
// when there was at least one.
bool AppendLines(std::string_view text, std::vector<std::string_view>& out) {
  const std::size_t before = out.size();
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = FindEither(text, '\r', '\n', start);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = TrimBlanks(text.substr(start, end - start));
    if (!line.empty()) out.push_back(line);
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return out.size() > before;
}

// `out` made the non-empty parts from `first` on, joined as Joined() does.
void JoinInto(std::string& out, const std::vector<std::string_view>& parts, std::size_t first,
              std::string_view separator) {
  out.clear();
  for (std::size_t i = first; i < parts.size(); ++i) {
    if (parts[i].empty()) continue;
    if (!out.empty()) out += separator;
    out += parts[i];
  }
}

std::string Joined(const std::vector<std::string>& parts, std::string_view separator) {
  std::string out;
  for (const std::string& p : parts) {
    if (p.empty()) continue;
    if (!out.empty()) out += separator;
    out += p;
  }
  return out;
}

// A post-office box given as a bare number reads as one on the envelope.
std::string PoBoxLine(std::string_view box) {
  box = TrimBlanks(box);
  if (box.empty()) return {};
  const bool number = std::all_of(box.begin(), box.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; });
  return number ? "PO Box " + std::string(box) : std::string(box);
}

}  // namespace

bool AddressParts::Empty() const {
  return po_box.empty() && extended.empty() && street.empty() && city.empty() && region.empty() &&
         postal_code.empty() && country.empty();
}

void CardDraft::Clear() {
  slots.Clear();
  note_lines.clear();
  full_name.clear();
  other_name_parts.clear();
  organisation.clear();
  department.clear();
  emails.clear();
  mode = -1;
  drop_department_of_named_organisation = false;
  note_bytes_ = 0;
  lines_beyond_note_ = 0;
  email_set_.clear();
}

void CardDraft::Put(int slot, std::string_view text, std::string_view label) {
  if (text.empty()) return;
  std::string& s = slots[slot];
  if (s.empty()) s = text;
  else if (s != text) NoteLine(label, text);
}

void CardDraft::NoteLine(std::string_view label, std::string_view text) {
  if (text.empty()) return;
  // Lines beyond what a note can hold are not gathered: the note is cut
  // (and the cut reported) anyway, and a row of millions of cells would
  // otherwise hold them all at once.
  if (note_bytes_ > 2 * CardStore::kMaxText) {
    ++lines_beyond_note_;
    return;
  }
  std::string line(label);
  line += ": ";
  // A note line is one line: breaks inside the value become ", ". Most
  // values have none, and are only trimmed.
  if (FindEither(text, '\r', '\n') == std::string_view::npos) {
    const std::string_view trimmed = TrimBlanks(text);
    line += trimmed.empty() ? text : trimmed;
  } else {
    const std::vector<std::string> parts = Lines(text);
    line += parts.empty() ? std::string(text) : Joined(parts, ", ");
  }
  note_bytes_ += line.size() + 2;
  note_lines.push_back(std::move(line));
}

void CardDraft::AppendNote(std::string_view text) {
  if (text.empty()) return;
  std::string& note = slots[kNote];
  if (!note.empty()) note += "\r\n";
  // Every line break (CR LF, CR or LF) becomes CR LF; the text between goes
  // in whole, and most notes have no break at all.
  std::size_t done = 0;
  for (std::size_t i = FindEither(text, '\r', '\n'); i < text.size(); i = FindEither(text, '\r', '\n', done)) {
    note.append(text.substr(done, i - done)).append("\r\n");
    done = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? i + 2 : i + 1;
  }
  note.append(text.substr(done));
}

void CardDraft::AddEmail(std::string_view address) {
  address = TrimBlanks(address);
  if (address.empty()) return;
  // A contact has few addresses: looked for among them, and in a set only
  // when it has many.
  if (emails.size() < 16) {
    if (std::find(emails.begin(), emails.end(), address) != emails.end()) return;
  } else {
    if (email_set_.empty()) email_set_.insert(emails.begin(), emails.end());
    if (!email_set_.emplace(address).second) return;
  }
  emails.emplace_back(address);
  Put(kEmail, address, "E-mail");
}

void CardDraft::PutAddress(AddressKind kind, const AddressParts& a) {
  if (a.Empty()) return;
  const bool work = kind == AddressKind::kWork;
  const int line1 = work ? kWorkAdr1 : kAddress1, line2 = work ? kWorkAdr2 : kAddress2;
  const int line3 = work ? kWorkCity : kCity, line4 = work ? kWorkState : kState, zip = work ? kWorkZip : kZip;
  const bool taken = slots.count(line1) || slots.count(line2) || slots.count(line3) || slots.count(line4) ||
                     slots.count(zip);
  if (taken || (kind == AddressKind::kOther && (slots.count(kAddress1) || slots.count(kCity)))) {
    const std::vector<std::string> all = {a.po_box.empty() ? "" : PoBoxLine(a.po_box), a.extended, a.street,
                                          a.city, a.region, a.postal_code, a.country};
    std::vector<std::string> flat;
    for (const std::string& part : all) flat.push_back(Joined(Lines(part), ", "));
    NoteLine(work ? "Work address" : kind == AddressKind::kOther ? "Other address" : "Address", Joined(flat, ", "));
    return;
  }
  // The street's lines, then the extended address and the post-office box.
  // (a first line left empty stays so: "\nApt 2" is a second line alone)
  const auto first_blank = [](std::string_view text) {
    return !text.empty() && (text.front() == '\n' || text.front() == '\r');
  };
  std::vector<std::string_view>& lines = line_views_;  // (views into `a`, room kept from draft to draft)
  lines.clear();
  if (AppendLines(a.street, lines) && first_blank(a.street)) lines.insert(lines.begin(), std::string_view());
  AppendLines(a.extended, lines);
  const std::string box = PoBoxLine(a.po_box);
  if (!box.empty()) lines.push_back(box);
  slots[line1] = lines.empty() ? std::string_view() : lines[0];
  JoinInto(slots[line2], lines, 1, ", ");
  if (mode == 0) {  // four free lines: the town's lines, the region after them
    lines.clear();
    if (AppendLines(a.city, lines) && first_blank(a.city)) lines.insert(lines.begin(), std::string_view());
    if (!a.region.empty()) lines.push_back(a.region);
    slots[line3] = lines.empty() ? std::string_view() : lines[0];
    JoinInto(slots[line4], lines, 1, ", ");
  } else {
    lines.clear();
    AppendLines(a.city, lines);
    JoinInto(slots[line3], lines, 0, ", ");
    slots[line4] = a.region;
  }
  slots[zip] = a.postal_code;
  NoteLine(work ? "Work country" : "Country", a.country);
}

void InsertNewCards(Book& book, const std::vector<CardRef>& made, const std::function<void(CardRef)>& added) {
  WaitCursor wait(book.host);
  book.store.InsertPlainAll(made);
  if (added)
    for (CardRef card : made) added(card);
}

std::pair<std::string, std::string> SplitFullName(std::string_view name) {
  name = TrimBlanks(name);
  if (const std::size_t comma = name.find(','); comma != std::string_view::npos)
    return {std::string(TrimBlanks(name.substr(0, comma))), std::string(TrimBlanks(name.substr(comma + 1)))};
  std::size_t space = name.find_last_of(' ');
  if (space == std::string_view::npos) return {std::string(name), ""};
  // "Jane Doe Jr.": the family name is the word before a suffix (which the
  // full name's note line keeps).
  static constexpr std::string_view kSuffixes[] = {"Jr.", "Jr", "Sr.", "Sr", "II", "III", "IV", "PhD", "Ph.D.", "MD", "M.D."};
  const std::string_view tail = name.substr(space + 1);
  if (std::find(std::begin(kSuffixes), std::end(kSuffixes), tail) != std::end(kSuffixes)) {
    const std::string_view rest = TrimBlanks(name.substr(0, space));
    const std::size_t before = rest.find_last_of(' ');
    if (before != std::string_view::npos)
      return {std::string(rest.substr(before + 1)), std::string(TrimBlanks(rest.substr(0, before)))};
  }
  return {std::string(tail), std::string(TrimBlanks(name.substr(0, space)))};
}

namespace {

std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(FindEither(text, ' ', ',', start), text.size());
    if (end > start) out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Calls `each(word)` for the words of `text` (split at blanks and commas)
// until it answers false; false then.
template <class Each>
bool EachWord(std::string_view text, Each each) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = std::min(FindEither(text, ' ', ',', start), text.size());
    if (end > start && !each(text.substr(start, end - start))) return false;
    start = end + 1;
  }
  return true;
}

// Whether every word of `name` stands among the words of `parts`.
bool WordsCovered(std::string_view name, std::initializer_list<std::string_view> parts) {
  // Names have few words: looked for in a small array, in a set only when
  // there are more.
  std::array<std::string_view, 16> few;
  std::size_t count = 0;
  for (const std::string_view part : parts)
    EachWord(part, [&](std::string_view w) {
      if (count < few.size()) few[count] = w;
      ++count;
      return true;
    });
  if (count <= few.size())
    return EachWord(name, [&](std::string_view w) { return std::find(few.begin(), few.begin() + count, w) != few.begin() + count; });
  std::set<std::string_view> known;
  for (const std::string_view part : parts)
    for (const std::string_view w : Words(part)) known.insert(w);
  for (const std::string_view w : Words(name))
    if (!known.count(w)) return false;
  return true;
}

// Whether `organisation` begins with the whole words of `name` ("Acme" of
// "Acme Hardware", not "Ann" of "Annex Ltd").
bool BeginsOrganisation(std::string_view organisation, std::string_view name) {
  if (name.empty() || !StartsWithIgnoringCase(organisation, name)) return false;
  if (organisation.size() == name.size()) return true;
  const std::string folded = FoldCase(organisation), prefix = FoldCase(name);
  const char next = folded.size() > prefix.size() ? folded[prefix.size()] : ' ';
  return !((next >= 'a' && next <= 'z') || (next >= '0' && next <= '9') || static_cast<unsigned char>(next) >= 0x80);
}

}  // namespace

CommitResult CommitDraft(Book& book, CardDraft& d, bool merge, std::vector<CardRef>* later) {
  CommitResult result;
  std::string& last = d.slots[kLastName];
  std::string& first = d.slots[kFirstName];
  if (first == " ") first.clear();
  // A full name that only begins the organisation's is a company's card.
  const bool company = !d.organisation.empty() && (d.full_name.empty() || BeginsOrganisation(d.organisation, d.full_name));
  // The full name's parts, when a name field is left to fill from it.
  std::string family, given;
  if (last.empty() || first.empty()) {
    std::tie(family, given) = SplitFullName(d.full_name);
    if (family.empty()) std::swap(family, given);  // ", Jane": a name all the same
  }
  if (!last.empty()) {
    result.source = NameSource::kName;
    // "Jane Doe" given whole beside a Last_Name of "Doe": Jane is the first name.
    if (first.empty() && family == last) first = given;
  } else if (!first.empty()) {
    // Only a first name: the full name gives the rest ("Jane" of "Jane Doe"),
    // else the first name is the name.
    if (!family.empty() && !given.empty() && WordsCovered(first, {given})) {
      last = family;
      first = given;
    } else {
      last = first;
      first.clear();
    }
    result.source = NameSource::kName;
  } else if (!family.empty() && !company) {
    last = family;
    first = given;
    result.source = NameSource::kName;
  } else if (!d.organisation.empty()) {
    last = d.organisation;
    d.organisation.clear();
    if (d.drop_department_of_named_organisation) d.department.clear();
    result.source = NameSource::kOrganisation;
  } else if (!d.emails.empty()) {
    last = d.emails.front();
    result.source = NameSource::kEmail;
  } else {
    return result;
  }
  // A full name that says more than the card's name parts stays in the note
  // (at once when it is the first name and the last, as most are).
  const auto first_and_last = [&](std::string_view full) {
    return full.size() == first.size() + 1 + last.size() && full.starts_with(first) && full[first.size()] == ' ' &&
           full.ends_with(last);
  };
  if (!d.full_name.empty() && !first_and_last(d.full_name) &&
      !WordsCovered(d.full_name, {last, first, d.other_name_parts}))
    d.NoteLine("Full name", d.full_name);
  // (kept even when it is the card's name: the export writes the line back as ORG)
  if (!d.organisation.empty()) {
    d.note_lines.push_back(std::string(kOrganizationLabel) + ": " + d.organisation);
    d.organisation.clear();
  }
  d.NoteLine(kDepartmentLabel, d.department);
  if (!d.note_lines.empty()) {
    std::string& note = d.slots[kNote];
    for (const std::string& l : d.note_lines) {
      if (!note.empty()) note += "\r\n";
      note += l;
    }
  }
  CardStore& store = book.store;
  const CardRef c = store.NewCard();
  result.out_of_memory = true;
  if (c == kNoCard) return result;
  bool stored_all = true;
  d.slots.ForEach([&](int slot, const std::string& value) {
    stored_all = stored_all && (value.empty() || store.SetText(c, slot, value));
  });
  if (!stored_all) return result;
  if (store.Card(c).len[kFirstName] <= 0 && !store.SetText(c, kFirstName, " ")) return result;
  store.Card(c).mode = static_cast<std::int16_t>(d.mode == 0 ? 0 : 1);
  if (store.Card(c).len[kCardKey] <= 0 && !MakeCardKey(store, c, book.settings.card_key_counter)) return result;
  result.out_of_memory = false;
  if (merge) result.merged = store.InsertMerging(c);
  else if (later) later->push_back(c);
  else store.InsertPlain(c);
  result.stored = true;
  result.card = c;
  return result;
}

NoteProperties TakeNoteProperties(std::string& note) {
  NoteProperties found;
  // The lines taken out, as their places in the note: most notes have none,
  // and stay as they are without a copy.
  bool taken = false;
  auto each_line = [&note](auto visit) {
    std::size_t start = 0;
    while (start <= note.size()) {
      std::size_t end = note.find("\r\n", start);
      if (end == std::string::npos) end = note.size();
      visit(std::string_view(note).substr(start, end - start));
      start = end + 2;
    }
  };
  auto value = [](std::string_view line, std::string_view label) -> std::optional<std::string_view> {
    if (line.size() > label.size() + 2 && line.substr(0, label.size()) == label && line.substr(label.size(), 2) == ": ")
      return line.substr(label.size() + 2);
    return std::nullopt;
  };
  // Whether `line` is one to take out, given what was taken before it.
  auto take = [&](std::string_view line, NoteProperties& so_far) {
    if (auto org = value(line, kOrganizationLabel); org && so_far.organisation.empty()) {
      so_far.organisation = *org;
    } else if (auto dept = value(line, kDepartmentLabel); dept && so_far.department.empty()) {
      so_far.department = *dept;
    } else if (auto cats = value(line, kCategoriesLabel); cats && so_far.categories.empty()) {
      std::string_view rest = *cats;
      while (!rest.empty()) {
        const std::size_t comma = rest.find(", ");
        if (comma != 0) so_far.categories.emplace_back(rest.substr(0, comma));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 2);
      }
    } else {
      return false;
    }
    return true;
  };
  each_line([&](std::string_view line) { taken = take(line, found) || taken; });
  if (!taken) return found;
  // A department belongs to an organisation; without one it stays a line.
  std::string kept;
  kept.reserve(note.size());
  bool first = true;
  NoteProperties again;  // (the same lines taken again, to know which to keep)
  each_line([&](std::string_view line) {
    if (take(line, again)) return;
    if (!first) kept += "\r\n";
    kept += line;
    first = false;
  });
  if (found.organisation.empty() && !found.department.empty()) {
    if (!first) kept += "\r\n";
    kept.append(kDepartmentLabel).append(": ").append(found.department);
    found.department.clear();
  }
  note = std::move(kept);
  return found;
}

}  // namespace vantry
