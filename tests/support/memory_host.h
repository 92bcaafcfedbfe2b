// A window system kept in memory for tests: dialogs are MemoryDialogs driven
// by queued scripts, file dialogs and message boxes answer from queues, the
// clipboard and help requests are recorded. Whatever nobody scripted lands in
// `problems`.
#pragma once

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/host.h"
#include "platform/ui_host.h"
#include "support/memory_dialog.h"

namespace vantry::testing {

class MemoryHost : public UiHost {
 public:
  // What the user does in one opened dialog: types, clicks, and closes it.
  using DialogScript = std::function<void(MemoryDialog&)>;

  MbResult MessageBox(std::string_view text, std::string_view caption, MbIcon icon, MbButtons buttons) override {
    return script.MessageBox(text, caption, icon, buttons);
  }
  void BeginWaitCursor() override { script.BeginWaitCursor(); }
  void EndWaitCursor() override { script.EndWaitCursor(); }

  // Builds the dialog from its registered template, initialises it and, unless
  // the initialisation already ended it, runs the next queued script, which
  // must be meant for this template and must end the dialog.
  int RunModal(std::string_view template_name, DialogProc& proc) override;
  std::optional<std::string> GetOpenFileName(FileDialogSettings& settings) override { return FileDialog(settings, false); }
  std::optional<std::string> GetSaveFileName(FileDialogSettings& settings) override { return FileDialog(settings, true); }
  void SetClipboardText(std::string_view text) override { clipboard = std::string(text); }
  void OpenHelp(const std::string& path) override { help_opened.push_back(path); }

  // Queues the user's actions for the next dialog, which must be `template_name`.
  void Expect(std::string template_name, DialogScript action) {
    dialog_scripts.emplace_back(std::move(template_name), std::move(action));
  }

  struct FileRequest {
    bool save;
    std::string title;
    std::string initial_file;
  };

  ScriptedHost script;  // message boxes: recorded, answered from its queue
  std::vector<ScriptedHost::Message>& messages = script.messages;
  std::deque<MbResult>& answers = script.answers;
  std::deque<std::pair<std::string, DialogScript>> dialog_scripts;
  std::vector<std::string> opened_dialogs;
  std::vector<FileRequest> file_requests;
  std::deque<std::optional<std::string>> file_answers;  // returned as they are
  std::string clipboard;
  std::vector<std::string> help_opened;
  std::vector<std::string> problems;

 private:
  std::optional<std::string> FileDialog(const FileDialogSettings& settings, bool save);
};

}  // namespace vantry::testing
