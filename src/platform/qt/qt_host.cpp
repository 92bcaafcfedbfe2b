/*
 * Serves the Qt host's user-facing requests: message boxes, the wait cursor, template dialogs and
 * panels, file dialogs, the clipboard, help and print preview. In scripted mode nothing is shown;
 * answers come from queues consumed front first (`dialog_scripts`, `file_answers`) or from
 * `script`, and anything without an answer is logged in `problems`. In batch mode message boxes
 * are written to standard error instead. `MessageBox`, `RunModal`, `FileDialog` and `PrintPreview`
 * bump `modal_count`; `RunModal` does so only once its template is found.
 */
#include "platform/qt/qt_host.h"

#include <QPrintPreviewDialog>
#include <QPrinter>

#include <QTextBrowser>

#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>
#include <iostream>

#include "platform/qt/qt_dialog.h"
#include "platform/qt/qt_text.h"

namespace vantry {
namespace {

// "*.VNT" matched whatever the case of the name: "*.[Vv][Nn][Tt]".
QString AnyCasePattern(std::string_view pattern) {
  QString out;
  for (char ch : pattern) {
    const QChar c = QChar::fromLatin1(ch);
    // Each byte is taken as Latin-1, so only letters are bracketed; '*', '.' and '?' pass through
    // unchanged.
    if (c.isLetter()) out += QStringLiteral("[%1%2]").arg(c.toUpper()).arg(c.toLower());
    else out += c;
  }
  return out;
}

}  // namespace

// Leaves the path alone when there is no extension to add, when the name already has a suffix, or
// when there is no file name (a path ending in a separator); "notes" with "vnt" becomes
// "notes.vnt".
std::string WithDefaultExtension(const std::string& path, const std::string& extension) {
  if (extension.empty()) return path;
  const QFileInfo info(QString::fromStdString(path));
  if (!info.suffix().isEmpty() || info.fileName().isEmpty()) return path;
  return path + "." + extension;
}

MbResult QtHost::MessageBox(std::string_view text, std::string_view caption, MbIcon icon, MbButtons buttons) {
  ++modal_count;
  if (scripted_) return script.MessageBox(text, caption, icon, buttons);
  if (batch_) {
    ConsoleHost console(std::cerr);
    return console.MessageBox(text, caption, icon, buttons);
  }
  QMessageBox box(owner_);
  box.setWindowTitle(ToQt(caption));
  box.setText(ToQt(text).trimmed());
  switch (icon) {
    case MbIcon::Stop: box.setIcon(QMessageBox::Critical); break;
    case MbIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MbIcon::Exclamation: box.setIcon(QMessageBox::Warning); break;
    case MbIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MbIcon::None: break;
  }
  switch (buttons) {
    case MbButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MbButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case MbButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MbButtons::YesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
  }
  // A cursor left waiting by a long operation must not sit over the question.
  const bool waiting = QApplication::overrideCursor() != nullptr;
  if (waiting) QApplication::setOverrideCursor(Qt::ArrowCursor);
  const int pressed = box.exec();
  if (waiting) QApplication::restoreOverrideCursor();
  switch (pressed) {
    case QMessageBox::Yes: return MbResult::Yes;
    case QMessageBox::No: return MbResult::No;
    case QMessageBox::Cancel: return MbResult::Cancel;
    case QMessageBox::Ok: return MbResult::Ok;
    default: break;
  }
  // Closed without a button: as Cancel where there is one.
  return buttons == MbButtons::YesNo ? MbResult::No : (buttons == MbButtons::Ok ? MbResult::Ok : MbResult::Cancel);
}

// `wait_depth` is counted in scripted mode too, but the Qt cursor stack is only touched outside
// it; each Begin must be matched by one End.
void QtHost::BeginWaitCursor() {
  ++wait_depth;
  if (!scripted_) QApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtHost::EndWaitCursor() {
  --wait_depth;
  if (!scripted_) QApplication::restoreOverrideCursor();
}

int QtHost::RunModal(std::string_view template_name, DialogProc& proc) {
  const DialogTemplate* tmpl = FindDialogTemplate(template_name);
  // A missing template returns 0 without counting a modal or calling the procedure.
  if (!tmpl) {
    problems.push_back("no dialog template " + std::string(template_name));
    return 0;
  }
  if (scripted_) opened_dialogs.emplace_back(template_name);
  ++modal_count;
  QtDialog dialog(*tmpl, proc, owner_, false);
  dialog.Initialize();
  // The procedure may call End during initialisation; the dialog is then never shown and no script
  // is consumed.
  if (dialog.Ended()) return dialog.result_code();
  if (scripted_) {
    // Scripts must come in the exact order dialogs open; a mismatch leaves the queue untouched and
    // returns 0.
    if (dialog_scripts.empty() || dialog_scripts.front().first != template_name) {
      problems.push_back("unscripted dialog " + std::string(template_name));
      return 0;
    }
    auto script = std::move(dialog_scripts.front().second);
    dialog_scripts.pop_front();
    // Lists are synced lazily, so entries added during Initialize are pushed to the widgets before
    // the script inspects them.
    dialog.SyncLists();
    script(dialog);
    if (!dialog.Ended()) problems.push_back("dialog " + std::string(template_name) + " was left open");
    return dialog.result_code();
  }
  // exec runs a local event loop until the procedure ends the dialog; `result_code` then holds the
  // value passed to End.
  dialog.exec();
  return dialog.result_code();
}

// Returns nullptr for an unknown template without recording a problem. The new panel has `parent`
// as its Qt parent, which deletes it along with itself.
QtDialog* QtHost::CreatePanel(std::string_view template_name, DialogProc& proc, QWidget* parent, double scale) {
  const DialogTemplate* tmpl = FindDialogTemplate(template_name);
  if (!tmpl) return nullptr;
  auto* dialog = new QtDialog(*tmpl, proc, parent, true, scale);
  dialog->Initialize();
  return dialog;
}

std::optional<std::string> QtHost::FileDialog(FileDialogSettings& settings, bool save) {
  ++modal_count;
  if (scripted_) {
    // The request is logged before the answer check, so unscripted file dialogs still show up in
    // `file_requests`.
    FileRequest request{save, settings.title, settings.default_extension, settings.initial_file, {}};
    for (const auto& f : settings.filters) request.patterns.emplace_back(f.pattern);
    file_requests.push_back(request);
    if (file_answers.empty()) {
      problems.push_back("unscripted file dialog");
      return std::nullopt;
    }
    auto answer = file_answers.front();
    file_answers.pop_front();
    // A queued nullopt stands for a cancelled dialog and is returned as is.
    if (answer) *answer = WithDefaultExtension(*answer, settings.default_extension);
    return answer;
  }
  QFileDialog dialog(owner_);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setOption(QFileDialog::HideNameFilterDetails);
  if (!settings.title.empty()) dialog.setWindowTitle(QString::fromStdString(settings.title));
  QStringList filters;
  for (const auto& f : settings.filters)
    filters << QStringLiteral("%1 (%2)").arg(ToQt(f.description), AnyCasePattern(f.pattern));
  dialog.setNameFilters(filters);
  // An out-of-range filter index is ignored and Qt keeps its first filter selected.
  if (settings.filter_index >= 0 && settings.filter_index < filters.size())
    dialog.selectNameFilter(filters[settings.filter_index]);
  dialog.setDefaultSuffix(QString::fromStdString(settings.default_extension));
  if (!settings.initial_file.empty()) dialog.selectFile(QString::fromStdString(settings.initial_file));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString chosen = dialog.selectedFiles().front();
  // Files named later without a folder are written beside the chosen one.
  QDir::setCurrent(QFileInfo(chosen).absolutePath());
  // If Qt's default suffix has already been appended, the name has a suffix and is returned
  // unchanged.
  return WithDefaultExtension(chosen.toStdString(), settings.default_extension);
}

std::optional<std::string> QtHost::GetOpenFileName(FileDialogSettings& settings) { return FileDialog(settings, false); }
std::optional<std::string> QtHost::GetSaveFileName(FileDialogSettings& settings) { return FileDialog(settings, true); }

void QtHost::SetClipboardText(std::string_view text) {
  // The copy in `clipboard` is kept even when no system clipboard exists.
  clipboard = std::string(text);
  if (QClipboard* cb = QApplication::clipboard()) cb->setText(ToQt(text));
}

void QtHost::OpenHelp(const std::string& path) {
  help_opened = path;
  // The browser is created once and reused. Its source is set even in scripted mode, but it is
  // only shown outside it.
  if (!help_window_) {
    help_window_ = new QTextBrowser(owner_);
    help_window_->setWindowFlag(Qt::Window);
    help_window_->setAttribute(Qt::WA_DeleteOnClose);
    help_window_->setWindowTitle(QStringLiteral("Vantry Help"));
    help_window_->setOpenExternalLinks(true);  // links out of the help go to the browser
    help_window_->resize(640, 600);
  }
  help_window_->setSource(QUrl::fromLocalFile(QString::fromStdString(path)));
  if (!scripted_) {
    help_window_->show();
    help_window_->raise();
    help_window_->activateWindow();
  }
}

void QtHost::PrintPreview(const std::function<void(QPrinter&)>& setup,
                          const std::function<void(QPrinter&)>& paint) {
  ++modal_count;
  // Scripted runs only count the preview; neither `setup` nor `paint` is called.
  if (scripted_) {
    ++print_previews;
    return;
  }
  QPrinter printer(QPrinter::HighResolution);
  setup(printer);
  QPrintPreviewDialog dialog(&printer, owner_);
  // `paint` may run many times, once for each repaint the preview asks for. Capturing by reference
  // works because exec blocks until the dialog closes.
  QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* p) { paint(*p); });
  dialog.exec();
}

}  // namespace vantry
