#include "html/html_dialogs.h"

#include "platform/text.h"

namespace vantry {
namespace {

constexpr std::size_t kTextLimit = 249;
constexpr const char* kHelpText =
    "You can define the title line (used for your book mark name). You can also define the HTML BODY tag line for "
    "the three Frames.";

DialogTemplate MakeOptions(SiteStyle style) {
  const bool row = style == SiteStyle::kRow;
  DialogTemplate t{row ? "BODY_DEF" : "HTML_INDEX_ONLY", "HTML Body Statement Tags", "MS Sans Serif", 8,
                   20, 20, 290, 190, {}};
  auto& c = t.controls;
  c.push_back({-1, ControlKind::kStatic, kHelpText, 6, 4, 278, 18});
  c.push_back({-1, ControlKind::kStatic, "Html Title Line", 6, 26, 70, 9});
  c.push_back({1117, ControlKind::kEdit, "", 80, 24, 200, 12, kAutoHScroll});
  int y = 42;
  if (row) {
    c.push_back({-1, ControlKind::kStatic, "Header", 6, y + 2, 70, 9});
    c.push_back({1203, ControlKind::kEdit, "", 80, y, 160, 12, kAutoHScroll});
    c.push_back({1200, ControlKind::kPushButton, "Default", 244, y, 40, 12});
    y += 16;
  }
  c.push_back({-1, ControlKind::kStatic, "Index", 6, y + 2, 70, 9});
  c.push_back({1112, ControlKind::kEdit, "", 80, y, 160, 12, kAutoHScroll});
  c.push_back({1201, ControlKind::kPushButton, "Default", 244, y, 40, 12});
  y += 16;
  c.push_back({-1, ControlKind::kStatic, "Data Record", 6, y + 2, 70, 9});
  c.push_back({1116, ControlKind::kEdit, "", 80, y, 160, 12, kAutoHScroll});
  c.push_back({1202, ControlKind::kPushButton, "Default", 244, y, 40, 12});
  y += 20;
  if (row) c.push_back({1001, ControlKind::kCheckBox, "Do Frame Header", 6, y, 100, 10});
  c.push_back({1214, ControlKind::kRadioButton, "Create All Records", 6, y + 14, 100, 10, kGroupStart});
  c.push_back({-1, ControlKind::kStatic, "and Index Html", 18, y + 25, 90, 9});
  c.push_back({1215, ControlKind::kRadioButton, "Index Html Only", 6, y + 36, 100, 10});
  c.push_back({-1, ControlKind::kGroupBox, "Index Fields", 150, y - 4, 134, 70});
  c.push_back({1191, ControlKind::kCheckBox, "Email Address", 158, y + 8, 60, 10});
  c.push_back({1192, ControlKind::kCheckBox, "Work Phone", 158, y + 20, 60, 10});
  c.push_back({1219, ControlKind::kCheckBox, "Home Phone", 158, y + 32, 60, 10});
  c.push_back({1193, ControlKind::kCheckBox, "Cell Phone", 222, y + 8, 58, 10});
  c.push_back({1194, ControlKind::kCheckBox, "Fax", 222, y + 20, 58, 10});
  c.push_back({kHtmlWrite, ControlKind::kPushButton, "Write Records ...", 70, 168, 70, 14, kDefaultButton});
  c.push_back({kHtmlCancel, ControlKind::kPushButton, "Cancel", 150, 168, 60, 14});
  return t;
}

}  // namespace

const DialogTemplate& RowOptionsTemplate() {
  static const DialogTemplate t = MakeOptions(SiteStyle::kRow);
  return t;
}

const DialogTemplate& SimpleOptionsTemplate() {
  static const DialogTemplate t = MakeOptions(SiteStyle::kSimple);
  return t;
}

const DialogTemplate& ColumnOptionsTemplate() {
  static const DialogTemplate t = {
      "FRAME2_TITLE", "HTML Column List", "MS Sans Serif", 8, 20, 20, 290, 170,
      {
          {-1, ControlKind::kStatic,
           "You can define the title line (used for your book mark name). You can also define the HTML BODY tag "
           "line for the three Frames. ",
           6, 4, 278, 18},
          {-1, ControlKind::kStatic, "Html Title Line", 6, 26, 80, 9},
          {1112, ControlKind::kEdit, "", 90, 24, 194, 12, kAutoHScroll},
          {-1, ControlKind::kStatic, "Header Text", 6, 42, 80, 9},
          {1117, ControlKind::kEdit, "", 90, 40, 194, 12, kAutoHScroll},
          {-1, ControlKind::kStatic, "Header Body Tag", 6, 58, 80, 9},
          {1210, ControlKind::kEdit, "", 90, 56, 150, 12, kAutoHScroll},
          {1211, ControlKind::kPushButton, "Default", 244, 56, 40, 12},
          {-1, ControlKind::kStatic, "Index Body Tag", 6, 74, 80, 9},
          {1209, ControlKind::kEdit, "", 90, 72, 150, 12, kAutoHScroll},
          {1213, ControlKind::kPushButton, "Default", 244, 72, 40, 12},
          {-1, ControlKind::kStatic, "Data Record Body Tag", 6, 90, 84, 9},
          {1208, ControlKind::kEdit, "", 90, 88, 150, 12, kAutoHScroll},
          {1212, ControlKind::kPushButton, "Default", 244, 88, 40, 12},
          {1001, ControlKind::kCheckBox, "Do Header Frame", 6, 108, 100, 10},
          {1214, ControlKind::kRadioButton, "Create all Records", 130, 108, 100, 10, kGroupStart},
          {-1, ControlKind::kStatic, "and Index Html", 142, 119, 90, 9},
          {1215, ControlKind::kRadioButton, "Index Html Only", 130, 130, 100, 10},
          {kHtmlWrite, ControlKind::kPushButton, "Write Files ...", 70, 150, 70, 14, kDefaultButton},
          {kHtmlCancel, ControlKind::kPushButton, "Cancel", 150, 150, 60, 14},
      }};
  return t;
}

const DialogTemplate& FileNameMessageTemplate() {
  static const DialogTemplate t = {
      "HTML_FILE_NAME", "Html Files", "MS Sans Serif", 8, 40, 40, 200, 96,
      {
          {-1, ControlKind::kStatic,
           "HTML records have been written. To view these records you need to open the Index file produced.  The "
           "file you need to open with your browser is:",
           8, 6, 184, 34},
          {1223, ControlKind::kStatic, "", 8, 42, 184, 10, kCenter},
          {1224, ControlKind::kCheckBox, "Never Show this message again", 8, 58, 150, 10},
          {kHtmlWrite, ControlKind::kPushButton, "OK", 75, 76, 50, 14, kDefaultButton},
      }};
  return t;
}

std::vector<SiteOptionsProc::TextField> SiteOptionsProc::Texts() {
  switch (style_) {
    case SiteStyle::kRow:
      return {{1117, &s_.row_title}, {1203, &s_.row_header_body}, {1112, &s_.row_index_body}, {1116, &s_.row_record_body}};
    case SiteStyle::kColumn:
      return {{1112, &s_.col_title}, {1117, &s_.col_header_text}, {1210, &s_.col_header_body},
              {1209, &s_.col_index_body}, {1208, &s_.col_record_body}};
    case SiteStyle::kSimple: break;
  }
  return {{1117, &s_.simple_title}, {1112, &s_.simple_index_body}, {1116, &s_.simple_record_body}};
}

std::vector<SiteOptionsProc::Flag> SiteOptionsProc::Flags() {
  switch (style_) {
    case SiteStyle::kRow:
      return {{1001, &s_.row_title_frame}, {1214, &s_.row_all_records}, {1215, &s_.row_index_only},
              {1191, &s_.row_show_email},  {1192, &s_.row_show_work},   {1219, &s_.row_show_home},
              {1193, &s_.row_show_cell},   {1194, &s_.row_show_fax}};
    case SiteStyle::kColumn:
      return {{1001, &s_.col_title_frame}, {1214, &s_.col_all_records}, {1215, &s_.col_index_only}};
    case SiteStyle::kSimple: break;
  }
  return {{1214, &s_.simple_all_records}, {1215, &s_.simple_index_only}, {1191, &s_.simple_show_email},
          {1192, &s_.simple_show_work},   {1219, &s_.simple_show_home},  {1193, &s_.simple_show_cell},
          {1194, &s_.simple_show_fax}};
}

std::vector<SiteOptionsProc::DefaultButton> SiteOptionsProc::Defaults() const {
  switch (style_) {
    case SiteStyle::kRow:
      return {{1200, 1203, kDefaultHeaderBody}, {1201, 1112, kDefaultIndexBody}, {1202, 1116, kDefaultRecordBody}};
    case SiteStyle::kColumn:
      return {{1211, 1210, kDefaultHeaderBody}, {1213, 1209, kDefaultIndexBody}, {1212, 1208, kDefaultRecordBody}};
    case SiteStyle::kSimple: break;
  }
  return {{1201, 1112, kDefaultIndexBody}, {1202, 1116, kDefaultRecordBody}};
}

std::string& SiteOptionsProc::RecordTag() {
  switch (style_) {
    case SiteStyle::kRow: return s_.row_record_body;
    case SiteStyle::kColumn: return s_.col_record_body;
    case SiteStyle::kSimple: break;
  }
  return s_.simple_record_body;
}

void SiteOptionsProc::OnInit(Dialog& d) {
  for (const TextField& f : Texts()) d.SetText(f.id, *f.setting);
  for (const Flag& f : Flags()) d.SetChecked(f.id, *f.setting != 0);
}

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
    for (const TextField& f : Texts()) *f.setting = CutChars(d.GetText(f.id), kTextLimit);
    record_body_ = RecordTag();
    for (const Flag& f : Flags()) *f.setting = d.IsChecked(f.id) ? 1 : 0;
    d.End(1);
  } else if (id == kHtmlCancel) {  // only the buttons close these dialogs
    d.End(0);
  }
}

}  // namespace vantry
