// The desktop program: start-up, the main window's commands and the book
// commands (New, Open, Save, Save As, Delete, Display, Find All, Exit).
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "model/book.h"
#include "click/click.h"
#include "editor/editor.h"
#include "find/find.h"
#include "find/find_dialogs.h"
#include "html/html.h"
#include "transfer/mapping_dialogs.h"
#include "platform/profile.h"
#include "platform/qt/main_window.h"
#include "platform/qt/print_pages.h"
#include "platform/qt/qt_host.h"
#include "session/book_session.h"
#include "view/card_view.h"
#include "view/name_panel.h"

namespace vantry {

class QtDialog;

struct AppOptions {
  std::string command_line_book;  // the book named on the command line, or empty
  std::string settings_dir;       // folder of vantry.ini
  std::vector<std::string> data_dirs;  // where the installed demo book and help page are looked for
  bool show = true;               // show the window (tests run without showing it)
};

class App : public WindowEvents, public NamePanelHost, public ClickHost, public SessionObserver {
 public:
  App(QtHost& host, AppOptions options);
  ~App() override;

  // Reads the settings file, creates the window and the name panel, and opens
  // the first book. False when the window cannot be made.
  bool StartUp();

  // WindowEvents
  void OnCommand(int id) override;
  void OnPaint() override;
  bool OnClose() override;
  void OnLButtonUp(int x, int y, bool shift, bool control) override;
  void OnLButtonDblClk(int x, int y) override;
  bool OnKey(const QKeyEvent& key) override;
  void OnContextMenu(const QPoint& global, bool from_keyboard) override;
  void OnResize() override;
  // The current card's actions as the context menu offers them: label and command.
  std::vector<std::pair<std::string, std::function<void()>>> CardActions();

  // SessionObserver: the book changed; bring the window up to date.
  void OnRefresh(unsigned what) override;

  // NamePanelHost
  void PanelAdd() override;
  void PanelEdit() override;
  void PanelDelete() override;
  void ClosePopupFirst() override;

  // ClickHost
  void OpenPopup(std::string_view text, int left, int top, int width, int height, bool scroll_bar,
                 int control_id) override;
  void DestroyPopup() override;
  PopupMetrics Metrics() override;
  void CopyToClipboard(std::string_view text) override;
  void ShowEmailMessage() override;
  void SelectEntry(std::string_view text) override;
  void SelectLastName(std::string_view last) override;

  MainWindow& window() { return *window_; }
  BookSession& session() { return session_; }
  Book& book() { return session_.book(); }
  CardView& view() { return *view_; }
  NamePanel& panel() { return *panel_; }
  ClickHandler& click() { return *click_; }
  QWidget* popup() const { return popup_; }
  QtDialog* panel_dialog() { return panel_dialog_; }
  QtHost& host() { return host_; }
  std::string settings_path() const { return profile_.path(); }

  // State of the main window.
  FileDialogSettings files;
  int show_email_msg = 1;
  int show_file_name_msg = 1;
  std::string record_body;
  EditorState editor;
  MappingPick import_pick;
  MappingPick export_pick;
  PrintOptions print_options;
  // Writes the shown cards as a PDF in `style` (vantry --pdf); false after
  // saying why on standard error.
  // Without a style, the one last chosen. Refuses the open book, a book
  // another Vantry holds, and a book that shows no card.
  bool WritePdfFile(const std::string& path, std::optional<PrintStyle> style);
  bool ended = false;  // the program has been left (Exit, close, pending exit)
  // View -> Zoom: the binder's size in percent, or following the window.
  int zoom_percent = 100;
  bool zoom_fit = false;
  static constexpr std::array<int, 8> kZoomSteps = {50, 75, 100, 125, 150, 200, 250, 300};

  // Runs the paint request now instead of waiting for the event loop.
  void PaintNow();
  void RequestPaint();
  // Frames the current card while the binder has the keyboard focus.
  void UpdateFocusBox();
  // `shown`: the number of cards shown, when the caller has just counted
  // them (a walk through a large book is not free); -1 counts them.
  std::string Title(int shown = -1) const;
  // The book is open read-only: another Vantry holds its lock.
  bool read_only() const { return session_.read_only(); }
  const BookLock& lock() const { return session_.lock(); }

