// What the desktop program's parts need from the window system beyond the
// core's Host: dialogs from templates, file dialogs, clipboard and help.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dialog.h"
#include "platform/host.h"

namespace vantry {

// One (description, pattern) pair of a file dialog's filter list.
struct FileFilter {
  std::string_view description;
  std::string_view pattern;
};

// The settings record that every open and save dialog of the program shares.
struct FileDialogSettings {
  std::vector<FileFilter> filters;
  int filter_index = 0;
  std::string default_extension = "VNT";
  std::string title;         // empty: the dialog's own title
  std::string initial_file;  // path or name shown first
};

class UiHost : public Host {
 public:
  // Runs a modal dialog from its template; the result is what the procedure
  // passed to End (0 when the template is unknown).
  virtual int RunModal(std::string_view template_name, DialogProc& proc) = 0;
  // Returns the chosen path (with the default extension added to a name typed
  // without one), or nothing when cancelled.
  virtual std::optional<std::string> GetOpenFileName(FileDialogSettings& settings) = 0;
  virtual std::optional<std::string> GetSaveFileName(FileDialogSettings& settings) = 0;
  virtual void SetClipboardText(std::string_view text) = 0;  // UTF-8
  virtual void OpenHelp(const std::string& path) = 0;
};

}  // namespace vantry
