/*
 * Works out what goes on printed pages without drawing anything: style names for saved settings,
 * paper by locale territory, the fixed table of label sheets, label positions and page counts, and
 * the text of labels and phone-list rows. LabelLines and PhoneListRows read card fields through
 * CardStore and pass each one through Trimmed so it fits on one line. PhoneListRows groups rows
 * under the A–Z letter that Initial derives through BaseLetter. It takes its cards from
 * VisibleCards, which keeps the order of store.List().
 */
#include "print/print_layout.h"

#include <algorithm>

#include "platform/text.h"

namespace vantry {

// On an unknown name `style` is left untouched, so a caller can preset a default and still use it
// when false comes back.
bool PrintStyleByName(std::string_view name, PrintStyle& style) {
  if (name == "binder") style = PrintStyle::kBinder;
  else if (name == "list") style = PrintStyle::kPhoneList;
  else if (name == "labels") style = PrintStyle::kLabels;
  else return false;
  return true;
}

std::string_view PrintStyleName(PrintStyle style) {
  switch (style) {
    case PrintStyle::kBinder: return "binder";
    case PrintStyle::kPhoneList: return "list";
    // kLabels breaks out of the switch so that the final return also covers any value outside the
    // enumerators.
    case PrintStyle::kLabels: break;
  }
  return "labels";
}

PaperSize PaperForLocale(std::string_view locale) {
  // The territory follows the first '_' ("en_US.UTF-8", "es_MX").
  const std::size_t underscore = locale.find('_');
  // A locale without '_', such as "C" or "POSIX", gets A4.
  if (underscore == std::string_view::npos) return kA4;
  // substr takes at most two characters, so "en_US.UTF-8" yields "US" and "fr_CA" yields "CA".
  const std::string_view territory = locale.substr(underscore + 1, 2);
  for (const char* letter : {"US", "CA", "MX", "PH", "CL", "CO", "VE"})
    if (territory == letter) return kLetter;
  return kA4;
}

const std::vector<LabelSheet>& LabelSheets() {
  // Each entry follows LabelSheet's field order: name, paper, columns, rows, left and top margins,
  // label width and height, pitches, and text inset, all in millimetres. On Avery 5160, the pitch
  // of 69.85 minus the width of 66.675 leaves the 3.175 mm (1/8") gap between columns.
  static const std::vector<LabelSheet> sheets = {
      // 2 5/8" x 1" labels, 3/16" side and 1/2" top margins, 1/8" between columns.
      {"Avery 5160 (Letter, 3 x 10)", kLetter, 3, 10, 4.7625, 12.7, 66.675, 25.4, 69.85, 25.4, 2.5},
      {"Avery L7160 (A4, 3 x 7)", kA4, 3, 7, 7.21, 15.15, 63.5, 38.1, 66.04, 38.1, 2.5},
      // Edge to edge: the text keeps clear of what a printer cannot reach.
      {"3 x 8 (A4, 70 x 37 mm)", kA4, 3, 8, 0.0, 0.5, 70.0, 37.0, 70.0, 37.0, 6.0},
  };
  return sheets;
}

Rect LabelRect(const LabelSheet& sheet, int index) {
  // Positions fill row by row. On Avery 5160, index 4 is column 1, row 1, so x = 4.7625 + 69.85 =
  // 74.6125 and y = 12.7 + 25.4 = 38.1.
  const int column = index % sheet.columns, row = index / sheet.columns;
  return {sheet.left_mm + column * sheet.pitch_x_mm, sheet.top_mm + row * sheet.pitch_y_mm, sheet.width_mm,
          sheet.height_mm};
}

int LabelPages(const LabelSheet& sheet, int labels, int start) {
  if (labels <= 0) return 0;
  const int per = sheet.PerSheet();
  // Positions skipped before `start` count as used, and the total is rounded up to whole sheets.
  // On a 30-label sheet, start 25 with 10 labels gives (25 + 10 + 29) / 30 = 2 pages.
  return (sheet.Start(start) + labels + per - 1) / per;
}

std::vector<CardRef> VisibleCards(const CardStore& store) {
  std::vector<CardRef> cards;
  // The order of store.List() is kept; IsVisible decides each card alone.
  for (CardRef c : store.List())
    if (IsVisible(store.Card(c))) cards.push_back(c);
  return cards;
}

namespace {

// A field on one printed line: blanks at either end gone, line breaks
// inside it written as ", ".
std::string Trimmed(std::string_view s) {
  // A field of only blanks and line breaks becomes empty, which callers treat as an absent field.
  const std::size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  s = s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\r' && s[i] != '\n') {
      out += s[i];
      continue;
    }
    while (i + 1 < s.size() && (s[i + 1] == '\r' || s[i + 1] == '\n' || s[i + 1] == ' ')) ++i;
    out += ", ";
  }
  return out;
}

