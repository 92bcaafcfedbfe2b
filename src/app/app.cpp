/*
 * Connects the Qt main window to a book session and to the settings file vantry.ini. StartUp reads
 * the stored placement, zoom, print and export choices, builds the window, the card view, the name
 * panel and the click handler in that order, and opens the first book. Afterwards the session
 * reports its changes through OnRefresh, and mouse, key, menu and command input all pass through
 * RepaintAfter. Dialogs that ask for files go through AskFile, which puts the shared dialog
 * settings back afterwards. The `ended` flag is set in Cleanup, and once it is set the event
 * handlers stop acting.
 */
#include "app/app.h"

#include <QApplication>
#include <QDate>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPageLayout>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "find/find.h"
#include "find/find_dialogs.h"
#include "html/html_dialogs.h"
#include "platform/format.h"
#include "platform/qt/qt_dialog.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/vector_state.h"
#include "platform/text.h"
#include "print/print_dialog.h"
#include "resources/resources.h"
#include "transfer/text_transfer.h"
#include "transfer/csv_dialog.h"
#include "transfer/csv_import.h"
#include "transfer/vcard.h"
#include "view/display_options.h"
#include "view/name_search.h"

#ifndef VANTRY_INSTALLED_DATA_DIR
// Used when the build does not define an install folder; DefaultDataDirs tries it last, after the
// two folders found from the program's own location.
#define VANTRY_INSTALLED_DATA_DIR "/usr/local/share/vantry"
#endif

namespace vantry {
namespace {

namespace fs = std::filesystem;

// The vantry.ini section for the window rectangle, the last book, the zoom, the message switches
// and the print and export choices.
constexpr std::string_view kSection = "Book";

// The filters every file dialog starts from. SetStandardFilters brings them back after each
// dialog, with VNT as the default extension.
const std::vector<FileFilter> kStandardFilters = {
    {"Text Files (*.VNT)", "*.VNT"}, {"Database Files(*.LRB)", "*.LRB"}, {"All Files (*.*)", "*"}};
// Used only by the session's save-name question set up in the constructor.
const std::vector<FileFilter> kDatabaseFilters = {{"Database Files (*.VNT)", "*.VNT"}, {"All Files (*.*)", "*"}};
const std::vector<FileFilter> kSiblingFilters = {{"Database Files (*.LRB)", "*.LRB"}, {"All Files (*.*)", "*"}};
const std::vector<FileFilter> kWebPageFilters = {{"Web Pages (*.htm *.html)", "*.htm *.html"}, {"All Files (*)", "*"}};
const std::vector<FileFilter> kVCardFilters = {{"vCard Files (*.vcf)", "*.vcf"}, {"All Files (*.*)", "*"}};
const std::vector<FileFilter> kCsvFilters = {{"CSV Files (*.csv)", "*.csv"},
                                             {"Text Files (*.txt *.csv)", "*.txt *.csv"},
                                             {"All Files (*)", "*"}};
const std::vector<FileFilter> kPdfFilters = {{"PDF Files (*.pdf)", "*.pdf"}, {"All Files (*.*)", "*"}};
const std::vector<FileFilter> kTextFilters = {{"Text Files (*.DMP)", "*.DMP"},
                                              {"Database Files(*.VNT)", "*.VNT"},
                                              {"Text Files (*.txt *.csv)", "*.txt *.csv"},
                                              {"All Files (*)", "*"}};

// A dialog that only closes: OK and Cancel end it.
class CloseOnlyProc : public DialogProc {
 public:
  // OK ends the dialog with 1 and Cancel with 0; every other control id is ignored.
  void OnCommand(Dialog& dialog, int id, Notify) override {
    if (id == kIdOk || id == kIdCancel) dialog.End(id == kIdOk ? 1 : 0);
  }
};

// The lines an import's message gives for cards named by organisation or
// e-mail address and for bytes that were no UTF-8.
std::string NamedAndDecodedLines(int named_from_other, std::size_t not_utf8) {
  // Each line begins with a newline so the result can be appended straight to a message. It is
  // empty when both counts are zero; named_from_other 2 and not_utf8 0, for example, give one line
  // that starts "2 cards had".
  std::string lines;
  if (named_from_other)
    lines += "\n" + std::to_string(named_from_other) + (named_from_other == 1 ? " card had" : " cards had") +
             " no name and is named by its organisation or e-mail address.";
  if (not_utf8)
    lines += "\n" + std::to_string(not_utf8) + " byte sequences said to be UTF-8 are none; they show as \"\uFFFD\".";
  return lines;
}

}  // namespace

// The screens list is expected to have the primary screen first, because the fallback uses
// screens.front(). A 1024x768 area stands in when there is no screen. inside() takes the title bar
// and borders off an area: area (0,0,1920,1080) with title 30 and border 4 becomes
// (4,34,1912,1042).
QRect PlaceWindow(const QRect& stored, const std::vector<QRect>& screens, int title, int border) {
  const QRect first = screens.empty() ? QRect(0, 0, 1024, 768) : screens.front();
  auto inside = [&](const QRect& area) {
    return QRect(area.left() + border, area.top() + title + border, area.width() - 2 * border,
                 area.height() - title - 2 * border);
  };
  // With no stored rectangle the window fills the usable part of the first screen.
  if (stored.isEmpty()) return inside(first);
  // The title bar must be on a screen, where the user can take hold of it.
  const QRect bar(stored.left(), stored.top() - title - border, stored.width(), title);
  // The screen with the largest overlap with the title bar wins. Because the test is a strict
  // "greater", an equal overlap keeps the earlier screen, which is the primary one.
  const QRect* best = nullptr;
  int best_area = 0;
  for (const QRect& area : screens) {
    const QRect common = area.intersected(bar);
    const int size = common.isEmpty() ? 0 : common.width() * common.height();
    if (size > best_area) best = &area, best_area = size;
  }
  // Enough of the title bar must show: at least min(100, width) times min(title, 8) square pixels.
  // With an 800-wide window and a 30-pixel title that is 100 x 8 = 800.
  if (best && best_area >= std::min(100, stored.width()) * std::min(title, 8)) {
    // On that screen, and no larger than it: every edge within reach.
    const QRect room = inside(*best);
    // The window keeps its stored corner but shrinks to the room, then is pushed back from the
    // right and bottom edges. The top is checked last, so the title bar stays in reach even after
    // the bottom has moved.
    QRect placed(stored.topLeft(), QSize(std::min(stored.width(), room.width()), std::min(stored.height(), room.height())));
    if (placed.right() > room.right()) placed.moveRight(room.right());
    if (placed.bottom() > room.bottom()) placed.moveBottom(room.bottom());
    if (placed.top() < room.top()) placed.moveTop(room.top());
    return placed;
  }
  // Off every screen: brought back onto the first, as large as it was where it fits.
  const QRect room = inside(first);
  // The stored size is kept where it fits, but the position becomes the room's top-left corner.
  return QRect(room.topLeft(), QSize(std::min(stored.width(), room.width()), std::min(stored.height(), room.height())));
}

// Help and ResolveDemoBook use the first of these folders that holds the file they look for, so
// the program's own folder takes precedence over an installed copy.
std::vector<std::string> DefaultDataDirs(const std::string& program_dir) {
  return {program_dir, program_dir + "/../share/vantry", VANTRY_INSTALLED_DATA_DIR};
}

// The profile lives in the settings folder. ask_save_name lets the session ask for a file name
// through this App's dialog, with the database filters and the current name filled in.
App::App(QtHost& host, AppOptions options)
    : host_(host),
      options_(std::move(options)),
      profile_(options_.settings_dir + "/vantry.ini"),
      session_(host),
      book_(session_.book()) {
  session_.AddObserver(this);
  session_.ask_save_name = [this](const std::string& current) {
    return AskFile(true, kDatabaseFilters, "Address Book", current);
  };
}

// Removing the observer stops the session from calling OnRefresh on an App that is being
// destroyed.
App::~App() {
  session_.RemoveObserver(this);
  if (window_) window_->hide();
}

// ---- start-up ----

bool App::StartUp() {
  // Resources are registered before any dialog template is used, and the profile is loaded before
  // any value is read from it.
  RegisterResources();
  profile_.Load();

  // The primary screen goes first because PlaceWindow falls back to the first entry of this list.
  std::vector<QRect> screens;
  if (QGuiApplication::primaryScreen()) screens.push_back(QGuiApplication::primaryScreen()->availableGeometry());
  for (const QScreen* screen : QGuiApplication::screens())
    if (screen != QGuiApplication::primaryScreen()) screens.push_back(screen->availableGeometry());
  // The style's title-bar height and frame width let PlaceWindow allow for the window decoration
  // around the client rectangle.
  const int caption = QApplication::style()->pixelMetric(QStyle::PM_TitleBarHeight);
  const int border = QApplication::style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);

