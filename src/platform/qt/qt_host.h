// The desktop program's host: Qt message boxes, dialogs from templates, file
// dialogs, clipboard and help. In scripted mode (tests) nothing is shown:
// message boxes and file dialogs take their answers from queues and modal
// dialogs are driven by scripts, all offscreen.
#pragma once

#include <QPointer>
#include <QTextBrowser>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui_host.h"

class QPrinter;
class QWidget;

namespace vantry {

class QtDialog;

class QtHost : public UiHost {
 public:
  explicit QtHost(bool scripted = false) : scripted_(scripted) {}

  void set_owner(QWidget* owner) { owner_ = owner; }
  QWidget* owner() const { return owner_; }
  bool scripted() const { return scripted_; }
  // Batch mode (vantry --pdf): no window may wait for an answer; a message
  // goes to standard error and takes its default answer.
  void set_batch(bool batch) { batch_ = batch; }

  MbResult MessageBox(std::string_view text, std::string_view caption, MbIcon icon, MbButtons buttons) override;
  void BeginWaitCursor() override;
  void EndWaitCursor() override;
  int RunModal(std::string_view template_name, DialogProc& proc) override;
  std::optional<std::string> GetOpenFileName(FileDialogSettings& settings) override;
  std::optional<std::string> GetSaveFileName(FileDialogSettings& settings) override;
  void SetClipboardText(std::string_view text) override;
  void OpenHelp(const std::string& path) override;

  // A print preview of the pages `paint` paints, from which the user prints
  // (the printer's own dialog); `setup` prepares the printer first. In
  // scripted mode nothing is shown and the request is counted.
  void PrintPreview(const std::function<void(QPrinter&)>& setup, const std::function<void(QPrinter&)>& paint);
  int print_previews = 0;

  // Creates a modeless dialog as a child panel of `parent`.
  QtDialog* CreatePanel(std::string_view template_name, DialogProc& proc, QWidget* parent, double scale = 1.0);

  // Scripted mode: message boxes are answered as the core's scripted host answers them.
  struct FileRequest {
    bool save;
    std::string title, default_extension, initial_file;
    std::vector<std::string> patterns;
  };
  ScriptedHost script;
  std::vector<ScriptedHost::Message>& messages = script.messages;
  std::deque<MbResult>& answers = script.answers;
  std::vector<FileRequest> file_requests;
  std::deque<std::optional<std::string>> file_answers;
  std::deque<std::pair<std::string, std::function<void(Dialog&)>>> dialog_scripts;
  std::vector<std::string> opened_dialogs;
  std::vector<std::string> problems;  // a dialog or file request nobody scripted
  std::string clipboard;
  std::string help_opened;
  // The program's own help window: it needs no web browser (none may start,
  // for example as root).
  QTextBrowser* help_window() const { return help_window_; }
  int wait_depth = 0;
  int modal_count = 0;  // message boxes, dialogs and file dialogs shown so far

 private:
  std::optional<std::string> FileDialog(FileDialogSettings& settings, bool save);

  bool scripted_;
  bool batch_ = false;
  QPointer<QWidget> owner_;
  QPointer<QTextBrowser> help_window_;
};

// Adds `extension` to a file name typed without one.
std::string WithDefaultExtension(const std::string& path, const std::string& extension);

}  // namespace vantry