 private:
  void RunCommand(int id);
  // One step of the zoom in `direction` (0: actual size), then ApplyZoom.
  void Zoom(int direction);
  double Scale() const;
  // Shows the binder and the panel at the zoom chosen.
  void ApplyZoom();
  void ApplyPendingZoom();
  void RepaintAfter(const std::function<void()>& action);
  void New();
  void Open();
  void OpenChosen();
  void Undo(bool redo);
  // The Edit menu's Undo and Redo, named after the steps they take.
  void UpdateUndoCommands();
  void Delete(bool from_panel);
  void Display();
  void FindAll();
  void About();
  void Help();
  void Add();
  void EditCurrent();
  void Mode();
  void Find();
  void WriteRecordPage();
  void ImportText();
  void ExportText();
  void ImportSibling();
  void ImportVCard();
  void ImportCsv();
  void ExportVCard();
  void Print();
  void ExportPdf();
  // Options -> Sync Account and File -> Sync Now (sync_commands.cpp).
  bool SyncAccountDialog();
  void SyncNow();
  // The sync password: the one given this run, else the secret store's,
  // else asked; empty when there is none.
  std::string SyncPassword(const std::string& url, const std::string& user);
  void ForgetRefusedPassword(const std::string& error);
  PrintJob MakePrintJob(const PaperSize& paper);
  bool CardsToPrint();
  bool MergeSibling();
  void WriteSiteCommand(SiteStyle style);
  EditorContext MakeEditorContext();
  FindContext MakeFindContext();
  // Runs a dialog whose answers the book keeps, as one undoable step.
  int RunSettingsDialog(std::string_view step, std::string_view template_name, DialogProc& proc);
  std::string MakeEntryDate();

  // Tells the user which texts were cut to fit a card field.
  void ReportCuts();
  // Tells the user which body tags were replaced by a plain "<body>".
  void WarnUnsafeBodies(const std::vector<std::string>& roles);
  // A save dialog for a file the program writes from the book: the open
  // book itself is refused and the dialog offered again.
  std::optional<std::string> AskOutputFile(const std::vector<FileFilter>& filters, const std::string& title,
                                           const std::string& initial_file, const std::string& extension,
                                           const std::function<std::vector<std::string>(const std::string&)>& files_of = {});
  void ApplyCollationSetting();
  void LoadFirstBook(const std::string& name);
  void ShowBook();
  void WriteSettings();
  void Cleanup();
  void SetTitle(int shown = -1);
  void EnableBookCommands(bool enabled);
  void SetStandardFilters();
  std::optional<std::string> AskFile(bool save, const std::vector<FileFilter>& filters, std::string title,
                                     std::string initial_file, std::string extension = "VNT");
  void ResetBookDefaults();
  void SelectEntryByLastName();
  std::string ResolveDemoBook() const;

  QtHost& host_;
  AppOptions options_;
  ProfileFile profile_;
  BookSession session_;
  Book& book_;
  std::unique_ptr<MainWindow> window_;
  std::unique_ptr<CardView> view_;
  std::unique_ptr<NamePanel> panel_;
  std::unique_ptr<ClickHandler> click_;
  QWidget* popup_ = nullptr;
  QtDialog* panel_dialog_ = nullptr;
  bool paint_scheduled_ = false;
  bool closing_ = false;
  std::string sync_password_;  // given this run: kept in memory only
  std::string loading_path_;  // the book File Open is reading, for the title meanwhile
  QSize content_{700, 356};
  bool zoom_pending_ = false;
};

// Where the main window's client area goes: the stored rectangle while its
// title bar is on one of the screens' available areas (`screens`, the
// primary first), else the first screen's area inside the window frame; an
// empty `stored` (none, or one the start-up checks refused) gives the latter.
QRect PlaceWindow(const QRect& stored, const std::vector<QRect>& screens, int title, int border);

// Default data folders: beside the program (a build tree) and the installed share folder.
std::vector<std::string> DefaultDataDirs(const std::string& program_dir);

}  // namespace vantry