  // A book named on the command line is always the one opened; the stored
  // name (an absolute path, so it works from any folder) only without one.
  const std::string& named = options_.command_line_book;
  std::string name;
  // The stored path is read with a 4096-byte limit, and only when the command line names no book.
  if (named.empty()) profile_.GetString(kSection, "FileName", "", name, 4096);
  QRect placement;  // empty: none stored
  std::string value;
  if (profile_.GetString(kSection, "left", "", value) > 0) {
    const int left = static_cast<int>(ParseDecimal(value));
    const int top = profile_.GetString(kSection, "top", "", value) > 0 ? static_cast<int>(ParseDecimal(value)) : 0;
    const bool has_right = profile_.GetString(kSection, "right", "", value) > 0;
    const int width = has_right ? static_cast<int>(ParseDecimal(value)) - left : 0;
    const int height =
        profile_.GetString(kSection, "bottom", "", value) > 0 ? static_cast<int>(ParseDecimal(value)) - top : 0;
    placement = QRect(left, top, width, height);
  } else {
    name.clear();  // no stored placement: a first start, which opens the demo book
  }
  if (!named.empty()) name = named;
  if (profile_.GetString(kSection, "email_msg", "", value) > 0) show_email_msg = static_cast<int>(ParseDecimal(value));
  if (profile_.GetString(kSection, "file_name_msg", "", value) > 0)
    show_file_name_msg = static_cast<int>(ParseDecimal(value));
  if (profile_.GetString(kSection, "zoom", "", value) > 0) {
    const long long percent = ParseDecimal(value);
    // A value the program never writes (0, text, far out of range) means the actual size.
    zoom_percent = percent >= kZoomSteps.front() && percent <= kZoomSteps.back() ? static_cast<int>(percent) : 100;
  }
  if (profile_.GetString(kSection, "fit", "", value) > 0) zoom_fit = ParseDecimal(value) != 0;
  profile_.GetString(kSection, "print_style", "", value);
  PrintStyleByName(value, print_options.style);
  if (profile_.GetString(kSection, "label_sheet", "", value) > 0)
    print_options.label_sheet = std::clamp(static_cast<int>(ParseDecimal(value)), 0,
                                           static_cast<int>(LabelSheets().size()) - 1);
  if (profile_.GetString(kSection, "label_start", "", value) > 0)
    print_options.label_start = std::max(0, static_cast<int>(ParseDecimal(value)) - 1);
  profile_.GetString(kSection, "paper", "", value);
  // Only A4 and Letter are kept; any other value becomes empty.
  print_options.paper = value == "A4" || value == "Letter" ? value : "";
  profile_.GetString(kSection, "export_encoding", "", value);
  // An export encoding name that is unknown or empty falls back to Windows-1252.
  export_pick.encoding = TextEncodingByName(value).value_or(TextEncoding::kCp1252);
  // The collation is set before any book is read, so the first name list already uses it. An
  // unknown name shows a message box before the window exists.
  ApplyCollationSetting();
  // A stored window more than 50 pixels off to the left, narrower than 300 or lower than 250
  // counts as none. A width of 200, for example, leads to the full first screen.
  if (placement.left() < -50 || placement.width() < 300 || placement.height() < 250) placement = QRect();
  placement = PlaceWindow(placement, screens, caption, border);

  // Setting the host's owner makes the window the parent of later dialogs. The book commands stay
  // disabled until a book is shown.
  window_ = std::make_unique<MainWindow>(*this, LorbinMenu(), SpeedKeys());
  window_->setWindowTitle(QStringLiteral("Address Book"));
  window_->setGeometry(placement);
  host_.set_owner(window_.get());
  EnableBookCommands(false);
  SetStandardFilters();
  UpdateUndoCommands();

  // The view comes first because the panel and the click handler take it. on_select_entry then
  // routes the view's selections to the panel.
  view_ = std::make_unique<CardView>(book_, window_->canvas().dc());
  panel_ = std::make_unique<NamePanel>(book_, *view_, *this);
  view_->on_select_entry = [this](const std::string& text) { panel_->SelectEntry(text); };
  click_ = std::make_unique<ClickHandler>(book_, *view_, window_->canvas().dc(), *this);
  // With options_.show false the window is still built but not shown. The first paint happens
  // either way.
  if (options_.show) window_->show();
  PaintNow();

  QFont card_font(QStringLiteral("Times New Roman"));
  card_font.setStyleHint(QFont::Serif);
  // The loop tries sizes from 17 pixels down to 7 and stops at the first whose line height is 17
  // or less. If none fits, the font stays at 7 pixels, the last size set.
  for (int px = 17; px > 6; --px) {  // the largest font whose cell is 17 pixels high
    card_font.setPixelSize(px);
    if (QFontMetrics(card_font).height() <= 17) break;
  }
  window_->canvas().dc().SetCardFont(card_font);
  ResetBookDefaults();

  // The panel sits at x 496, to the right of the binder. A panel 200 wide and 300 high gives
  // content_ of 496+200+4 = 700 by max(356, 306) = 356.
  panel_dialog_ = host_.CreatePanel("SEL_NAME", *panel_, &window_->canvas());
  if (panel_dialog_) {
    panel_->Attach(panel_dialog_);
    panel_dialog_->move(496, 2);
    panel_dialog_->show();
    // What is drawn, in the binder's coordinates: the binder and the panel beside it.
    content_ = QSize(496 + panel_dialog_->width() + 4, std::max(356, 2 + panel_dialog_->height() + 4));
  }
  window_->canvas().setMinimumSize(content_);  // a smaller window scrolls

  // Nothing named on the command line and no stored placement: the demo book opens.
  if (name.empty()) name = ResolveDemoBook();
  LoadFirstBook(name);
  // ApplyZoom runs after loading, so a stored zoom or Fit setting also rebuilds the panel at that
  // scale.
  ApplyZoom();
  return true;
}

std::string App::ResolveDemoBook() const {
  // A demo.vnt in the current folder is preferred and opened in place.
  if (fs::exists("demo.vnt")) return "demo.vnt";
  // Started from the desktop menu: greet the user with a copy of the
  // installed demo book in their own data folder.
  for (const std::string& dir : options_.data_dirs) {
    const fs::path installed = fs::path(dir) / "demo.vnt";
    std::error_code ec;
    if (!fs::exists(installed, ec)) continue;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // The copy goes to XDG_DATA_HOME/vantry when that variable is set and not empty. Otherwise it
    // goes to HOME/.local/share/vantry, with "." standing in for HOME when HOME is unset.
    const fs::path data = xdg && *xdg ? fs::path(xdg) / "vantry" : fs::path(home ? home : ".") / ".local/share/vantry";
    const fs::path copy = data / "demo.vnt";
    // A copy that already exists is kept, so the user's changes to it survive later starts. If the
    // copy fails, the installed file is opened directly.
    if (!fs::exists(copy, ec)) {
      fs::create_directories(data, ec);
      fs::copy_file(installed, copy, ec);
      if (ec) return installed.string();
    }
    return copy.string();
  }
  // With no installed copy the plain relative name is handed to session_.Open.
  return "demo.vnt";
}

void App::LoadFirstBook(const std::string& name) {
  ClearVectorUpperHalves();  // the window was drawn just now
  session_.Open(name);
}

