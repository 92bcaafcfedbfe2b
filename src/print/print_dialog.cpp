/*
 * Builds the PRINT_STYLE dialog template once and drives it through PrintStyleProc, which reads
 * and writes a PrintOptions owned by the caller. OnInit copies the options into the radio buttons,
 * the sheet and paper lists and the start edit, and replaces out-of-range indices with the first
 * entry. Each radio click re-runs EnableLabelControls, so the sheet and start controls are live
 * only for labels and the paper list only for the other styles. OK writes every control back into
 * the options and ends with 1. Cancel ends with 0 and leaves the options untouched.
 */
#include "print/print_dialog.h"

#include <string>

#include "platform/profile.h"

namespace vantry {
namespace {

// The array position is the paper combo's index. OnInit and OK both map index 1 to "A4", 2 to
// "Letter" and 0 to the empty paper string, so reordering this array means changing both mappings.
constexpr const char* kPapers[] = {"As the printer (a PDF: as your locale)", "A4", "Letter"};

DialogTemplate MakeTemplate() {
  DialogTemplate t{"PRINT_STYLE", "Print", "MS Sans Serif", 8, 20, 20, 220, 150, {}};
  auto& c = t.controls;
  c.push_back({-1, ControlKind::kStatic, "Print the cards that are shown as", 8, 6, 200, 10});
  c.push_back({kPrintBinder, ControlKind::kRadioButton, "&Binder pages", 14, 20, 120, 10, kGroupStart});
  c.push_back({kPrintList, ControlKind::kRadioButton, "&Phone list", 14, 32, 120, 10});
  c.push_back({kPrintLabels, ControlKind::kRadioButton, "Address &labels", 14, 44, 120, 10});
  c.push_back({-1, ControlKind::kStatic, "Label sheet", 26, 60, 60, 10});
  c.push_back({kPrintSheet, ControlKind::kComboBox, "", 90, 58, 120, 60, kDropDownList | kVScroll});
  c.push_back({-1, ControlKind::kStatic, "Start at label", 26, 76, 60, 10});
  // The edit counts positions from 1 while label_start counts from 0. OnInit overwrites this "1"
  // with label_start + 1.
  c.push_back({kPrintStart, ControlKind::kEdit, "1", 90, 74, 30, 12});
  c.push_back({-1, ControlKind::kStatic, "Paper", 8, 96, 40, 10});
  c.push_back({kPrintPaper, ControlKind::kComboBox, "", 50, 94, 160, 60, kDropDownList | kVScroll});
  c.push_back({kIdOk, ControlKind::kPushButton, "OK", 110, 126, 46, 14, kDefaultButton});
  c.push_back({kIdCancel, ControlKind::kPushButton, "Cancel", 164, 126, 46, 14});
  return t;
}

}  // namespace

const DialogTemplate& PrintStyleTemplate() {
  // Built on the first call, after which the same object is returned, so the address handed to
  // template registration stays valid.
  static const DialogTemplate t = MakeTemplate();
  return t;
}

void PrintStyleProc::OnInit(Dialog& d) {
  d.SetChecked(kPrintBinder, options_.style == PrintStyle::kBinder);
  d.SetChecked(kPrintList, options_.style == PrintStyle::kPhoneList);
  d.SetChecked(kPrintLabels, options_.style == PrintStyle::kLabels);
  for (const LabelSheet& sheet : LabelSheets()) d.AddString(kPrintSheet, sheet.name);
  const int sheets = static_cast<int>(LabelSheets().size());
  // A stored sheet index outside LabelSheets() selects the first sheet instead: with three sheets,
  // label_sheet 5 or -1 shows sheet 0.
  d.SetCurSel(kPrintSheet, options_.label_sheet >= 0 && options_.label_sheet < sheets ? options_.label_sheet : 0);
  d.SetText(kPrintStart, std::to_string(options_.label_start + 1));
  for (const char* paper : kPapers) d.AddString(kPrintPaper, paper);
  // Any paper string other than "A4" or "Letter", the empty default included, selects entry 0.
  d.SetCurSel(kPrintPaper, options_.paper == "A4" ? 1 : options_.paper == "Letter" ? 2 : 0);
  // Must come after the radio buttons are set, because it reads their checked state.
  EnableLabelControls(d);
}

void PrintStyleProc::EnableLabelControls(Dialog& d) {
  const bool labels = d.IsChecked(kPrintLabels);
  d.EnableControl(kPrintSheet, labels);
  d.EnableControl(kPrintStart, labels);
  d.EnableControl(kPrintPaper, !labels);  // a label sheet has its paper
}

// Radio clicks only change which controls are enabled; the options are written on OK alone, so
// Cancel keeps them as they were.
void PrintStyleProc::OnCommand(Dialog& d, int id, Notify) {
  switch (id) {
    case kPrintBinder:
    case kPrintList:
    case kPrintLabels:
      EnableLabelControls(d);
      break;
    case kIdOk: {
      // Labels takes precedence over phone list, and binder is the result when neither is checked.
      options_.style = d.IsChecked(kPrintLabels) ? PrintStyle::kLabels
                       : d.IsChecked(kPrintList) ? PrintStyle::kPhoneList
                                                 : PrintStyle::kBinder;
      const int sheet = d.GetCurSel(kPrintSheet);
      // A negative selection falls back to sheet 0 before it is used as an index into
      // LabelSheets().
      options_.label_sheet = sheet >= 0 ? sheet : 0;
      // A position beyond the sheet starts a fresh one.
      const long start = ParseDecimal(d.GetText(kPrintStart));
      // Typed values 1 to 1000 become 0-based positions and anything else becomes 0. Start then
      // maps a position past the sheet to 0: on Avery 5160 (30 labels), typing 31 gives 30, which
      // becomes 0.
      options_.label_start = LabelSheets()[static_cast<std::size_t>(options_.label_sheet)].Start(
          start >= 1 && start <= 1000 ? static_cast<int>(start) - 1 : 0);
      const int paper = d.GetCurSel(kPrintPaper);
      // Entry 0 stores "", which means the printer's paper (or the locale's for a PDF).
      options_.paper = paper == 1 ? "A4" : paper == 2 ? "Letter" : "";
      d.End(1);
      break;
    }
    case kIdCancel:
      d.End(0);
      break;
    default:
      break;
  }
}

}  // namespace vantry
