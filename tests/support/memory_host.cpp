/*
 * Runs modal dialogs and file dialogs against queues the test filled beforehand. Whenever a queue
 * lacks the expected answer, it adds a line to problems and answers 0 or no file.
 */
#include "support/memory_host.h"

namespace vantry::testing {

int MemoryHost::RunModal(std::string_view template_name, DialogProc& proc) {
  const DialogTemplate* tmpl = FindDialogTemplate(template_name);
  if (!tmpl) {
    problems.push_back("no dialog template " + std::string(template_name));
    return 0;
  }
  opened_dialogs.emplace_back(template_name);
  MemoryDialog dialog(*tmpl, proc);
  dialog.Initialize();
  // A dialog that its initialisation already ended uses up no script.
  if (dialog.Ended()) return dialog.result();
  // A script meant for another template stays queued.
  if (dialog_scripts.empty() || dialog_scripts.front().first != template_name) {
    problems.push_back("unscripted dialog " + std::string(template_name));
    return 0;
  }
  const DialogScript action = std::move(dialog_scripts.front().second);
  dialog_scripts.pop_front();
  action(dialog);
  if (!dialog.Ended()) problems.push_back("dialog " + std::string(template_name) + " was left open");
  return dialog.result();
}

std::optional<std::string> MemoryHost::FileDialog(const FileDialogSettings& settings, bool save) {
  // The request is recorded even when no answer is queued.
  file_requests.push_back({save, settings.title, settings.initial_file});
  if (file_answers.empty()) {
    problems.push_back("unscripted file dialog");
    return std::nullopt;
  }
  std::optional<std::string> answer = std::move(file_answers.front());
  file_answers.pop_front();
  return answer;
}

}  // namespace vantry::testing