void App::ReportCuts() {
  // Texts longer than a card field holds are recorded by the store. Only the first five are
  // listed; with 7 cuts, two lines are shown and then "... and 2 more.". The list is cleared
  // before the message box, so a RepaintAfter reached during the box finds nothing left to report.
  const auto& cuts = book_.store.cuts();
  if (cuts.empty()) return;
  constexpr std::size_t kShown = 5;
  std::string text = "These texts were longer than a card field holds (32767 bytes) and were cut:";
  for (std::size_t i = 0; i < cuts.size() && i < kShown; ++i)
    text += "\n" + EntryText(book_.store, cuts[i].card) + ": " + std::string(SlotLabel(cuts[i].slot)) + ", " +
            std::to_string(cuts[i].length) + " bytes";
  if (cuts.size() > kShown) text += "\n... and " + std::to_string(cuts.size() - kShown) + " more.";
  book_.store.ClearCuts();
  host_.MessageBox(text, "Vantry", MbIcon::Exclamation, MbButtons::Ok);
}

// The end of start-up and Open: the book's first card on the sheet.
void App::ShowBook() {
  // The order matters: the first card becomes current before the layout and the sheet are drawn,
  // and the panel selection follows the drawn card.
  EnableBookCommands(true);
  book_.store.set_current(book_.store.First());
  view_->ComputeCardLayout();
  view_->BlankColumns();
  view_->ShowSheet(book_.store.current());
  SelectEntryByLastName();
}

void App::ResetBookDefaults() {
  // record_body is taken from the freshly reset settings, so the HTML page body matches a new
  // book's default.
  ResetBookSettings(book_.settings);
  record_body = book_.settings.col_record_body;
  view_->ClearSheet();
  book_.store.set_current(kNoCard);
  view_->ComputeCardLayout();
}

// One place brings the window up to date with whatever the book session did.
void App::OnRefresh(unsigned what) {
  if (!view_ || !panel_ || ended) return;  // before the window exists, or after the end
  CardStore& store = book_.store;
  // While a file loads, the title shows the path and the file name and the panel is emptied.
  // Nothing else is refreshed on this call.
  if (what & kRefreshLoading) {
    if (!loading_path_.empty())
      window_->setWindowTitle(
          QString::fromStdString(loading_path_ + " - " + fs::path(loading_path_).filename().string()));
    panel_->Reset();
    return;
  }
  // The layout is recomputed before any ShowSheet below uses it.
  if (what & kRefreshLayout) {
    view_->ComputeCardLayout();
    view_->BlankColumns();
  }
  ClearVectorUpperHalves();  // after drawing, before the name list's fill
  // If the book now has cards it was opened and is shown from its first card. Otherwise the sheet
  // loses its card and the book commands are disabled; only together with kRefreshTitle is the
  // window fully reset as for New.
  if (what & kRefreshBook) {
    if (session_.has_cards()) {  // opened
      SetTitle(panel_->ShowNameList());
      ShowBook();
    } else {
      store.set_current(kNoCard);
      EnableBookCommands(false);
      if (what & kRefreshTitle) {  // New: a book without file or cards (an empty file keeps its name up)
        panel_->Reset();
        SetTitle();
        SetStandardFilters();
        ResetBookDefaults();
      }
    }
    UpdateUndoCommands();
    return;
  }
  // After a save the list is refilled and its first line is selected.
  if (what & kRefreshSaved) {
    // Saving showed every hidden card again.
    if (session_.has_cards()) {
      panel_->Refill();
      if (store.current() != kNoCard) view_->ShowSheet(store.current());
      if (Dialog* list = panel_->dialog()) list->SetCurSel(kPanelList, 0);
    }
    view_->current_slot = 0;
  } else if (what & kRefreshCards) {
    panel_->Refill();
    // If there is no current card but the book has cards, the first visible card becomes current.
    // When every card is hidden this can still be kNoCard, and then the sheet is cleared.
    if (store.current() == kNoCard && store.root() != kNoCard) store.set_current(store.FirstVisibleFrom(store.First()));
    if (store.current() != kNoCard) {
      view_->ShowSheet(store.current());
      SelectEntryByLastName();
    } else {
      view_->ClearSheet();
    }
    view_->current_slot = 0;
    // Commands are only switched on here; an empty book leaves them as they were.
    if (session_.has_cards()) EnableBookCommands(true);
  }
  if (what & kRefreshTitle) {
    SetTitle();
    UpdateUndoCommands();
  }
}

void App::UpdateUndoCommands() {
  // The step name follows the verb after a space, with each & doubled so a name cannot add a
  // mnemonic. The step "R&D" gives "&Undo R&&D"; an empty step gives "&Undo" alone.
  auto label = [](std::string_view verb, const std::string& step) {
    std::string text(verb);
    if (!step.empty()) text += " ";
    for (char ch : step) text += ch == '&' ? std::string("&&") : std::string(1, ch);  // no mnemonic from a name
    return QString::fromStdString(text);
  };
  if (QAction* undo = window_->Action(kCmdUndo)) {
    undo->setText(label("&Undo", session_.UndoName()));
    undo->setEnabled(session_.CanUndo());
  }
  if (QAction* redo = window_->Action(kCmdRedo)) {
    redo->setText(label("&Redo", session_.RedoName()));
    redo->setEnabled(session_.CanRedo());
  }
}

void App::Undo(bool redo) {
  // An open note popup is closed first, since the undone step may change the card it shows.
  if (click_->popup_open()) click_->ClosePopup();
  if (redo) session_.Redo();
  else session_.Undo();
}

// ---- window events ----

void App::OnPaint() {
  // The flag is cleared first, so a paint request made while this paint runs schedules a new one.
  paint_scheduled_ = false;
  // While a popup is open nothing is drawn, so the popup is not painted over.
  if (click_->popup_open() || ended) return;
  view_->PaintBinderFrame();
  if (book_.store.current() != kNoCard) {
    view_->ShowSheet(book_.store.current());
    SelectEntryByLastName();
  }
}

void App::PaintNow() { OnPaint(); }

// Requests made before the event loop runs again are merged into one paint. The timer checks the
// flag again because PaintNow may already have painted and cleared it.
void App::RequestPaint() {
  if (paint_scheduled_) return;
  paint_scheduled_ = true;
  QTimer::singleShot(0, window_.get(), [this] {
    if (paint_scheduled_) OnPaint();
  });
}

// Whatever a dialog, a message box or a closed popup covered is painted again.
void App::RepaintAfter(const std::function<void()>& action) {
  // The modal count and the popup state are taken before the action. A repaint is requested
  // afterwards only if host_.modal_count has changed or an open popup was closed.
  const int modals = host_.modal_count;
  const bool popup = click_->popup_open();
  action();
  ReportCuts();
  if (!ended) UpdateFocusBox();
  // A zoom held back by OnResize is applied from the event loop, after the action's dialogs have
  // closed.
  if (zoom_pending_ && !ended) QTimer::singleShot(0, window_.get(), [this] { ApplyPendingZoom(); });
  if (!ended && (host_.modal_count != modals || (popup && !click_->popup_open()))) RequestPaint();
}

void App::OnLButtonUp(int x, int y, bool, bool) {
  if (ended || book_.store.current() == kNoCard) return;
  RepaintAfter([&] { click_->OnMainWindowClick(x, y); });
}

void App::OnLButtonDblClk(int x, int y) {
  // A double-click edits only inside the card areas: x from 25 to 200 or 270 to 465, and y from 50
  // to 180 or 190 to 320. (100,60) edits; (230,60) does nothing.
  const bool in_x = (x >= 25 && x <= 200) || (x >= 270 && x <= 465);
  const bool in_y = (y >= 50 && y <= 180) || (y >= 190 && y <= 320);
  if (ended || !in_x || !in_y || book_.store.current() == kNoCard) return;
  RepaintAfter([&] { EditCurrent(); });
}

