/*
 * Builds and drives the CSV preview dialog. A template made once lays out a summary, a header
 * check box, the column list, the field combo box, the first cards and two buttons. OnInit fills
 * the combo with every target of CsvTargets in its order, so a combo index is an index into
 * CsvTargets. Each change the user makes (a column's field, the header box) rewrites options_ and
 * calls Refresh, which runs the preview callback with the whole mapping and redraws both lists;
 * ShowField then sets the combo to the chosen column's field. Import stores the mapping now shown
 * in options_.saved, one target name per column, and ends with 1.
 */
#include "transfer/csv_dialog.h"

#include <string>

#include "platform/text.h"

namespace vantry {
namespace {

DialogTemplate MakeTemplate() {
  DialogTemplate t{"CSV_PREVIEW", "Import CSV", "MS Sans Serif", 8, 20, 20, 400, 250, {}};
  auto& c = t.controls;
  c.push_back({kCsvSummary, ControlKind::kStatic, "", 8, 6, 384, 28});
  c.push_back({kCsvHeader, ControlKind::kCheckBox, "The first row names the &columns", 8, 36, 200, 10});
  c.push_back({-1, ControlKind::kStatic, "Columns of the file, and the field each fills", 8, 50, 230, 10});
  c.push_back({kCsvColumns, ControlKind::kListBox, "", 8, 62, 230, 110, kNotify | kVScroll});
  c.push_back({-1, ControlKind::kStatic, "Field of the chosen column", 246, 50, 146, 10});
  c.push_back({kCsvField, ControlKind::kComboBox, "", 246, 62, 146, 120, kDropDownList | kVScroll});
  c.push_back({-1, ControlKind::kStatic, "The first cards", 8, 176, 230, 10});
  c.push_back({kCsvCards, ControlKind::kListBox, "", 8, 188, 384, 36, kVScroll});
  c.push_back({kIdOk, ControlKind::kPushButton, "&Import", 290, 230, 48, 14, kDefaultButton});
  c.push_back({kIdCancel, ControlKind::kPushButton, "Cancel", 344, 230, 48, 14});
  return t;
}

std::string Plural(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

const DialogTemplate& CsvPreviewTemplate() {
  // A function-local static: built on the first call, and the returned reference stays valid for
  // the rest of the program.
  static const DialogTemplate t = MakeTemplate();
  return t;
}

void CsvPreviewProc::OnInit(Dialog& d) {
  // The combo takes CsvTargets in order, so its index i is CsvTargets()[i]; ShowField and
  // OnCommand both rely on this.
  for (const auto& [field, place] : CsvTargets())
    d.AddString(kCsvField, CsvTargetCaption(CsvColumn{{}, field, place, {}}));
  // Refresh must come first: the column list is empty until it fills it, and only then can a row
  // be selected.
  Refresh(d);
  d.SetCurSel(kCsvColumns, 0);
  ShowField(d);
}

// Reads the file again with the mapping as it stands and shows the outcome.
void CsvPreviewProc::Refresh(Dialog& d) {
  // Kept because ResetContent below clears the list's selection; it is restored at the end.
  const int chosen = d.GetCurSel(kCsvColumns);
  // A copy, so the preview row limit affects only this read and the caller's options keep their
  // own value.
  CsvOptions options = options_;
  options.preview_rows = kPreviewRows;
  result_ = preview_(options);
  // (what was seen is shown; the options keep the header unsaid until the
  // user says it, so that the import looks for it as the preview did)
  d.SetChecked(kCsvHeader, result_.header);
  std::string summary;
  // An error with no rows read replaces the summary; an error after some rows (such as running out
  // of memory) still shows the counts.
  if (!result_.error.empty() && result_.rows == 0) {
    summary = result_.error;
  } else {
    // For example 12 rows of which 11 give cards read "12 rows make 11 cards".
    summary = Plural(result_.rows, "row", "rows") + " make " + Plural(static_cast<std::size_t>(result_.cards), "card", "cards");
    if (!result_.skipped_lines.empty())
      summary += "; " + Plural(result_.skipped_lines.size(), "row has", "rows have") +
                 " no name, organisation or e-mail address and makes no card";
    summary += ".\n";
    if (result_.named_from_other)
      summary += Plural(static_cast<std::size_t>(result_.named_from_other), "card is", "cards are") +
                 " named by an organisation or e-mail address. ";
    summary += Plural(result_.note_values, "value goes", "values go") + " into notes as labelled lines.\n";
    summary += std::string("Read as ") + (result_.utf8 ? "UTF-8" : "Windows-1252") + ", columns split at " +
               (result_.delimiter == '\t' ? std::string("tabs") : "\"" + std::string(1, result_.delimiter) + "\"") + ".";
  }
  d.SetText(kCsvSummary, summary);
  d.ResetContent(kCsvColumns);
  // Row i of the list stands for result_.columns[i]; ShowField and the kCsvField command index the
  // columns by the list's selection.
  for (std::size_t i = 0; i < result_.columns.size(); ++i) {
    const CsvColumn& c = result_.columns[i];
    d.AddString(kCsvColumns, std::string(CutChars(c.name, 40)) + "  \u2192  " + CsvTargetCaption(c));
  }
  d.ResetContent(kCsvCards);
  for (const auto& card : result_.preview) {
    std::string line;
    for (const auto& [label, text] : card) {
      if (!line.empty()) line += " \u00B7 ";
      std::string flat(CutChars(text, 40));
      // Line breaks become blanks so that each card stays one line of the list box.
      for (char& ch : flat)
        if (ch == '\r' || ch == '\n') ch = ' ';
      line += flat;
    }
    d.AddString(kCsvCards, line);
  }
  if (chosen >= 0) d.SetCurSel(kCsvColumns, chosen);
}

void CsvPreviewProc::ShowField(Dialog& d) {
  const int column = d.GetCurSel(kCsvColumns);
  d.EnableControl(kCsvField, column >= 0);
  // Nothing chosen, or a selection past the columns: the combo keeps whatever it shows.
  if (column < 0 || static_cast<std::size_t>(column) >= result_.columns.size()) return;
  const CsvColumn& c = result_.columns[static_cast<std::size_t>(column)];
  const std::string name = CsvTargetName(c);
  const auto& targets = CsvTargets();
  // Compared by name, not by field and place: CsvTargetName shows an address part with no place as
  // Home and a phone of kByType as the plain Phone entry, which the placeless pairs of CsvTargets
  // would not match.
  for (std::size_t i = 0; i < targets.size(); ++i)
    if (CsvTargetName(CsvColumn{{}, targets[i].first, targets[i].second, {}}) == name)
      d.SetCurSel(kCsvField, static_cast<int>(i));
}

void CsvPreviewProc::OnCommand(Dialog& d, int id, Notify code) {
  switch (id) {
    case kCsvColumns:
      if (code == Notify::kSelChange) ShowField(d);
      break;
    case kCsvField: {
      const int column = d.GetCurSel(kCsvColumns);
      const int target = d.GetCurSel(kCsvField);
      if (code != Notify::kSelChange || column < 0 || target < 0) break;
      // Every column's current target is written out first, so that Refresh (whose read applies
      // `saved` when its size matches the columns) keeps all other columns as they are and only
      // the chosen one changes.
      options_.saved.clear();
      for (const CsvColumn& c : result_.columns) options_.saved.push_back(CsvTargetName(c));
      // The list may be longer than the columns just read; such a selection changes nothing.
      if (static_cast<std::size_t>(column) >= options_.saved.size()) break;
      const auto& [field, place] = CsvTargets()[static_cast<std::size_t>(target)];
      options_.saved[static_cast<std::size_t>(column)] = CsvTargetName(CsvColumn{{}, field, place, {}});
      Refresh(d);
      break;
    }
    case kCsvHeader:
      // Switching the header changes which record names the columns and how many there are, so a
      // saved mapping would fit the wrong ones.
      options_.header = d.IsChecked(kCsvHeader);
      options_.saved.clear();  // other columns, other names
      Refresh(d);
      // The columns may all differ now, so the first is selected and its field shown.
      d.SetCurSel(kCsvColumns, 0);
      ShowField(d);
      break;
    case kIdOk:
      options_.saved.clear();
      // Written even when the user changed nothing, so the caller always gets one name per column
      // and can store the mapping as it was shown.
      for (const CsvColumn& c : result_.columns) options_.saved.push_back(CsvTargetName(c));
      d.End(1);
      break;
    case kIdCancel:
      d.End(0);
      break;
    default:
      break;
  }
}

}  // namespace vantry
