// The option dialogs of the three site styles and the message that names the
// file to open after an export.
#pragma once

#include <string>

#include "bookfile/book_settings.h"
#include "html/html.h"
#include "platform/dialog.h"

namespace vantry {

const DialogTemplate& RowOptionsTemplate();     // BODY_DEF
const DialogTemplate& ColumnOptionsTemplate();  // FRAME2_TITLE
const DialogTemplate& SimpleOptionsTemplate();  // HTML_INDEX_ONLY
const DialogTemplate& FileNameMessageTemplate();  // HTML_FILE_NAME

inline constexpr int kHtmlWrite = 1195;
inline constexpr int kHtmlCancel = 1188;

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
  void OnInit(Dialog& dialog) override { dialog.SetText(1223, name_); }
  void OnCommand(Dialog& dialog, int id, Notify) override {
    if (id != kHtmlWrite) return;
    if (dialog.IsChecked(1224)) show_ = 0;
    dialog.End(1);
  }

 private:
  const std::string& name_;
  int& show_;
};

}  // namespace vantry