bool App::OnKey(const QKeyEvent& key) {
  if (ended || book_.store.current() == kNoCard) return false;
  // Shift and the keypad flag are ignored, so Shift+Down acts like Down. Any other modifier leaves
  // action empty and the key is passed on.
  const Qt::KeyboardModifiers mods = key.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
  std::function<void()> action;
  using Move = ClickHandler::Move;
  // move() wraps a movement into a command that runs later, inside RepaintAfter.
  auto move = [this](Move m) { return [this, m] { click_->MoveBy(m); }; };
  if (mods == Qt::NoModifier) {
    switch (key.key()) {
      case Qt::Key_Down: case Qt::Key_Right: action = move(Move::kNextCard); break;
      case Qt::Key_Up: case Qt::Key_Left: action = move(Move::kPreviousCard); break;
      case Qt::Key_PageDown: action = move(Move::kNextSheet); break;
      case Qt::Key_PageUp: action = move(Move::kPreviousSheet); break;
      case Qt::Key_Home: action = move(Move::kFirstCard); break;
      case Qt::Key_End: action = move(Move::kLastCard); break;
      case Qt::Key_Return: case Qt::Key_Enter: action = [this] { EditCurrent(); }; break;
      default:
        // Only a single ASCII letter jumps by letter; a letter outside ASCII falls through and is
        // not handled.
        if (key.text().size() == 1 && key.text()[0].isLetter() && key.text()[0].unicode() < 128) {
          const char letter = static_cast<char>(key.text()[0].toLatin1());
          action = [this, letter] { click_->Letter(letter); };
        }
    }
  }
  if (!action) return false;
  RepaintAfter([&] {  // which also moves the focus frame
    // A key that closes an open popup does only that; its own action is not carried out.
    if (!click_->ClosePopup()) action();
  });
  return true;
}

// Edit and Delete are always offered for a current card. Copying the e-mail address and showing
// the note are offered only when those fields hold text. The list is empty when there is no
// current card, and then no menu opens.
std::vector<std::pair<std::string, std::function<void()>>> App::CardActions() {
  std::vector<std::pair<std::string, std::function<void()>>> items;
  const CardRef card = book_.store.current();
  if (card == kNoCard) return items;
  items.push_back({"&Edit...", [this] { OnCommand(kCmdEdit); }});
  items.push_back({"&Delete", [this] { OnCommand(kCmdDelete); }});
  if (book_.store.Card(card).len[kEmail] > 0)
    items.push_back({"Copy E-&mail Address", [this] {
                       // The current card is read again when the item is chosen, not taken from
                       // when the menu was built.
                       const CardRef c = book_.store.current();
                       if (c != kNoCard) host_.SetClipboardText(book_.store.Text(c, kEmail));
                     }});
  if (book_.store.Card(card).len[kNote] > 0)
    items.push_back({"Show &Note", [this] { RepaintAfter([this] { click_->ShowNote(); }); }});
  return items;
}

void App::OnContextMenu(const QPoint& global, bool from_keyboard) {
  if (ended) return;
  if (!from_keyboard) {
    // The right button acts on the card under the pointer.
    const double s = window_->canvas().scale();
    const QPoint at = window_->canvas().mapFromGlobal(global);
    const int slot = view_->SlotAt(static_cast<int>(at.x() / s), static_cast<int>(at.y() / s));
    if (slot < 0 || view_->sheet[static_cast<std::size_t>(slot)] == kNoCard) return;
    RepaintAfter([&] { view_->SelectSlot(slot); });
  }
  QMenu menu(window_.get());
  const auto items = CardActions();
  if (items.empty()) return;
  for (const auto& [label, run] : items) menu.addAction(QString::fromStdString(label), run);
  // From the keyboard the menu opens on the current card, not where the pointer is.
  QPoint at = global;
  if (from_keyboard) {
    // From the keyboard, the menu opens 20 binder pixels inside the current card's box, scaled to
    // widget coordinates.
    const int slot = view_->current_slot;
    at = window_->canvas().mapToGlobal(QPoint(view_->BoxLeft(slot) + 20, view_->BoxTop(slot) + 20) *
                                       window_->canvas().scale());
  }
  menu.exec(at);
}

void App::UpdateFocusBox() {
  const CardRef card = book_.store.current();
  const int slot = view_->current_slot;
  // The box spans the card's column width and all of its rows. With no current card it is empty,
  // and the frame is removed.
  const QRect box = card == kNoCard ? QRect()
                                    : QRect(view_->BoxLeft(slot), view_->BoxTop(slot), CardView::kBoxWidth,
                                            CardView::kRowHeight * view_->Rows());
  window_->canvas().SetFocusBox(box);
  // A zoomed binder scrolls to the current card when the keys move it.
  if (!box.isEmpty() && window_->canvas().hasFocus()) {
    const double s = window_->canvas().scale();
    const QPoint centre = box.center() * s;
    window_->scroll_area().ensureVisible(centre.x(), centre.y(), static_cast<int>(box.width() * s / 2) + 8,
                                         static_cast<int>(box.height() * s / 2) + 8);
  }
}

void App::OnCommand(int id) {
  // Every command runs inside RepaintAfter, and none runs after the end.
  if (!ended) RepaintAfter([&] { RunCommand(id); });
}

void App::RunCommand(int id) {
  switch (id) {
    case kCmdHelpIndex: Help(); break;
    case kCmdAdd: Add(); break;
    case kCmdEdit: EditCurrent(); break;
    case kCmdMode: Mode(); break;
    case kCmdFind: Find(); break;
    case kCmdHtmlRecord: WriteRecordPage(); break;
    case kCmdImportText: ImportText(); break;
    case kCmdExport: ExportText(); break;
    case kCmdImportLorbin: ImportSibling(); break;
    case kCmdImportVCard: ImportVCard(); break;
    case kCmdImportCsv: ImportCsv(); break;
    case kCmdExportVCard: ExportVCard(); break;
    case kCmdPrint: Print(); break;
    case kCmdExportPdf: ExportPdf(); break;
    case kCmdHtmlFrameRow: WriteSiteCommand(SiteStyle::kRow); break;
    case kCmdHtmlFrameCol: WriteSiteCommand(SiteStyle::kColumn); break;
    case kCmdHtmlSimple: WriteSiteCommand(SiteStyle::kSimple); break;
    case kCmdNew: New(); break;
    case kCmdOpen: Open(); break;
    case kCmdDelete: Delete(false); break;
    case kCmdExit: window_->close(); break;
    case kCmdAbout: About(); break;
    case kCmdFindAll: FindAll(); break;
    case kCmdDisplay: Display(); break;
    case kCmdSave: session_.Save(); break;
    case kCmdSaveAs: session_.SaveAs(); break;
    case kCmdSyncNow: SyncNow(); break;
    case kCmdSyncAccount: SyncAccountDialog(); break;
    case kCmdUndo: Undo(false); break;
    case kCmdRedo: Undo(true); break;
    case kCmdZoomIn: Zoom(+1); break;
    case kCmdZoomOut: Zoom(-1); break;
    case kCmdZoomActual: Zoom(0); break;
    case kCmdZoomFit:
      zoom_fit = !zoom_fit;
      ApplyZoom();
      break;
    default: break;  // an id no command uses
  }
}

bool App::OnClose() {
  // A close request after Cleanup is let through. Settings are written before the save question,
  // so they are kept even when the user cancels the close.
  if (closing_ || ended) return true;
  WriteSettings();
  // A cancelled save question keeps the window open.
  if (!session_.SavePrompt(PendingRequest::kExit)) return false;
  Cleanup();
  return true;
}

// ---- book commands ----

void App::New() {
  // The pending request tells the session what the save question is for. Only a question that is
  // answered leads to Close.
  if (session_.SavePrompt(PendingRequest::kNew)) session_.Close();
}

void App::Open() {
  if (session_.SavePrompt(PendingRequest::kOpen)) OpenChosen();
}

void App::OpenChosen() {
  const std::optional<std::string> chosen = AskFile(false, kStandardFilters, "", "");
  if (!chosen) return;
  // loading_path_ is read by OnRefresh for the title shown while the file loads, and is cleared
  // once Open returns.
  loading_path_ = *chosen;
  ClearVectorUpperHalves();  // the file dialog drew
  session_.Open(*chosen);
  loading_path_.clear();
}

void App::Delete(bool from_panel) {
  CardStore& store = book_.store;
  const CardRef card = store.current();
  if (card == kNoCard) return;
  // The first name joins the question when, from the panel, it is longer than one character, or,
  // from the window, when it is not a single space. A card whose first name is " " therefore asks
  // only for the last name.
  std::string question = "Delete This Record?\n" + std::string(store.Text(card, kLastName));
  const std::string_view first = store.Text(card, kFirstName);
  if (from_panel ? first.size() > 1 : first != " ") question.append(", ").append(first);
  if (host_.MessageBox(question, "Vantry", MbIcon::Question, MbButtons::YesNo) != MbResult::Yes) return;
  // The panel entry is removed while the card still exists in the store.
  panel_->RemoveEntry(card);
  session_.Delete(card);
  // The first card left on the sheet becomes current, and ShowSheet fills the sheet again from it.
  // The new first slot is then taken once more, because the sheet may have changed.
  if (view_->sheet[0] != kNoCard) store.set_current(view_->sheet[0]);
  view_->ShowSheet(store.current());
  if (view_->sheet[0] != kNoCard) store.set_current(view_->sheet[0]);
  view_->current_slot = 0;
  SelectEntryByLastName();
}

