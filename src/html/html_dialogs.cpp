/*
 * Builds the dialog templates for the three site styles' options and for the message shown after
 * an export, and runs the options dialog against the book's settings. The row and simple layouts
 * come from one builder, which adds the header row and title-frame box only for the row style. The
 * column layout is written out in full. Each template is built on its first request and kept in a
 * function-local static. SiteOptionsProc works from three per-style tables: edit to text setting,
 * box to flag, default button to edit. OnInit fills the controls from these tables, and OnCommand
 * writes the controls back when the write button is pressed.
 */
#include "html/html_dialogs.h"

#include "platform/text.h"

namespace vantry {
namespace {

// Passed to CutChars for every edit's text when the write button stores it.
constexpr std::size_t kTextLimit = 249;
// Shared by the row and simple layouts; the column layout carries its own copy of the text inline.
constexpr const char* kHelpText =
    "You can define the title line (used for your book mark name). You can also define the HTML BODY tag line for "
    "the three Frames.";

// Only kRow is treated specially; any other style gets the simple layout and resource name. Rows
// are placed down a y cursor.
DialogTemplate MakeOptions(SiteStyle style) {
  const bool row = style == SiteStyle::kRow;
  DialogTemplate t{row ? "BODY_DEF" : "HTML_INDEX_ONLY", "HTML Body Statement Tags", "MS Sans Serif", 8,
                   20, 20, 290, 190, {}};
  auto& c = t.controls;
  c.push_back({-1, ControlKind::kStatic, kHelpText, 6, 4, 278, 18});
  c.push_back({-1, ControlKind::kStatic, "Html Title Line", 6, 26, 70, 9});
  c.push_back({kHtmlTitle, ControlKind::kEdit, "", 80, 24, 200, 12, kAutoHScroll});
  // Each edit row advances y by 16, and the last adds 20. In the row style the header sits at 42,
  // index at 58 and record at 74, leaving y at 110. In the simple style index is at 42 and record
  // at 58, leaving y at 94. Everything below moves with y.
  int y = 42;
  if (row) {
    c.push_back({-1, ControlKind::kStatic, "Header", 6, y + 2, 70, 9});
    c.push_back({kHtmlHeaderBody, ControlKind::kEdit, "", 80, y, 160, 12, kAutoHScroll});
    c.push_back({kHtmlHeaderDefault, ControlKind::kPushButton, "Default", 244, y, 40, 12});
    y += 16;
  }
  c.push_back({-1, ControlKind::kStatic, "Index", 6, y + 2, 70, 9});
  c.push_back({kHtmlIndexBody, ControlKind::kEdit, "", 80, y, 160, 12, kAutoHScroll});
  c.push_back({kHtmlIndexDefault, ControlKind::kPushButton, "Default", 244, y, 40, 12});
  y += 16;
  c.push_back({-1, ControlKind::kStatic, "Data Record", 6, y + 2, 70, 9});
  c.push_back({kHtmlRecordBody, ControlKind::kEdit, "", 80, y, 160, 12, kAutoHScroll});
  c.push_back({kHtmlRecordDefault, ControlKind::kPushButton, "Default", 244, y, 40, 12});
  y += 20;
  // The simple style has no header frame, so it gets no title-frame box.
  if (row) c.push_back({kHtmlTitleFrame, ControlKind::kCheckBox, "Do Frame Header", 6, y, 100, 10});
  // kGroupStart is set on the first of the two radio buttons; Index Html Only follows it.
  c.push_back({kHtmlAllRecords, ControlKind::kRadioButton, "Create All Records", 6, y + 14, 100, 10, kGroupStart});
  c.push_back({-1, ControlKind::kStatic, "and Index Html", 18, y + 25, 90, 9});
  c.push_back({kHtmlIndexOnly, ControlKind::kRadioButton, "Index Html Only", 6, y + 36, 100, 10});
  // Placed from y, so the Index Fields box and its five check boxes move down with the row style's
  // extra header row.
  c.push_back({-1, ControlKind::kGroupBox, "Index Fields", 150, y - 4, 134, 70});
  c.push_back({kHtmlShowEmail, ControlKind::kCheckBox, "Email Address", 158, y + 8, 60, 10});
  c.push_back({kHtmlShowWork, ControlKind::kCheckBox, "Work Phone", 158, y + 20, 60, 10});
  c.push_back({kHtmlShowHome, ControlKind::kCheckBox, "Home Phone", 158, y + 32, 60, 10});
  c.push_back({kHtmlShowCell, ControlKind::kCheckBox, "Cell Phone", 222, y + 8, 58, 10});
  c.push_back({kHtmlShowFax, ControlKind::kCheckBox, "Fax", 222, y + 20, 58, 10});
  // Write and Cancel sit at a fixed y of 168 in both layouts rather than following the cursor.
  c.push_back({kHtmlWrite, ControlKind::kPushButton, "Write Records ...", 70, 168, 70, 14, kDefaultButton});
  c.push_back({kHtmlCancel, ControlKind::kPushButton, "Cancel", 150, 168, 60, 14});
  return t;
}

}  // namespace

// Built on the first call; every later call returns the same object, so callers may keep the
// reference.
const DialogTemplate& RowOptionsTemplate() {
  static const DialogTemplate t = MakeOptions(SiteStyle::kRow);
  return t;
}

const DialogTemplate& SimpleOptionsTemplate() {
  static const DialogTemplate t = MakeOptions(SiteStyle::kSimple);
  return t;
}

// The column style's edit IDs reuse numbers of the row style's IDs. kColumnTitle equals
// kHtmlIndexBody, and kColumnHeaderText equals kHtmlTitle. An ID therefore means a field only
// together with the style.
const DialogTemplate& ColumnOptionsTemplate() {
  static const DialogTemplate t = {
      "FRAME2_TITLE", "HTML Column List", "MS Sans Serif", 8, 20, 20, 290, 170,
      {
          {-1, ControlKind::kStatic,
           "You can define the title line (used for your book mark name). You can also define the HTML BODY tag "
           "line for the three Frames. ",
           6, 4, 278, 18},
          {-1, ControlKind::kStatic, "Html Title Line", 6, 26, 80, 9},
          {kColumnTitle, ControlKind::kEdit, "", 90, 24, 194, 12, kAutoHScroll},
          {-1, ControlKind::kStatic, "Header Text", 6, 42, 80, 9},
          {kColumnHeaderText, ControlKind::kEdit, "", 90, 40, 194, 12, kAutoHScroll},
          {-1, ControlKind::kStatic, "Header Body Tag", 6, 58, 80, 9},
          {kColumnHeaderBody, ControlKind::kEdit, "", 90, 56, 150, 12, kAutoHScroll},
          {kColumnHeaderDefault, ControlKind::kPushButton, "Default", 244, 56, 40, 12},
          {-1, ControlKind::kStatic, "Index Body Tag", 6, 74, 80, 9},
          {kColumnIndexBody, ControlKind::kEdit, "", 90, 72, 150, 12, kAutoHScroll},
          {kColumnIndexDefault, ControlKind::kPushButton, "Default", 244, 72, 40, 12},
          {-1, ControlKind::kStatic, "Data Record Body Tag", 6, 90, 84, 9},
          {kColumnRecordBody, ControlKind::kEdit, "", 90, 88, 150, 12, kAutoHScroll},
          {kColumnRecordDefault, ControlKind::kPushButton, "Default", 244, 88, 40, 12},
          {kHtmlTitleFrame, ControlKind::kCheckBox, "Do Header Frame", 6, 108, 100, 10},
          {kHtmlAllRecords, ControlKind::kRadioButton, "Create all Records", 130, 108, 100, 10, kGroupStart},
          {-1, ControlKind::kStatic, "and Index Html", 142, 119, 90, 9},
          {kHtmlIndexOnly, ControlKind::kRadioButton, "Index Html Only", 130, 130, 100, 10},
          {kHtmlWrite, ControlKind::kPushButton, "Write Files ...", 70, 150, 70, 14, kDefaultButton},
          {kHtmlCancel, ControlKind::kPushButton, "Cancel", 150, 150, 60, 14},
      }};
  return t;
}

// The OK button carries kHtmlWrite, which is the ID FileNameMessageProc waits for.
const DialogTemplate& FileNameMessageTemplate() {
  static const DialogTemplate t = {
      "HTML_FILE_NAME", "Html Files", "MS Sans Serif", 8, 40, 40, 200, 96,
      {
          {-1, ControlKind::kStatic,
           "HTML records have been written. To view these records you need to open the Index file produced.  The "
           "file you need to open with your browser is:",
           8, 6, 184, 34},
          {kHtmlFileName, ControlKind::kStatic, "", 8, 42, 184, 10, kCenter},
          {kHtmlNeverShow, ControlKind::kCheckBox, "Never Show this message again", 8, 58, 150, 10},
          {kHtmlWrite, ControlKind::kPushButton, "OK", 75, 76, 50, 14, kDefaultButton},
      }};
  return t;
}

// Maps each edit ID to the BookSettings string it shows. The pointers reach into s_, so writing
// through them changes the book's settings directly. kSimple breaks out so that the simple table
// after the switch is also what any unmatched style value gets.
std::vector<SiteOptionsProc::TextField> SiteOptionsProc::Texts() {
  switch (style_) {
    case SiteStyle::kRow:
      return {{kHtmlTitle, &s_.row_title},
              {kHtmlHeaderBody, &s_.row_header_body},
              {kHtmlIndexBody, &s_.row_index_body},
              {kHtmlRecordBody, &s_.row_record_body}};
    case SiteStyle::kColumn:
      return {{kColumnTitle, &s_.col_title},
              {kColumnHeaderText, &s_.col_header_text},
              {kColumnHeaderBody, &s_.col_header_body},
              {kColumnIndexBody, &s_.col_index_body},
              {kColumnRecordBody, &s_.col_record_body}};
    case SiteStyle::kSimple: break;
  }
  return {{kHtmlTitle, &s_.simple_title}, {kHtmlIndexBody, &s_.simple_index_body}, {kHtmlRecordBody, &s_.simple_record_body}};
}

// The column style has no Index Fields boxes, and the simple style has no title-frame box. Flags
// are 16-bit settings read as nonzero and stored as 1 or 0.
std::vector<SiteOptionsProc::Flag> SiteOptionsProc::Flags() {
  switch (style_) {
    case SiteStyle::kRow:
      return {{kHtmlTitleFrame, &s_.row_title_frame}, {kHtmlAllRecords, &s_.row_all_records},
              {kHtmlIndexOnly, &s_.row_index_only},   {kHtmlShowEmail, &s_.row_show_email},
              {kHtmlShowWork, &s_.row_show_work},     {kHtmlShowHome, &s_.row_show_home},
              {kHtmlShowCell, &s_.row_show_cell},     {kHtmlShowFax, &s_.row_show_fax}};
    case SiteStyle::kColumn:
      return {{kHtmlTitleFrame, &s_.col_title_frame}, {kHtmlAllRecords, &s_.col_all_records},
              {kHtmlIndexOnly, &s_.col_index_only}};
    case SiteStyle::kSimple: break;
  }
  return {{kHtmlAllRecords, &s_.simple_all_records}, {kHtmlIndexOnly, &s_.simple_index_only},
          {kHtmlShowEmail, &s_.simple_show_email},   {kHtmlShowWork, &s_.simple_show_work},
          {kHtmlShowHome, &s_.simple_show_home},     {kHtmlShowCell, &s_.simple_show_cell},
          {kHtmlShowFax, &s_.simple_show_fax}};
}

// Each entry is a button ID, the edit it fills and the default body tag. The simple style has no
// header default.
std::vector<SiteOptionsProc::DefaultButton> SiteOptionsProc::Defaults() const {
  switch (style_) {
    case SiteStyle::kRow:
      return {{kHtmlHeaderDefault, kHtmlHeaderBody, kDefaultHeaderBody},
              {kHtmlIndexDefault, kHtmlIndexBody, kDefaultIndexBody},
              {kHtmlRecordDefault, kHtmlRecordBody, kDefaultRecordBody}};
    case SiteStyle::kColumn:
      return {{kColumnHeaderDefault, kColumnHeaderBody, kDefaultHeaderBody},
              {kColumnIndexDefault, kColumnIndexBody, kDefaultIndexBody},
              {kColumnRecordDefault, kColumnRecordBody, kDefaultRecordBody}};
    case SiteStyle::kSimple: break;
  }
  return {{kHtmlIndexDefault, kHtmlIndexBody, kDefaultIndexBody}, {kHtmlRecordDefault, kHtmlRecordBody, kDefaultRecordBody}};
}

// Returns a reference, not a copy, so it reads whatever the write button has just stored.
std::string& SiteOptionsProc::RecordTag() {
  switch (style_) {
    case SiteStyle::kRow: return s_.row_record_body;
    case SiteStyle::kColumn: return s_.col_record_body;
    case SiteStyle::kSimple: break;
  }
  return s_.simple_record_body;
}

// Edits take the stored texts; a box is checked when its setting is nonzero.
void SiteOptionsProc::OnInit(Dialog& d) {
  for (const TextField& f : Texts()) d.SetText(f.id, *f.setting);
  for (const Flag& f : Flags()) d.SetChecked(f.id, *f.setting != 0);
}

// Default buttons are matched first, and each writes its tag into both the setting and its edit.
void SiteOptionsProc::OnCommand(Dialog& d, int id, Notify) {
  for (const DefaultButton& b : Defaults()) {
    if (b.id != id) continue;
    // The default takes effect at once; Cancel afterwards keeps it.
    for (const TextField& f : Texts())
      if (f.id == b.edit) *f.setting = b.tag;
    d.SetText(b.edit, b.tag);
    return;
  }
  if (id == kHtmlWrite) {
    // Stores every edit of the style, cut to kTextLimit. This must come before RecordTag is read;
    // otherwise record_body_ would get the record tag held before this dialog.
    for (const TextField& f : Texts()) *f.setting = CutChars(d.GetText(f.id), kTextLimit);
    record_body_ = RecordTag();
    // Each flag becomes exactly 1 or 0, whatever value it held before.
    for (const Flag& f : Flags()) *f.setting = d.IsChecked(f.id) ? 1 : 0;
    d.End(1);
  } else if (id == kHtmlCancel) {  // only the buttons close these dialogs
    d.End(0);
  }
}

}  // namespace vantry
