/*
 * Builds the templates for the import and export setup dialogs, the two starting dialogs and the
 * merge dialog, and handles the setup dialog, where field labels are moved between a pool list and
 * a list of file columns. MappingDialogProc edits the caller's ColumnConfig in place. In
 * config_.pool, kNoLabel marks a field already placed in a column; in config_.columns, it marks a
 * skipped column. pick_ records which list holds the current choice and which row or column, and
 * it outlives the dialog. Changed rows are rewritten one at a time by delete and insert, so the
 * rest of each list stays as it is. OK stores the delimiter and encoding, rebuilds the slot map
 * and ends the dialog with 1.
 */
#include "transfer/mapping_dialogs.h"

#include <algorithm>

#include "model/book_settings.h"
#include "platform/format.h"
#include "platform/text.h"

namespace vantry {
namespace {

// The field list shows 20 rows, which FieldOfListRow maps onto field rows 0-12 and 18-24.
constexpr int kFieldListRows = 20;

// One builder serves import and export. The flag picks the resource name, the caption, the help
// texts and the positions of a few controls. The help strings are function statics, so they are
// built on the first call only.
DialogTemplate MakeConfig(bool import) {
  DialogTemplate t{import ? "IMPORT_CFG1" : "EXPORT_CFG1", import ? "Import Configuration" : "Export Configuration",
                   "MS Sans Serif", 8, 10, 10, 305, 226, {}};
  auto& c = t.controls;
  static const std::string import_help =
      "Click in the Lorbin list box to pick a field.  Then click where this field can be found in your Import File.  "
      "You can shuffle the fields in the Import File list box by clicking on a field name, and then selecting any "
      "entry that says <Skip>.   ";
  static const std::string export_help =
      "Click in the Lorbin list box to pick a field.  Then click where this field can be found in your Export File.  "
      "You can shuffle the fields in the Export File list box by clicking on a field name, and then selecting any "
      "entry that says <Skip>.   ";
  static const std::string import_remove =
      "Selecting a field from the Import File list and then selecting a < Used > entry from the Lorbin will remove an "
      "entry from the Import File list.   After you have described your Import File, select OK.";
  static const std::string export_remove =
      "Selecting a field from the Export File list and then selecting a < Used > entry from the Lorbin will remove an "
      "entry from the Export File list.   After you have described your Export File, select OK.";
  static const std::string import_order = "Order of Your Import File";
  static const std::string export_order = "Order of Your Export File";
  c.push_back({kCfgOk, ControlKind::kPushButton, "OK", 110, 161, 50, import ? 16 : 17, kDefaultButton});
  c.push_back({kCfgTab, ControlKind::kRadioButton, "Tab", 14, 27, 35, 10, kGroupStart});
  c.push_back({kCfgComma, ControlKind::kRadioButton, "Commas", 14, 39, 42, 10});
  c.push_back({kCfgQuoted, ControlKind::kRadioButton, "Dbl Quotes and Comma", 63, 28, 88, 10});
  c.push_back({kCfgSeparator, ControlKind::kEdit, "", 61, 39, 15, 12, kAutoHScroll});
  c.push_back({1132, ControlKind::kStatic, "Enter any character(s)", 78, 41, 80, 10});
  c.push_back({-1, ControlKind::kGroupBox, "", 5, 19, 156, 37});
  c.push_back({-1, ControlKind::kStatic, "Specify how the fields in your file are delimited.", 2, 8, 159, 12});
  c.push_back({-1, ControlKind::kStatic, "Lorbin Fields", 11, 94, 62, 11});
  c.push_back({-1, ControlKind::kStatic, import ? import_order : export_order, 217, 95, 83, 10});
  c.push_back({-1, ControlKind::kStatic, import ? import_help : export_help, 14, 63, 274, 27});
  c.push_back({kCfgColumns, ControlKind::kListBox, "", 219, 107, 75, 112, kNotify | kVScroll});
  c.push_back({kCfgFields, ControlKind::kListBox, "", 7, 106, 66, 112, kNotify | kVScroll});
  c.push_back({-1, ControlKind::kStatic, import ? import_remove : export_remove, 98, 89, 84, 71});
  c.push_back({kCfgUsa, ControlKind::kRadioButton, "USA Addressing", 198, 29, 70, 10, kGroupStart});
  c.push_back({kCfgInternational, ControlKind::kRadioButton, "International Addressing", 198, 41, 97, 10});
  c.push_back({-1, ControlKind::kGroupBox, "", 179, 19, 123, 37});
  c.push_back({-1, ControlKind::kStatic, "Addressing Mode for data records", 182, 9, 120, 11});
  // The export's Clear All and Set All buttons sit one unit right and four units lower than the
  // import's. Set All is always 20 units below Clear All.
  const int x = import ? 92 : 93, y = import ? 180 : 184;
  c.push_back({kCfgClearAll, ControlKind::kPushButton, import ? "Clear All Import Fields" : "Clear All Export Fields", x, y, 92, 16});
  c.push_back({kCfgSetAll, ControlKind::kPushButton, import ? "Set All Import Fields" : "Set All Export Fields", x, y + 20, 92, 16});
  c.push_back({-1, ControlKind::kStatic, "Characters of the file", 198, 182, 100, 10});
  // The entries are added in OnInit from Encodings(). Their order there is what ties a selected
  // row to an encoding.
  c.push_back({kCfgEncoding, ControlKind::kComboBox, "", 198, 194, 100, 60, kDropDownList | kVScroll});
  return t;
}

// Both starting dialogs share the same three buttons. Only the explanatory statics differ between
// import and export.
DialogTemplate MakePhase(bool import) {
  DialogTemplate t{import ? "IMPORT_PHASE1" : "EXPORT_PHASE1", import ? "Importing" : "Exporting", "MS Sans Serif", 8,
                   20, 10, 255, 142, {}};
  auto& c = t.controls;
  c.push_back({kPhaseSetUp, ControlKind::kPushButton, "Set Up...", 198, 44, 50, 14, kDefaultButton});
  c.push_back({kPhaseOpen, ControlKind::kPushButton, "Open ...", 198, 66, 50, 14});
  c.push_back({kPhaseCancel, ControlKind::kPushButton, "Cancel", 199, 90, 50, 14});
  if (import) {
    c.push_back({-1, ControlKind::kStatic,
                 "Importing a file into Vantry implies that a character file (also called and ASCII file) containing "
                 "data fields will be read and inserted into an Vantry  database file. You would generally want to do "
                 "this because you have data",
                 4, 4, 250, 26});
    c.push_back({-1, ControlKind::kStatic, "in a spreadsheet of another database program that you would like to move", 4, 30, 247, 10});
    c.push_back({-1, ControlKind::kStatic, "to Vantry.", 3, 39, 91, 10});
    c.push_back({-1, ControlKind::kStatic,
                 "Click on Set Up to describe your ASCII file that will be Imported. Once you have gone through the Set "
                 "Up you can then  select Open to perform the Import.",
                 2, 54, 184, 28});
    c.push_back({-1, ControlKind::kStatic,
                 "There is a sample ASCII file that can be Imported. The Vantry.wri file describes how to use this "
                 "sample file.  The Online Help descibes default expectations of an Import File.",
                 2, 87, 182, 33});
    c.push_back({-1, ControlKind::kStatic, "...But I would just click on Setup  and get to it !!", 2, 126, 242, 11});
  } else {
    c.push_back({-1, ControlKind::kStatic,
                 "Exporting a file from Vantry implies that a character file (also called and ASCII file) containing "
                 "data fields will be written to a disk file. You would generally want to do this because you have "
                 "data held in an Vantry",
                 4, 4, 250, 26});
    c.push_back({-1, ControlKind::kStatic, "database file that you would like to insert into a spreadsheet or another ", 4, 30, 247, 10});
    c.push_back({-1, ControlKind::kStatic, "database program.", 3, 39, 91, 10});
    c.push_back({-1, ControlKind::kStatic,
                 "Click on Set Up to describe your ASCII file that will be Exported. Once you have gone through the Set "
                 "Up you can then  select Open to perform the Export.",
                 2, 54, 184, 28});
    c.push_back({-1, ControlKind::kStatic,
                 "There is a sample ASCII file that can be Imported and Exported. The Tutor.wri file describes how to "
                 "use this sample file.  ",
                 2, 87, 182, 26});
    c.push_back({-1, ControlKind::kStatic, "...But I would just click on Setup  and get to it !!", 1, 116, 242, 11});
  }
  return t;
}

}  // namespace

// Each template is built on its first call and kept in a function-local static, so the returned
// reference stays valid for the rest of the run.
const DialogTemplate& ImportConfigTemplate() {
  static const DialogTemplate t = MakeConfig(true);
  return t;
}
const DialogTemplate& ExportConfigTemplate() {
  static const DialogTemplate t = MakeConfig(false);
  return t;
}
const DialogTemplate& ImportPhaseTemplate() {
  static const DialogTemplate t = MakePhase(true);
  return t;
}
const DialogTemplate& ExportPhaseTemplate() {
  static const DialogTemplate t = MakePhase(false);
  return t;
}
// Has only Open and Cancel, given as a literal initialiser rather than through a builder.
const DialogTemplate& SiblingImportTemplate() {
  static const DialogTemplate t = {
      "IMPORT_LRB", "Importing Lorbin File.", "System", 9, 20, 10, 207, 58,
      {
          {kPhaseOpen, ControlKind::kPushButton, "Open ...", 62, 38, 50, 14, kDefaultButton},
          {kPhaseCancel, ControlKind::kPushButton, "Cancel", 120, 38, 50, 14},
          {-1, ControlKind::kStatic,
           "This allows the reading of an Lorbin database file.  This operation will merge data Lorbin data with your "
           "existing Vantry data. ",
           4, 4, 188, 26},
      }};
  return t;
}

// Field rows up to 12 keep their number, and later rows move up by 5. For example, field row 20 is
// list row 15, and FieldOfListRow(15) gives 20 back. The two functions are inverses for list rows
// 0-19.
int FieldListRow(int field_row) { return field_row <= 12 ? field_row : field_row - 5; }
int FieldOfListRow(int list_row) { return list_row <= 12 ? list_row : list_row + 5; }

// Columns are numbered from 1 with two digits. Column 0 holding a label reads "<01> " followed by
// the label's text; a skipped column 9 reads "<10>  Skip".
std::string ColumnRowText(const ColumnConfig& config, int column) {
  const Label label = config.columns[static_cast<std::size_t>(column)];
  return wsprintf("<%02d> ", {static_cast<long long>(column + 1)}) +
         (label == kNoLabel ? std::string(" Skip") : std::string(LabelText(label)));
}

// A pool entry already placed in some column shows as "< Used >" instead of its label.
std::string FieldRowText(const ColumnConfig& config, int field_row) {
  const Label label = config.pool[static_cast<std::size_t>(field_row)];
  return label == kNoLabel ? std::string("< Used >") : std::string(LabelText(label));
}

// Rebuilds both lists entirely from config_. Callers that want a row selected afterwards must set
// it themselves, as OnInit and Set All do.
void MappingDialogProc::FillLists(Dialog& d) {
  d.ResetContent(kCfgColumns);
  d.ResetContent(kCfgFields);
  for (int c = 0; c < kColumnCount; ++c) d.AddString(kCfgColumns, ColumnRowText(config_, c));
  for (int r = 0; r < kFieldListRows; ++r) d.AddString(kCfgFields, FieldRowText(config_, FieldOfListRow(r)));
}

// Selects the first field still free in the pool. Only when every field is used does it select the
// first labelled column and switch to the column side. If neither exists, nothing is selected, and
// pick_ keeps the row numbers from the last opening with column_side false.
void MappingDialogProc::OnInit(Dialog& d) {
  FillLists(d);
  pick_.column_side = false;
  bool selected = false;
  for (int r = 0; r < kFieldListRows && !selected; ++r) {
    if (config_.pool[static_cast<std::size_t>(FieldOfListRow(r))] == kNoLabel) continue;
    d.SetCurSel(kCfgFields, r);
    pick_.field = FieldOfListRow(r);
    selected = true;
  }
  for (int c = 0; c < kColumnCount && !selected; ++c) {
    if (config_.columns[static_cast<std::size_t>(c)] == kNoLabel) continue;
    d.SetCurSel(kCfgColumns, c);
    pick_.column = c;
    pick_.column_side = true;
    selected = true;
  }
  d.SetChecked(kCfgTab, config_.tab != 0);
  d.SetChecked(kCfgComma, config_.comma != 0);
  d.SetChecked(kCfgQuoted, config_.quoted != 0);
  d.SetChecked(kCfgUsa, config_.usa != 0);
  // International is checked whenever usa is 0, so exactly one mode button starts checked.
  d.SetChecked(kCfgInternational, config_.usa == 0);
  const std::vector<TextEncoding> encodings = Encodings();
  for (const TextEncoding e : encodings)
    d.AddString(kCfgEncoding, e == TextEncoding::kGuess ? "Recognise UTF-8 or Windows-1252"
                              : e == TextEncoding::kUtf8 ? "UTF-8 (every script)"
                                                         : "Windows-1252 (Western)");
  // An encoding that is not offered falls back to the first entry. An export's list has no kGuess,
  // which is MappingPick's default, so a first export opening shows Windows-1252.
  const auto chosen = std::find(encodings.begin(), encodings.end(), pick_.encoding);
  d.SetCurSel(kCfgEncoding, chosen == encodings.end() ? 0 : static_cast<int>(chosen - encodings.begin()));
}

// OK reads the combo's selected row back as an index into this vector. The order must therefore
// match the order in which OnInit added the strings.
std::vector<TextEncoding> MappingDialogProc::Encodings() const {
  if (import_) return {TextEncoding::kGuess, TextEncoding::kUtf8, TextEncoding::kCp1252};
  return {TextEncoding::kCp1252, TextEncoding::kUtf8};
}

// There are two cases, depending on the side of the current pick. From the field side, clicking a
// skipped column moves the picked pool label into it. From the column side, clicking a skipped
// column moves the picked column's label there. Example: column 2 holds Last name and column 5 is
// skipped; picking column 2 and then clicking 5 leaves "<06> Last name" and "<03>  Skip".
void MappingDialogProc::ColumnChosen(Dialog& d, int k) {
  if (k < 0) return;
  Label& column = config_.columns[static_cast<std::size_t>(k)];
  if (!pick_.column_side) {
    if (column == kNoLabel) {  // place the picked field here
      Label& pool = config_.pool[static_cast<std::size_t>(pick_.field)];
      column = pool;
      pool = kNoLabel;
      // Replacing the row clears its selection, so it is selected again below.
      d.DeleteString(kCfgColumns, k);
      d.InsertString(kCfgColumns, k, ColumnRowText(config_, k));
      // pick_.field is a field row, so its list row comes from FieldListRow.
      const int row = FieldListRow(pick_.field);
      d.DeleteString(kCfgFields, row);
      d.InsertString(kCfgFields, row, "< Used >");
      d.SetCurSel(kCfgColumns, k);
    } else {
      // An occupied column takes nothing. The field selection is dropped because the pick moves to
      // this column.
      d.SetCurSel(kCfgFields, -1);
    }
    pick_.column = k;
    pick_.column_side = true;
    return;
  }
  // An occupied column on the column side only becomes the new pick; no label moves.
  if (column != kNoLabel) {
    pick_.column = k;
    return;
  }
  // Move the picked column's field to this skipped column.
  Label& from = config_.columns[static_cast<std::size_t>(pick_.column)];
  column = from;
  from = kNoLabel;
  // Both rows are redrawn: the column just emptied and the one just filled.
  for (int c : {pick_.column, k}) {
    d.DeleteString(kCfgColumns, c);
    d.InsertString(kCfgColumns, c, ColumnRowText(config_, c));
  }
  pick_.column = k;
  d.SetCurSel(kCfgColumns, k);
}

// On the field side, a free field becomes the pick, and a used row is refused by moving the
// selection back. On the column side, a free field switches the pick to the field side. A "< Used
// >" row takes back the picked column's label, and that column becomes skipped.
void MappingDialogProc::FieldChosen(Dialog& d, int row) {
  if (row < 0) return;
  const int f = FieldOfListRow(row);
  Label& pool = config_.pool[static_cast<std::size_t>(f)];
  if (!pick_.column_side) {
    if (pool == kNoLabel) d.SetCurSel(kCfgFields, FieldListRow(pick_.field));  // refused
    else pick_.field = f;
    return;
  }
  if (pool != kNoLabel) {
    pick_.column_side = false;
    pick_.field = f;
    d.SetCurSel(kCfgColumns, -1);
    return;
  }
  // Return the picked column's field to this "< Used >" row.
  Label& column = config_.columns[static_cast<std::size_t>(pick_.column)];
  pool = column;
  column = kNoLabel;
  d.DeleteString(kCfgFields, row);
  d.InsertString(kCfgFields, row, FieldRowText(config_, f));
  d.SetCurSel(kCfgFields, row);
  d.DeleteString(kCfgColumns, pick_.column);
  d.InsertString(kCfgColumns, pick_.column, ColumnRowText(config_, pick_.column));
  pick_.column_side = false;
  pick_.field = f;
}

void MappingDialogProc::OnCommand(Dialog& d, int id, Notify code) {
  switch (id) {
    case kCfgColumns:
      // Only a selection change acts. Other list notifications are ignored.
      if (code == Notify::kSelChange) ColumnChosen(d, d.GetCurSel(kCfgColumns));
      break;
    case kCfgFields:
      if (code == Notify::kSelChange) FieldChosen(d, d.GetCurSel(kCfgFields));
      break;
    // Typing a separator unchecks the three delimiter buttons and clears their flags, so OK falls
    // through to the typed text. Emptying the box checks nothing again.
    case kCfgSeparator:
      if (!d.GetText(kCfgSeparator).empty()) {
        for (int b : {kCfgTab, kCfgComma, kCfgQuoted}) d.SetChecked(b, false);
        config_.tab = config_.comma = config_.quoted = 0;
      }
      break;
    case kCfgUsa:
    case kCfgInternational:
      // The mode is compared with the clicked button, so clicking the mode already in force does
      // nothing. The lists are rebuilt because relabelling changes the label texts.
      if ((config_.usa != 0) != (id == kCfgUsa)) {
        Relabel(config_, id == kCfgUsa);
        FillLists(d);
      }
      break;
    case kCfgClearAll:
      ClearAllFields(config_);
      FillLists(d);
      // Resets every part of the pick, including the encoding. OK sets the encoding again from the
      // combo.
      pick_ = MappingPick{};
      break;
    case kCfgSetAll:
      SetAllFields(config_);
      FillLists(d);
      // Selects column 0 on the column side, ready for labels to be moved from there.
      d.SetCurSel(kCfgColumns, 0);
      pick_.column_side = true;
      pick_.column = 0;
      break;
    case kCfgOk: {
      // The flags are cleared first and then set from the first checked button, in the order Tab,
      // Commas, quoted. When no button is checked, the separator keeps its previous value unless
      // something was typed.
      config_.tab = config_.comma = config_.quoted = 0;
      config_.usa = d.IsChecked(kCfgUsa) ? 1 : 0;
      if (d.IsChecked(kCfgTab)) {
        SetFixedText(config_.separator, "\t");
        config_.tab = 1;
      } else if (d.IsChecked(kCfgComma)) {
        SetFixedText(config_.separator, ",");
        config_.comma = 1;
      } else if (d.IsChecked(kCfgQuoted)) {
        // The quoted mode stores two quote characters as its separator.
        SetFixedText(config_.separator, "\"\"");
        config_.quoted = 1;
      } else if (const std::string typed = d.GetText(kCfgSeparator); !typed.empty()) {
        // As much of what was typed as the field holds (a separator is
        // kept in Windows-1252); nothing that fits leaves the one before.
        if (!SetFixedValue(config_.separator, CutChars(typed, 2))) SetFixedValue(config_.separator, CutChars(typed, 1));
      }
      // With no valid row selected, the remembered encoding stays as it was.
      if (const int sel = d.GetCurSel(kCfgEncoding); sel >= 0 && sel < static_cast<int>(Encodings().size()))
        pick_.encoding = Encodings()[static_cast<std::size_t>(sel)];
      // The slot map is rebuilt from the final columns before the dialog ends, so callers read a
      // map that matches the mapping shown.
      BuildSlotMap(config_);
      d.End(1);
      break;
    }
    default:
      break;  // no Cancel: only OK closes this dialog
  }
}

// Set Up runs the callback, if one was given, and leaves the dialog open. Open ends it with 1;
// Cancel and the system cancel id end it with 0.
void PhaseDialogProc::OnCommand(Dialog& d, int id, Notify) {
  if (id == kPhaseSetUp && set_up_) set_up_();
  else if (id == kPhaseOpen) d.End(1);
  else if (id == kPhaseCancel || id == kIdCancel) d.End(0);
}

// Open ends the dialog only when the callback reports a merged file. Otherwise it stays open for
// another try or for Cancel.
void SiblingImportProc::OnCommand(Dialog& d, int id, Notify) {
  if (id == kPhaseOpen) {
    if (open_ && open_()) d.End(1);
  } else if (id == kPhaseCancel || id == kIdCancel) {
    d.End(0);
  }
}

}  // namespace vantry