void App::Display() {
  if (book_.store.root() == kNoCard) return;
  // The callback recomputes the layout while the dialog changes settings. Afterwards the first
  // visible card is shown; when no card is visible, current becomes kNoCard and nothing is drawn.
  DisplayOptionsProc proc(book_.settings, [this] { view_->ComputeCardLayout(); });
  RunSettingsDialog("Display Options", "BOOKLIST", proc);
  view_->BlankColumns();
  const CardRef first = book_.store.FirstVisibleFrom(book_.store.First());
  book_.store.set_current(first);
  if (first == kNoCard) return;
  view_->ShowSheet(first);
  SelectEntryByLastName();
}

void App::FindAll() {
  if (book_.store.root() == kNoCard) return;
  // Every hidden card is shown again; the view, the panel and the title then follow.
  ShowAllCards(book_.store);
  FindContext context = MakeFindContext();
  RefreshAfterFind(context);
  SetTitle();
  view_->current_slot = 0;
}

void App::WriteRecordPage() {
  const CardRef card = book_.store.current();
  if (book_.store.root() == kNoCard || card == kNoCard) return;
  const std::optional<std::string> chosen =
      AskOutputFile(kWebPageFilters, "Html Record", PageFileName(book_.store, card), "htm");
  if (!chosen) return;
  // A body tag beyond plain BODY brings the warning before the page is written.
  if (!BodyTagIsSafe(record_body)) WarnUnsafeBodies({"card pages"});
  if (!WriteCardPage(*chosen, book_.store, card, record_body))
    host_.MessageBox("The page could not be written:\n" + *chosen, "Vantry", MbIcon::Exclamation, MbButtons::Ok);
}

void App::WriteSiteCommand(SiteStyle style) {
  // Each site style uses its own options dialog template.
  const char* dialog = style == SiteStyle::kRow ? "BODY_DEF" : style == SiteStyle::kColumn ? "FRAME2_TITLE" : "HTML_INDEX_ONLY";
  // The options, and the name of the index file written, are kept with the book.
  ChangeScope change(session_, "Web Page Options");
  SiteOptionsProc options(style, book_.settings, record_body);
  if (host_.RunModal(dialog, options) == 0) return;
  if (book_.store.root() == kNoCard) return;
  const std::optional<std::string> chosen =
      AskOutputFile(kWebPageFilters, "Html Record", std::string(SiteMainFile(style)), "htm",
                    [&](const std::string& main) { return SiteFiles(book_, style, main); });
  if (!chosen) return;
  SiteResult result;
  {
    WaitCursor wait(host_);
    result = WriteSite(book_, style, *chosen, record_body);
  }
  WarnUnsafeBodies(result.unsafe_bodies);
  if (!result.failed.empty()) {
    std::string list;
    for (const std::string& f : result.failed) list += "\n" + f;
    host_.MessageBox("These files could not be written:" + list, "Vantry", MbIcon::Exclamation, MbButtons::Ok);
  }
  // The message about the index file's name shows until the user turns it off.
  if (show_file_name_msg) {
    FileNameMessageProc message(book_.settings.index_file_name, show_file_name_msg);
    host_.RunModal("HTML_FILE_NAME", message);
  }
}

void App::ImportText() {
  // The mapping the dialogs set and the cards that come in are one step.
  ChangeScope change(session_, "Import Mapping");
  // The phase dialog opens the mapping set-up through this callback. Only a result of 1 goes on to
  // choose a file.
  PhaseDialogProc phase([this] {
    MappingDialogProc setup(book_.settings.import_config, import_pick, true);
    host_.RunModal("IMPORT_CFG1", setup);
  });
  if (host_.RunModal("IMPORT_PHASE1", phase) != 1) return;
  // The slot map is built from the settled mapping before any file is read.
  BuildSlotMap(book_.settings.import_config);
  const std::optional<std::string> chosen = AskFile(false, kTextFilters, "", "");
  if (!chosen) return;
  // One step with the mapping the dialogs set, named after what came in.
  const ImportResult result = session_.ImportText(*chosen, import_pick.encoding);
  // The step is named after the number of cards read; a negative count names it as 0. With 12
  // cards read, for example, the name is CountStepName("Import", 12).
  change.Name(BookSession::CountStepName("Import", static_cast<std::size_t>(std::max(result.cards, 0))));
  if (result.not_utf8)
    host_.MessageBox(std::to_string(result.not_utf8) +
                         " byte sequences of the file are not UTF-8; they show as \"\uFFFD\". Choose Windows-1252 in "
                         "Set Up to read the file as such.",
                     "IMPORT", MbIcon::Exclamation, MbButtons::Ok);
}

void App::ExportText() {
  if (book_.store.root() == kNoCard) return;
  // The export mapping the dialogs change is likewise one undo step.
  ChangeScope change(session_, "Export Mapping");
  PhaseDialogProc phase([this] {
    MappingDialogProc setup(book_.settings.export_config, export_pick, false);
    host_.RunModal("EXPORT_CFG1", setup);
  });
  if (host_.RunModal("EXPORT_PHASE1", phase) != 1) return;
  BuildSlotMap(book_.settings.export_config);
  const std::optional<std::string> chosen = AskOutputFile(kTextFilters, "Address Book", "", "DMP");
  if (chosen) WriteTextExport(book_, *chosen, export_pick.encoding);
}

void App::ImportSibling() {
  // The sibling dialog calls MergeSibling, which returns false when no file was chosen.
  SiblingImportProc proc([this] { return MergeSibling(); });
  host_.RunModal("IMPORT_LRB", proc);
}

bool App::MergeSibling() {
  std::optional<std::string> chosen;
  {
    WaitCursor wait(host_);
    chosen = AskFile(false, kSiblingFilters, "", "");
  }
  if (!chosen) return false;
  session_.Merge(*chosen);
  return true;
}

void App::ImportVCard() {
  const std::optional<std::string> chosen = AskFile(false, kVCardFilters, "Import vCard", "", "vcf");
  if (!chosen) return;
  const VCardResult result = session_.ImportVCard(*chosen);
  // The count line is singular only for exactly one card, and the same holds for the skipped
  // vCards.
  std::string message = std::to_string(result.cards) + (result.cards == 1 ? " card was read." : " cards were read.");
  if (result.skipped)
    message += "\n" + std::to_string(result.skipped) +
               (result.skipped == 1 ? " vCard has" : " vCards have") + " no name, organisation or e-mail address and made no card.";
  message += NamedAndDecodedLines(result.named_from_other, result.not_utf8);
  if (!result.error.empty()) message += "\n" + result.error;
  host_.MessageBox(message, "Vantry", result.error.empty() ? MbIcon::Information : MbIcon::Exclamation, MbButtons::Ok);
}

