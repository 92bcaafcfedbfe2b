// The open book's life and every change to it, free of any toolkit: open,
// new, save, save as and the save prompt; the lock; the changes (add, edit,
// delete, imports, merges, settings) as undoable steps; one refresh
// notification for whoever shows the book. The desktop program and the tests
// each make one; vantry-cli opens its books through it too.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bookfile/book.h"
#include "find/find.h"
#include "platform/files.h"
#include "platform/host.h"
#include "transfer/csv_import.h"
#include "transfer/text_transfer.h"
#include "transfer/vcard.h"

namespace vantry {

enum class PendingRequest { kNone, kExit, kOpen, kNew };

// What a refresh tells its observers has changed; several may come together.
enum Refresh : unsigned {
  kRefreshLoading = 1u << 0,  // a book is about to be read in place of the open one
  kRefreshBook = 1u << 1,     // another book (or none) is open: show it from its first card
  kRefreshCards = 1u << 2,    // cards came, went or changed wholesale: refill what lists them
  kRefreshLayout = 1u << 3,   // settings changed: lay the cards out again
  kRefreshTitle = 1u << 4,    // the path, the card count, the dirty flag or the undo steps changed
  kRefreshSaved = 1u << 5,    // the book was saved, which showed every card a find had hidden
};

class SessionObserver {
 public:
  virtual ~SessionObserver() = default;
  virtual void OnRefresh(unsigned what) = 0;
};

class BookSession {
 public:
  // How many steps undo can go back at least.
  static constexpr std::size_t kUndoSteps = 200;

  explicit BookSession(Host& host, int max_blocks = StringArena::kMaxBlocks);
  BookSession(const BookSession&) = delete;
  BookSession& operator=(const BookSession&) = delete;

  Book& book() { return book_; }
  const Book& book() const { return book_; }
  CardStore& store() { return book_.store; }
  Host& host() { return host_; }
  // The book's file; empty for a book never saved.
  const std::string& path() const { return path_; }
  // Gives the book another file to be saved to, as if it had come from
  // there (tests put a book out of reach or make it a new one with it).
  void set_path(std::string path) { path_ = std::move(path); }
  // The book differs from its file (or, never saved, holds a change). With
  // no card there is no book to save.
  bool dirty() const { return applied_ != saved_at_ && has_cards(); }
  bool has_cards() const { return book_.store.root() != kNoCard; }
  // Another Vantry holds the book's lock: it may be read, not written over.
  bool read_only() const { return read_only_; }
  const BookLock& lock() const { return lock_; }
  PendingRequest pending() const { return pending_; }
  // The find's text, mode and fields, kept for the program run.
  SearchState search;

  void AddObserver(SessionObserver* observer) { observers_.push_back(observer); }
  void RemoveObserver(SessionObserver* observer);
  void Notify(unsigned what);

  // Asks the user for the name a book is saved under (the Save As dialog,
  // starting from `current`); nothing when cancelled.
  std::function<std::optional<std::string>(const std::string& current)> ask_save_name;

  // ---- the book's life ----
  enum class OpenOutcome { kDeclined, kEmpty, kOpened };
  // Opens the book at `path` in place of the open one: takes its lock (or,
  // when another Vantry holds it, offers to open it read-only), reads it,
  // and tells the user when it was read only in part. kDeclined: the user
  // kept the open book. kEmpty: the file gave no card and no book is open.
  OpenOutcome Open(const std::string& path);
  // No book: every card gone, settings back to a new book's (New).
  void Close();

  // The save prompt before `request` replaces or leaves the book: true when
  // the request goes on (nothing to save, No, or saved), false on Cancel or
  // when the save failed or was cancelled.
  bool SavePrompt(PendingRequest request);
  // Save: the book's own file when it may be written, else Save As.
  bool Save();
  // Save As: asks a name (never the file a partly read book came from).
  bool SaveAs();
  // Writes the book to `path` and makes that its file.
  bool SaveTo(const std::string& path);
  // Why a plain Save may not write the book's own file (read in part, open
  // read-only, a read-only file), or empty when it may.
  std::string PlainSaveRefusal() const;
  // True when `path` names the open book's file, whatever the name.
  bool IsOpenBook(const std::string& path) const;

