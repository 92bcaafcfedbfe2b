// What goes where on printed pages: page sizes, label sheets, the phone
// list's rows and the address lines of a label. Arithmetic only, in
// millimetres; the painting lives in the Qt layer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "store/card_store.h"

namespace vantry {

enum class PrintStyle { kBinder, kPhoneList, kLabels };

// "binder", "list", "labels" and back; nothing for another word.
bool PrintStyleByName(std::string_view name, PrintStyle& style);
std::string_view PrintStyleName(PrintStyle style);

struct PaperSize {
  std::string_view name;  // "A4", "Letter"
  double width_mm, height_mm;
};
inline constexpr PaperSize kA4{"A4", 210.0, 297.0};
inline constexpr PaperSize kLetter{"Letter", 215.9, 279.4};
// The paper of a locale ("en_US", "fr_CA.UTF-8" ...): Letter where it is the
// custom (the United States, Canada, Mexico, the Philippines, Chile,
// Colombia, Venezuela), A4 elsewhere.
PaperSize PaperForLocale(std::string_view locale);

struct Rect {
  double x, y, width, height;  // millimetres from the page's top left corner
};

// A sheet of labels: where the labels sit on the page.
struct LabelSheet {
  std::string_view name;
  PaperSize paper;
  int columns, rows;
  double left_mm, top_mm;        // the first label's corner
  double width_mm, height_mm;    // one label
  double pitch_x_mm, pitch_y_mm; // from one label to the next
  double inset_mm;               // from a label's left edge to its text: more where the sheet has no margin
  int PerSheet() const { return columns * rows; }
  // The first position to use: `start` when the sheet has it, else the first.
  int Start(int start) const { return start >= 0 && start < PerSheet() ? start : 0; }
};
// Avery 5160 (Letter, 3 × 10), Avery L7160 (A4, 3 × 7), 3 × 8 (A4, 70 × 37 mm).
const std::vector<LabelSheet>& LabelSheets();
// The label at `index` (0 at the top left, row by row) of a sheet.
Rect LabelRect(const LabelSheet& sheet, int index);
// The pages `labels` labels need when the first goes to position `start`
// (0-based) of the first sheet.
int LabelPages(const LabelSheet& sheet, int labels, int start);

// The lines of a card's postal label: the name ("First Last"), then the
// street lines and the city line of the home address, or of the work
// address with `work` (the other one when the chosen one is empty). A USA
// card's city line is "City, State Zip"; an International card keeps its
// four free lines and puts the postal code on a line of its own. Empty
// lines are left out, line breaks inside a field become ", "; a card with
// no address gives its name alone.
std::vector<std::string> LabelLines(const CardStore& store, CardRef card, bool work);

// One row of the phone list.
struct PhoneRow {
  CardRef card;
  std::string heading;  // the base letter of a new initial ("O" for Öberg), or empty
  std::string name;     // as the name panel lists it
  std::string phones;   // "H 555-0101   W 555-0102   C ...   F ..."
  std::string email;
};
// The visible cards in list order, with a heading at each new initial
// (initials that differ only in case or accent share one).
std::vector<PhoneRow> PhoneListRows(const CardStore& store);

// The visible cards in list order.
std::vector<CardRef> VisibleCards(const CardStore& store);

// What the print dialog chose; kept in vantry.ini between runs.
struct PrintOptions {
  PrintStyle style = PrintStyle::kBinder;
  int label_sheet = 0;  // index into LabelSheets()
  int label_start = 0;  // the first label's position on the first sheet, 0-based
  std::string paper;    // "" (the printer's, or the locale's for a PDF), "A4" or "Letter"
};

}  // namespace vantry