// A CSV file from another program: the preview shows what each column fills
// and what would come in; the mapping the user settles on is remembered for
// files with the same header.
void App::ImportCsv() {
  const std::optional<std::string> chosen = AskFile(false, kCsvFilters, "Import CSV", "", "csv");
  if (!chosen) return;
  std::string error;
  // The whole file is read once, so the preview and the final import work on the same bytes.
  const std::optional<std::string> bytes = ReadWholeFile(*chosen, &error);
  if (!bytes) {
    host_.MessageBox("The file could not be read: " + error, "Vantry", MbIcon::Exclamation, MbButtons::Ok);
    return;
  }
  // The preview reads into a scratch book; asked again with the same
  // options (the dialog's first look, when nothing is remembered) it
  // answers without reading the file once more.
  std::optional<std::pair<CsvOptions, CsvResult>> last;
  // A preview asked with the same options as the last one returns the stored result without
  // reading again.
  auto preview = [&](const CsvOptions& options) {
    if (!last || last->first != options) {
      WaitCursor wait(host_);
      // The preview reads into a scratch book, so the open book is not touched until the user
      // confirms.
      Book scratch(host_);
      last.emplace(options, vantry::ImportCsv(scratch, *bytes, options));
    }
    return last->second;
  };
  CsvOptions options;
  options.preview_rows = CsvPreviewProc::kPreviewRows;
  constexpr std::string_view kMappings = "CSV mappings";
  const CsvResult first = preview(options);
  // Without a header row there is no signature, and nothing is looked up or remembered.
  const std::string signature = first.header ? CsvHeaderSignature(first.header_names) : std::string();
  std::string saved;
  if (!signature.empty() && profile_.GetString(kMappings, signature, "", saved, 1 << 16) > 0) {
    // The saved mapping is split at commas, keeping empty parts: "a,,b" gives "a", "", "b", and
    // "a," gives "a" and "".
    for (std::size_t start = 0; start <= saved.size();) {
      const std::size_t comma = std::min(saved.find(',', start), saved.size());
      options.saved.push_back(saved.substr(start, comma - start));
      start = comma + 1;
    }
  }
  CsvPreviewProc proc(options, preview);
  if (host_.RunModal("CSV_PREVIEW", proc) != 1) return;
  options.preview_rows = 0;
  const CsvResult result = session_.ImportCsv(*bytes, options);
  // The mapping is remembered only for a file with a header and when the dialog left a non-empty
  // list. It is joined by commas, the form the split above reads back.
  if (result.header && !options.saved.empty()) {
    std::string names;
    for (const std::string& n : options.saved) names += (names.empty() ? "" : ",") + n;
    profile_.SetString(kMappings, CsvHeaderSignature(result.header_names), names);  // saved with the settings
  }
  std::string message = std::to_string(result.cards) + (result.cards == 1 ? " card was read." : " cards were read.");
  if (!result.skipped_lines.empty()) {
    message += "\n" + std::to_string(result.skipped_lines.size()) +
               (result.skipped_lines.size() == 1 ? " row has" : " rows have") +
               " no name, organisation or e-mail address and made no card: line";
    if (result.skipped_lines.size() > 1) message += 's';
    // At most ten line numbers are listed. With 12 skipped rows the message lists the first ten
    // and ends with " ...".
    for (std::size_t i = 0; i < result.skipped_lines.size() && i < 10; ++i)
      message += (i ? ", " : " ") + std::to_string(result.skipped_lines[i]);
    message += result.skipped_lines.size() > 10 ? " ..." : ".";
  }
  message += NamedAndDecodedLines(result.named_from_other, result.not_utf8);
  if (result.cp1252_bytes)
    message += "\n" + std::to_string(result.cp1252_bytes) + " bytes of the file are not UTF-8 and were read as Windows-1252.";
  if (result.beyond_note)
    message += "\n" + std::to_string(result.beyond_note) +
               " values were left out: their card's note was full long before them.";
  if (result.unclosed_quotes)
    message += "\n" + std::to_string(result.unclosed_quotes) +
               (result.unclosed_quotes == 1 ? " quote was" : " quotes were") +
               " never closed; the field was read as it stands.";
  if (!result.error.empty()) message += "\n" + result.error;
  host_.MessageBox(message, "Vantry", result.error.empty() ? MbIcon::Information : MbIcon::Exclamation, MbButtons::Ok);
}

void App::ExportVCard() {
  if (book_.store.root() == kNoCard) return;
  const std::optional<std::string> chosen = AskOutputFile(kVCardFilters, "Export vCard", "contacts.vcf", "vcf");
  if (!chosen) return;
  VCardResult result;
  {
    WaitCursor wait(host_);
    result = WriteVCardFile(book_, *chosen);
  }
  if (!result.error.empty()) {
    host_.MessageBox(result.error, "Vantry", MbIcon::Stop, MbButtons::Ok);
    return;
  }
  host_.MessageBox(std::to_string(result.cards) + (result.cards == 1 ? " card was written." : " cards were written."),
                   "Vantry", MbIcon::Information, MbButtons::Ok);
}

// ---- printing ----

PrintJob App::MakePrintJob(const PaperSize& paper) {
  // The job's title is the book's file name, or "Address Book" for a book without a file.
  std::string title = session_.path().empty() ? "Address Book" : fs::path(session_.path()).filename().string();
  return PrintJob{book_, print_options, window_->canvas().dc().card_font(), title, paper};
}

// Whether any card is shown; says so when none is.
bool App::CardsToPrint() {
  // Hidden cards do not count; a book whose cards are all hidden prints nothing.
  if (book_.store.FirstVisibleFrom(book_.store.First()) != kNoCard) return true;
  host_.MessageBox("No card is shown, so there is nothing to print. Find All shows every card.", "Vantry",
                   MbIcon::Information, MbButtons::Ok);
  return false;
}

void App::Print() {
  if (book_.store.root() == kNoCard || !CardsToPrint()) return;
  PrintStyleProc style(print_options);
  if (host_.RunModal("PRINT_STYLE", style) != 1) return;
  host_.PrintPreview(
      [this](QPrinter& printer) {
        printer.setFullPage(true);  // the pages place everything from the paper's corner
        const QRectF page = printer.pageLayout().fullRect(QPageLayout::Millimeter);
        const PaperSize own{"", page.width(), page.height()};
        // The printer's page is replaced only when the chosen paper differs from the printer's own
        // in either dimension.
        const PaperSize paper = JobPaper(print_options, own);
        if (paper.width_mm != own.width_mm || paper.height_mm != own.height_mm)
          printer.setPageSize(QPageSize(QSizeF(paper.width_mm, paper.height_mm), QPageSize::Millimeter));
      },
      [this](QPrinter& printer) {
        const QRectF page = printer.pageLayout().fullRect(QPageLayout::Millimeter);
        // The pages are laid out on the size the printer actually has after the set-up above.
        PaintPages(MakePrintJob(PaperSize{"", page.width(), page.height()}), printer);
      });
}

// A PDF's paper follows the locale's paper (LC_PAPER where it is set)
// unless the dialog names one.
static PaperSize LocalePaper() {
  // The first non-empty one of LC_ALL, LC_PAPER and LANG decides: LANG=en_US.UTF-8 alone gives
  // PaperForLocale("en_US.UTF-8"). The system locale name is used only when all three are unset or
  // empty.
  for (const char* variable : {"LC_ALL", "LC_PAPER", "LANG"})
    if (const char* value = std::getenv(variable); value && *value) return PaperForLocale(value);
  return PaperForLocale(QLocale::system().name().toStdString());
}

void App::ExportPdf() {
  if (book_.store.root() == kNoCard || !CardsToPrint()) return;
  PrintStyleProc style(print_options);
  if (host_.RunModal("PRINT_STYLE", style) != 1) return;
  // The suggested name is the book's file name with .pdf in place of its extension.
  const std::string stem = session_.path().empty() ? "Address Book" : fs::path(session_.path()).stem().string();
  const std::optional<std::string> chosen = AskOutputFile(kPdfFilters, "Export PDF", stem + ".pdf", "pdf");
  if (!chosen) return;
  std::string error;
  bool ok;
  {
    WaitCursor wait(host_);
    ok = WritePdf(MakePrintJob(LocalePaper()), *chosen, &error);
  }
  if (!ok) host_.MessageBox("The PDF could not be written.\n" + error, "Vantry", MbIcon::Stop, MbButtons::Ok);
}

// Runs without dialogs: every refusal and error goes to stderr, and false is returned.
bool App::WritePdfFile(const std::string& path, std::optional<PrintStyle> style) {
  if (style) print_options.style = *style;
  long holder = 0;
  std::string refusal;
  // The checks run in this order: a book with cards, a visible card, a target other than the book
  // itself, and a target no other process holds.
  if (session_.path().empty() || book_.store.root() == kNoCard) refusal = "no book with cards is open";
  else if (book_.store.FirstVisibleFrom(book_.store.First()) == kNoCard) refusal = "the book shows no card";
  else if (session_.IsOpenBook(path)) refusal = path + " is the book itself";
  else if (BookLock::HeldByAnother(path, &holder)) refusal = BookLock::InUseText(path, holder);
  if (!refusal.empty()) {
    std::fprintf(stderr, "vantry: %s; no PDF was written\n", refusal.c_str());
    return false;
  }
  std::string error;
  if (WritePdf(MakePrintJob(LocalePaper()), path, &error)) return true;
  std::fprintf(stderr, "vantry: cannot write %s: %s\n", path.c_str(), error.c_str());
  return false;
}