  // ---- changes ----
  // Everything done to the book between Begin and Commit is one undoable
  // step; `name` (given the cards it touched) names it for the Edit menu.
  // A change that changed nothing is no step. Changes may nest: the
  // outermost makes the step.
  void BeginChange();
  bool CommitChange(const std::function<std::string(const CardChanges&)>& name);
  bool CommitChange(std::string name);
  // Runs `change` as one step.
  bool Change(std::string name, const std::function<void()>& change);

  // The cards of a book file folded in (Import of an older book).
  LoadResult Merge(const std::string& path);
  // The imports, each one step ("Import of 120 cards") followed by a refresh
  // of the cards: a delimited text file with the book's import layout, a
  // vCard file, a CSV file's bytes with the options its preview settled.
  ImportResult ImportText(const std::string& path, TextEncoding encoding);
  VCardResult ImportVCard(const std::string& path);
  CsvResult ImportCsv(std::string_view bytes, const CsvOptions& options);
  // Deletes `card` (a step named after it).
  void Delete(CardRef card);

  bool CanUndo() const { return applied_ > 0; }
  bool CanRedo() const { return applied_ < steps_.size(); }
  // The name of the step Undo / Redo would take ("Delete Smith, John").
  std::string UndoName() const { return CanUndo() ? steps_[applied_ - 1].name : std::string(); }
  std::string RedoName() const { return CanRedo() ? steps_[applied_].name : std::string(); }
  void Undo();
  void Redo();
  std::size_t step_count() const { return steps_.size(); }
  // Forgets every step: what came before can no longer be undone (a sync
  // ends the history, since undoing what the server sent would send it back
  // as the user's own change). `changed` tells of a change made outside any
  // step; the dirty flag keeps its meaning.
  void ForgetHistory(bool changed = false);

  // "Add Smith, John", "Import of 120 cards": the name of a step.
  static std::string CardStepName(std::string_view verb, const CardStore& store, CardRef card);
  static std::string CountStepName(std::string_view what, std::size_t cards);

 private:
  struct Step {
    std::string name;
    CardChanges cards;
    std::optional<BookSettings> settings_before;
    std::optional<BookSettings> settings_after;
    CardRef current_before = kNoCard;
    CardRef current_after = kNoCard;
  };
  void ForgetSteps();
  void ShowAfter(const Step& step, bool undo);
  bool TakeLock(BookLock& lock, const std::string& path, bool& read_only);
  void ReportLoad(const LoadResult& result, const std::string& path);

  Host& host_;
  Book book_;
  std::string path_;
  BookLock lock_;
  bool read_only_ = false;
  PendingRequest pending_ = PendingRequest::kNone;
  std::vector<SessionObserver*> observers_;

  std::deque<Step> steps_;
  std::size_t applied_ = 0;  // steps_[0, applied_) are in the book
  // The number of applied steps that the file matches; kNever when no
  // sequence of undo and redo gets back to it.
  static constexpr std::size_t kNever = static_cast<std::size_t>(-1);
  std::size_t saved_at_ = 0;
  int change_depth_ = 0;
  BookSettings settings_before_;
  std::string settings_image_;
  CardRef current_before_ = kNoCard;
};

// Makes everything done while it lives one undoable step (see BeginChange),
// named by the last Name given.
class ChangeScope {
 public:
  ChangeScope(BookSession& session, std::string name) : session_(session), name_(std::move(name)) {
    session_.BeginChange();
  }
  ~ChangeScope() { session_.CommitChange(name_); }
  ChangeScope(const ChangeScope&) = delete;
  ChangeScope& operator=(const ChangeScope&) = delete;
  void Name(std::string name) { name_ = std::move(name); }

 private:
  BookSession& session_;
  std::string name_;
};

}  // namespace vantry
