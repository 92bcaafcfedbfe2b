// The option dialogs of the three site styles and the message that names the
// file to open after an export.
#pragma once

#include <string>

#include "model/book_settings.h"
#include "html/html.h"
#include "platform/dialog.h"

namespace vantry {

const DialogTemplate& RowOptionsTemplate();     // BODY_DEF
const DialogTemplate& ColumnOptionsTemplate();  // FRAME2_TITLE
const DialogTemplate& SimpleOptionsTemplate();  // HTML_INDEX_ONLY
const DialogTemplate& FileNameMessageTemplate();  // HTML_FILE_NAME

inline constexpr int kHtmlWrite = 1195;
inline constexpr int kHtmlCancel = 1188;

// Controls of the row and simple styles' options (the header ones: row only).
inline constexpr int kHtmlTitle = 1117;
inline constexpr int kHtmlHeaderBody = 1203;
inline constexpr int kHtmlIndexBody = 1112;
inline constexpr int kHtmlRecordBody = 1116;
inline constexpr int kHtmlHeaderDefault = 1200;
inline constexpr int kHtmlIndexDefault = 1201;
inline constexpr int kHtmlRecordDefault = 1202;
inline constexpr int kHtmlShowEmail = 1191;
inline constexpr int kHtmlShowWork = 1192;
inline constexpr int kHtmlShowHome = 1219;
inline constexpr int kHtmlShowCell = 1193;
inline constexpr int kHtmlShowFax = 1194;

// Controls of the column style's options.
inline constexpr int kColumnTitle = 1112;
inline constexpr int kColumnHeaderText = 1117;
inline constexpr int kColumnHeaderBody = 1210;
inline constexpr int kColumnIndexBody = 1209;
inline constexpr int kColumnRecordBody = 1208;
inline constexpr int kColumnHeaderDefault = 1211;
inline constexpr int kColumnIndexDefault = 1213;
inline constexpr int kColumnRecordDefault = 1212;

// In all three: the title frame box (not in the simple style) and the two
// radio buttons that choose whether the card pages are written.
inline constexpr int kHtmlTitleFrame = 1001;
inline constexpr int kHtmlAllRecords = 1214;
inline constexpr int kHtmlIndexOnly = 1215;

// The message that names the index file.
inline constexpr int kHtmlFileName = 1223;
inline constexpr int kHtmlNeverShow = 1224;

// Edits one style's settings; the write button stores them, sets the body
// tag of card pages from the style's data-record tag and ends with 1.
class SiteOptionsProc : public DialogProc {
 public:
  SiteOptionsProc(SiteStyle style, BookSettings& settings, std::string& record_body)
      : style_(style), s_(settings), record_body_(record_body) {}
  void OnInit(Dialog& dialog) override;
  void OnCommand(Dialog& dialog, int id, Notify code) override;

 private:
  struct TextField {
    int id;
    std::string* setting;
  };
  struct Flag {
    int id;
    std::uint16_t* setting;
  };
  struct DefaultButton {
    int id, edit;
    std::string_view tag;
  };
  std::vector<TextField> Texts();
  std::vector<Flag> Flags();
  std::vector<DefaultButton> Defaults() const;
  std::string& RecordTag();

  SiteStyle style_;
  BookSettings& s_;
  std::string& record_body_;
};

// HTML_FILE_NAME: shows IndexFileName; its box switches the message off.
class FileNameMessageProc : public DialogProc {
 public:
  FileNameMessageProc(const std::string& index_file_name, int& show) : name_(index_file_name), show_(show) {}
  void OnInit(Dialog& dialog) override { dialog.SetText(kHtmlFileName, name_); }
  void OnCommand(Dialog& dialog, int id, Notify) override {
    if (id != kHtmlWrite) return;
    if (dialog.IsChecked(kHtmlNeverShow)) show_ = 0;
    dialog.End(1);
  }

 private:
  const std::string& name_;
  int& show_;
};

}  // namespace vantry