void App::About() {
  CloseOnlyProc proc;
  host_.RunModal("DLG_WHO", proc);
}

void App::Help() {
  // The help page is opened from the first data folder that has help/index.html, as an absolute
  // path.
  for (const std::string& dir : options_.data_dirs) {
    const fs::path page = fs::path(dir) / "help" / "index.html";
    std::error_code ec;
    if (fs::exists(page, ec)) {
      host_.OpenHelp(fs::absolute(page).string());
      return;
    }
  }
  host_.MessageBox("The help page is not installed.", "Vantry", MbIcon::Exclamation, MbButtons::Ok);
}

void App::ClosePopupFirst() {
  // A repaint is asked for only when a popup was actually closed.
  if (click_->ClosePopup()) RequestPaint();
}

void App::PanelAdd() {
  RepaintAfter([this] { Add(); });
}

void App::PanelEdit() {
  RepaintAfter([this] { EditCurrent(); });
}

// ---- card editor and find ----

std::string App::MakeEntryDate() {
  // The date order and separator of the user's locale, unless vantry.ini
  // names them in an [intl] section.
  const QString format = QLocale::system().dateFormat(QLocale::ShortFormat);
  // The order is 2 when the year comes before both month and day, 1 when the day comes before the
  // month, and 0 otherwise. The separator is the first character that is neither a letter nor a
  // space. "dd.MM.yyyy" gives order 1 and "."; "yyyy-MM-dd" gives order 2 and "-".
  const qsizetype d = format.indexOf(QChar('d')), m = format.indexOf(QChar('M')), y = format.indexOf(QChar('y'));
  int order = 0;
  if (y >= 0 && y < m && y < d) order = 2;
  else if (d >= 0 && d < m) order = 1;
  std::string separator = "/";
  for (QChar ch : format)
    if (!ch.isLetter() && !ch.isSpace()) {
      separator = QString(ch).toStdString();
      break;
    }
  std::string value;
  if (profile_.GetString("intl", "iDate", "", value) > 0) order = static_cast<int>(ParseDecimal(value));
  // Has is used so that an sDate key that is present but empty is still honoured.
  if (profile_.Has("intl", "sDate")) {
    profile_.GetString("intl", "sDate", "/", value, 2);
    separator = value;
  }
  const QDate today = QDate::currentDate();
  return FormatEntryDate(order, separator, today.year(), today.month(), today.day());
}

FindContext App::MakeFindContext() { return FindContext{session_, *view_, *panel_, host_}; }

EditorContext App::MakeEditorContext() {
  return EditorContext{session_,
                       *view_,
                       *panel_,
                       editor,
                       [this] { return MakeEntryDate(); },
                       [this](std::string_view text) {
                         host_.MessageBox(text, "Vantry", MbIcon::Exclamation, MbButtons::Ok);
                       }};
}

void App::Add() {
  EditorContext context = MakeEditorContext();
  AddCardProc proc(context);
  // The add dialog is opened out of edit mode, with the template the settings name. Adding a first
  // card enables the book commands.
  editor.edit_mode = false;
  host_.RunModal(book_.settings.AddTemplate(), proc);
  if (book_.store.root() != kNoCard) EnableBookCommands(true);
}

void App::EditCurrent() {
  EditorContext context = MakeEditorContext();
  // The dialog sets editor.repeat to open the editor again. Each round reads the current card anew
  // and picks the template by the card's mode.
  do {
    const CardRef card = book_.store.current();
    if (card == kNoCard) break;
    AddCardProc proc(context);
    editor.edit_mode = true;
    editor.repeat = false;
    host_.RunModal(book_.store.Card(card).mode ? "HOT2" : "HOT3", proc);
    editor.edit_mode = false;
  } while (editor.repeat);
}

void App::Mode() {
  ModeDialogProc proc(book_.settings);
  RunSettingsDialog("Entry Layout", "PRNTBOOK1", proc);
}

int App::RunSettingsDialog(std::string_view step, std::string_view template_name, DialogProc& proc) {
  // The dialog's changes become one undo step named after step.
  ChangeScope change(session_, std::string(step));
  return host_.RunModal(template_name, proc);
}

void App::Find() {
  if (book_.store.root() == kNoCard) return;
  FindContext context = MakeFindContext();
  FindDialogProc proc(context);
  // The dialog's kind (Basic or Complete) is kept with the book.
  RunSettingsDialog("Find Settings", book_.settings.FindTemplate(), proc);
  SetTitle();
  view_->current_slot = 0;
}
void App::PanelDelete() {
  RepaintAfter([this] { Delete(true); });
}

// ---- clicks on the binder ----

void App::OpenPopup(std::string_view text, int left, int top, int width, int height, bool scroll_bar, int) {
  // An earlier popup is removed first. Carriage returns are dropped, and the font and the geometry
  // are scaled from binder coordinates.
  DestroyPopup();
  auto* edit = new QPlainTextEdit(&window_->canvas());
  QString plain = ToQt(text);
  plain.remove(QChar('\r'));
  edit->setPlainText(plain);
  edit->setReadOnly(true);
  edit->setVerticalScrollBarPolicy(scroll_bar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  const double s = window_->canvas().scale();
  if (s != 1.0) {
    QFont font = edit->font();
    font.setPointSizeF(font.pointSizeF() * s);
    edit->setFont(font);
  }
  // Position and size are given in binder coordinates and multiplied by the zoom scale.
  edit->setGeometry(QRect(QPoint(left, top) * s, QSize(width, height) * s));
  edit->show();
  popup_ = edit;
}

void App::DestroyPopup() {
  delete popup_;
  popup_ = nullptr;
}

PopupMetrics App::Metrics() {
  // The popup is measured with the application font and the style's scroll bar width.
  const QFontMetrics fm(QApplication::font());
  return {fm.averageCharWidth(), fm.height(), QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent)};
}

void App::CopyToClipboard(std::string_view text) { host_.SetClipboardText(text); }

namespace {

class EmailClipProc : public DialogProc {
 public:
  explicit EmailClipProc(int& show) : show_(show) {}
  void OnCommand(Dialog& dialog, int id, Notify) override {
    // Only control 1195 ends the dialog; if 1196 is checked at that moment, the message is
    // switched off for later copies.
    if (id != 1195) return;
    if (dialog.IsChecked(1196)) show_ = 0;
    dialog.End(1);
  }

 private:
  int& show_;
};

}  // namespace

void App::ShowEmailMessage() {
  if (!show_email_msg) return;
  EmailClipProc proc(show_email_msg);
  host_.RunModal("EMAILCLIP", proc);
}

void App::SelectEntry(std::string_view text) { panel_->SelectEntry(text); }
void App::SelectLastName(std::string_view last) { panel_->SelectLastName(last); }

// ---- helpers ----

void App::SelectEntryByLastName() {
  const CardRef card = book_.store.current();
  if (card != kNoCard) panel_->SelectLastName(book_.store.Text(card, kLastName));
}

std::string App::Title(int shown) const {
  // A negative count means the number of visible cards is used.
  if (shown < 0) shown = book_.store.CountVisible();
  return wsprintf("Address File - %s  ( %d )", {session_.path(), static_cast<long long>(shown)});
}

void App::SetTitle(int shown) { window_->setWindowTitle(QString::fromStdString(Title(shown))); }

void App::EnableBookCommands(bool enabled) {
  for (int id : kBookCommands) window_->EnableCommand(id, enabled);
}

std::optional<std::string> App::AskFile(bool save, const std::vector<FileFilter>& filters, std::string title,
                                        std::string initial_file, std::string extension) {
  // The file dialog settings are shared by every file dialog, so they are filled for this call and
  // reset after it.
  files.filters = filters;
  files.filter_index = 0;
  files.title = std::move(title);
  files.initial_file = std::move(initial_file);
  files.default_extension = std::move(extension);
  std::optional<std::string> chosen = save ? host_.GetSaveFileName(files) : host_.GetOpenFileName(files);
  // Whatever the answer, the next dialog starts from the standard settings.
  SetStandardFilters();
  files.title.clear();
  files.initial_file.clear();
  return chosen;
}