// The letter a name files under: the base letter of its first letter or
// digit ("O" for "Öberg", "S" for "ßtraße"), or that character upper-cased
// in a script without base letters in A-Z.
std::string Initial(std::string_view name) {
  // Steps one whole character at a time so that multi-byte letters reach IsLetterOrDigit and
  // BaseLetter intact. Leading punctuation and spaces are skipped.
  for (std::size_t i = 0; i < name.size(); i += CharLength(name, i)) {
    const std::string_view ch = name.substr(i, CharLength(name, i));
    if (!IsLetterOrDigit(ch)) continue;
    const char letter = BaseLetter(ch);
    // A character with no A–Z base letter is upper-cased as it stands. A name with no letter or
    // digit at all gets the empty initial.
    return letter ? std::string(1, letter) : ToUpper(ch);
  }
  return {};
}

}  // namespace

std::vector<std::string> LabelLines(const CardStore& store, CardRef card, bool work) {
  // Every field is trimmed before it is tested, so a field of only blanks counts as empty.
  auto text = [&](int slot) { return Trimmed(store.Text(card, slot)); };
  static constexpr int kHome[] = {kAddress1, kAddress2, kCity, kState, kZip};
  static constexpr int kWork[] = {kWorkAdr1, kWorkAdr2, kWorkCity, kWorkState, kWorkZip};
  auto empty = [&](bool w) {
    for (const int slot : w ? kWork : kHome)
      if (!text(slot).empty()) return false;
    return true;
  };
  // The other address is used even when it is empty too; a card with neither address yields only
  // the name line.
  if (empty(work)) work = !work;  // the address the card has
  std::vector<std::string> lines;
  const std::string first = text(kFirstName), last = text(kLastName);
  // With no first name the last name stands alone. With no last name the line is the first name
  // followed by a space.
  lines.push_back(first.empty() ? last : first + " " + last);
  const int line1 = work ? kWorkAdr1 : kAddress1, line2 = work ? kWorkAdr2 : kAddress2;
  const int line3 = work ? kWorkCity : kCity, line4 = work ? kWorkState : kState, zip = work ? kWorkZip : kZip;
  for (const int slot : {line1, line2})
    if (!text(slot).empty()) lines.push_back(text(slot));
  // Mode 0 puts city, state and zip on separate lines. Any other mode joins them, with separators
  // only between non-empty parts: "Springfield", "IL", "62704" gives "Springfield, IL  62704", and
  // a state alone gives "IL".
  if (store.Card(card).mode != 0) {
    std::string city = text(line3);
    if (!text(line4).empty()) city += (city.empty() ? "" : ", ") + text(line4);
    if (!text(zip).empty()) city += (city.empty() ? "" : "  ") + text(zip);
    if (!city.empty()) lines.push_back(city);
  } else {
    for (const int slot : {line3, line4, zip})
      if (!text(slot).empty()) lines.push_back(text(slot));
  }
  return lines;
}

std::vector<PhoneRow> PhoneListRows(const CardStore& store) {
  std::vector<PhoneRow> rows;
  std::string initial;  // of the last heading
  for (const CardRef c : VisibleCards(store)) {
    PhoneRow row;
    row.card = c;
    const std::string last = Trimmed(store.Text(c, kLastName)), first = Trimmed(store.Text(c, kFirstName));
    // "Last, First" when both are present, otherwise whichever one exists (possibly empty).
    row.name = last.empty() ? first : first.empty() ? last : last + ", " + first;
    const std::string letter = Initial(row.name);
    // The first row always gets a heading, as does each row whose initial differs from the last
    // heading. Each letter therefore gets a single heading only because VisibleCards keeps list
    // order. An empty initial forms a group of its own.
    if (rows.empty() || letter != initial) {
      initial = letter;
      row.heading = letter;
    }
    // The phones appear in this fixed order, with three spaces between entries, and empty numbers
    // are skipped.
    const struct { const char* tag; int slot; } phones[] = {
        {"H", kHomePhone}, {"W", kWorkPhone}, {"C", kCellPhone}, {"F", kFax}};
    for (const auto& p : phones) {
      const std::string number = Trimmed(store.Text(c, p.slot));
      if (number.empty()) continue;
      if (!row.phones.empty()) row.phones += "   ";
      row.phones += std::string(p.tag) + " " + number;
    }
    row.email = Trimmed(store.Text(c, kEmail));
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace vantry