void App::WarnUnsafeBodies(const std::vector<std::string>& roles) {
  if (roles.empty()) return;
  std::string list;
  for (const std::string& role : roles) list += (list.empty() ? "" : ", ") + role;
  host_.MessageBox("The body tag set for the " + list +
                       " holds more than a plain BODY tag (another element, an event handler or a script address); "
                       "the pages were written with <body> instead.",
                   "Vantry", MbIcon::Exclamation, MbButtons::Ok);
}

std::optional<std::string> App::AskOutputFile(
    const std::vector<FileFilter>& filters, const std::string& title, const std::string& initial_file,
    const std::string& extension, const std::function<std::vector<std::string>(const std::string&)>& files_of) {
  // The question repeats until a name passes every check or the user cancels.
  for (;;) {
    std::optional<std::string> chosen = AskFile(true, filters, title, initial_file, extension);
    if (!chosen) return chosen;
    // Without files_of, only the chosen file is checked.
    const std::vector<std::string> files = files_of ? files_of(*chosen) : std::vector<std::string>{*chosen};
    std::string why;
    long holder = 0;
    for (const std::string& f : files) {
      // The first file that is blocked stops the check and gives the reason shown.
      if (session_.IsOpenBook(f)) why = f + " is the open book";
      else if (BookLock::HeldByAnother(f, &holder)) why = BookLock::InUseText(f, holder);
      if (!why.empty()) break;
    }
    if (why.empty()) return chosen;
    host_.MessageBox(why + "; writing there would destroy it.\nChoose another name.", "Vantry", MbIcon::Exclamation,
                     MbButtons::Ok);
  }
}

void App::SetStandardFilters() {
  files.filters = kStandardFilters;
  files.filter_index = 0;
  files.default_extension = "VNT";
}

void App::Zoom(int direction) {
  zoom_fit = false;
  if (direction == 0) {
    zoom_percent = 100;
  } else {
    // The current scale becomes a rounded percent. Zooming in takes the first step above it;
    // zooming out keeps going and so takes the last step below it. With steps 50, 75, 100, 150 and
    // now 100, in gives 150 and out gives 75. Past either end the percent stays as it is.
    const int now = static_cast<int>(window_->canvas().scale() * 100 + 0.5);
    int next = now;
    for (int step : kZoomSteps)
      if ((direction > 0 && step > now) || (direction < 0 && step < now)) {
        next = step;
        if (direction > 0) break;
      }
    zoom_percent = next;
  }
  ApplyZoom();
}

double App::Scale() const {
  // Fit uses the smaller of the width and height ratios, clamped to the step range. A viewport of
  // 1050x712 for content 700x356 gives min(1.5, 2.0) = 1.5.
  if (!zoom_fit) return zoom_percent / 100.0;
  // Fit to Window: the binder and the panel fill the room the window has.
  const QSize room = window_->scroll_area().viewport()->size();
  const double fit = std::min(room.width() / static_cast<double>(content_.width()),
                              room.height() / static_cast<double>(content_.height()));
  return std::clamp(fit, kZoomSteps.front() / 100.0, kZoomSteps.back() / 100.0);
}

void App::ApplyZoom() {
  const double scale = Scale();
  if (window_->Action(kCmdZoomFit)) {
    window_->Action(kCmdZoomFit)->setCheckable(true);
    window_->Action(kCmdZoomFit)->setChecked(zoom_fit);
  }
  // A scale change of less than 0.005 needs no rebuild once the panel exists. Before that, the
  // panel is always built.
  if (std::abs(scale - window_->canvas().scale()) < 0.005 && panel_dialog_) return;
  if (click_->popup_open()) click_->ClosePopup();
  window_->canvas().SetScale(scale, content_);
  // The panel is made again at the new size, with the same list, the same
  // typed text and the keyboard focus where it was.
  const bool binder_focus = QApplication::focusWidget() == &window_->canvas();
  std::string typed;
  if (panel_dialog_) {
    typed = panel_dialog_->GetText(kPanelList);
    panel_->Attach(nullptr);
    panel_dialog_->hide();
    // deleteLater lets an event that the old panel is still handling finish before the widget is
    // freed.
    panel_dialog_->deleteLater();
  }
  panel_dialog_ = host_.CreatePanel("SEL_NAME", *panel_, &window_->canvas(), scale);
  if (panel_dialog_) {
    panel_->Attach(panel_dialog_);
    panel_dialog_->move(QPoint(496, 2) * scale);
    panel_dialog_->show();
    if (book_.store.root() != kNoCard) {
      panel_->Refill();
      SelectEntryByLastName();
    }
    if (!typed.empty()) panel_dialog_->SetText(kPanelList, typed);
  }
  if (binder_focus) window_->canvas().setFocus();
  PaintNow();
  UpdateFocusBox();
}

void App::OnResize() {
  // Only Fit to Window follows the window's size.
  if (!zoom_fit || !window_ || !panel_dialog_) return;
  // Never rebuild the panel under a dialog (it may have been opened from the
  // panel itself): the zoom follows once the dialog has closed.
  zoom_pending_ = true;
  if (!QApplication::activeModalWidget()) QTimer::singleShot(0, window_.get(), [this] { ApplyPendingZoom(); });
}

void App::ApplyPendingZoom() {
  // While a modal dialog is up, the pending zoom waits; the next RepaintAfter tries again.
  if (!zoom_pending_ || ended || QApplication::activeModalWidget()) return;
  zoom_pending_ = false;
  ApplyZoom();
}

// The name order that vantry.ini's [intl] collation= names, if any.
void App::ApplyCollationSetting() {
  std::string language;
  profile_.GetString("intl", "collation", "", language);
  // A name equal to the collation already in use, or one that SetCollation accepts, shows no
  // message.
  if (language == CollationLanguage() || SetCollation(language)) return;
  host_.MessageBox("vantry.ini names the collation \"" + language +
                       "\", which is not known. Names are listed in the default order.",
                   "Vantry", MbIcon::Exclamation, MbButtons::Ok);
}

void App::WriteSettings() {
  const QRect r = window_->geometry();
  std::error_code ec;
  const std::string& path = session_.path();
  // The book's path is stored absolute and normalised, so it works from any folder. If it cannot
  // be made absolute, it is stored as it stands.
  const fs::path absolute = path.empty() ? fs::path() : fs::absolute(path, ec);
  profile_.SetString(kSection, "FileName", ec ? path : absolute.lexically_normal().string());
  profile_.SetString(kSection, "left", std::to_string(r.left()));
  profile_.SetString(kSection, "top", std::to_string(r.top()));
  profile_.SetString(kSection, "right", std::to_string(r.left() + r.width()));
  profile_.SetString(kSection, "bottom", std::to_string(r.top() + r.height()));
  profile_.SetString(kSection, "email_msg", std::to_string(show_email_msg));
  profile_.SetString(kSection, "file_name_msg", std::to_string(show_file_name_msg));
  profile_.SetString(kSection, "zoom", std::to_string(zoom_percent));
  profile_.SetString(kSection, "fit", zoom_fit ? "1" : "0");
  profile_.SetString(kSection, "print_style", PrintStyleName(print_options.style));
  profile_.SetString(kSection, "label_sheet", std::to_string(print_options.label_sheet));
  // Stored counting from 1, the way StartUp reads it back.
  profile_.SetString(kSection, "label_start", std::to_string(print_options.label_start + 1));
  profile_.SetString(kSection, "paper", print_options.paper);
  // Only the two names StartUp reads back are written.
  profile_.SetString(kSection, "export_encoding", export_pick.encoding == TextEncoding::kUtf8 ? "utf-8" : "cp1252");
  std::string error;
  if (!profile_.Save(&error))
    host_.MessageBox("The settings could not be saved.\n" + error, "Vantry", MbIcon::Exclamation, MbButtons::Ok);
}

void App::Cleanup() {
  // ended is set before the session closes, so the refresh that Close sends returns at once in
  // OnRefresh.
  ended = true;
  closing_ = true;
  session_.Close();
  QCoreApplication::quit();
}

}  // namespace vantry
