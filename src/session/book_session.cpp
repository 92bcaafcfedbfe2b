/*
 * Keeps the open book, the path it saves to, its lock and its undo history, and turns each user
 * action into calls on the Book and the Host. Open, Save, SaveAs and SaveTo hand the lock and the
 * read-only state to each other: a book read in part or open read-only is steered to a new name,
 * and a file other than the open one is locked before it is written. Every change runs between
 * BeginChange and CommitChange, which gather the store's recorded card changes and any settings
 * change into one Step. State changes end in Notify so observers redraw.
 */
#include "session/book_session.h"

#include <algorithm>

#include "platform/format.h"

namespace vantry {
namespace {

// Why a lock could not be taken, in the words of the program's messages.
std::string LockRefusal(BookLock::Status status, const std::string& path, long holder, const std::string& error) {
  // kBusy names the holder through InUseText; any other status passed in here uses the error text.
  return status == BookLock::Status::kBusy ? BookLock::InUseText(path, holder) : "The book cannot be locked: " + error;
}

// Falls back to the first visible card when the remembered card is kNoCard or hidden by a find.
CardRef VisibleOrFirst(const CardStore& store, CardRef card) {
  if (card != kNoCard && IsVisible(store.Card(card))) return card;
  return store.FirstVisibleFrom(store.First());
}

}  // namespace

BookSession::BookSession(Host& host, int max_blocks) : host_(host), book_(host, max_blocks) {}

void BookSession::RemoveObserver(SessionObserver* observer) {
  // Erase-remove drops every registration of the observer, so one added twice is gone after one
  // removal.
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void BookSession::Notify(unsigned what) {
  for (SessionObserver* observer : observers_) observer->OnRefresh(what);
}

// ---- the book's life ----

bool BookSession::TakeLock(BookLock& lock, const std::string& path, bool& read_only) {
  long holder = 0;
  std::string error;
  // kHeld and kUnavailable both open the book writable; every other status asks the user.
  const BookLock::Status status = lock.Acquire(path, &holder, &error);
  if (status == BookLock::Status::kHeld || status == BookLock::Status::kUnavailable) {
    read_only = false;
    return true;
  }
  const std::string text = LockRefusal(status, path, holder, error) + ".\nOpen it read-only?";
  // Any answer but Yes keeps the open book.
  if (host_.MessageBox(text, "Vantry", MbIcon::Question, MbButtons::YesNo) != MbResult::Yes) return false;
  read_only = true;
  return true;
}

void BookSession::ReportLoad(const LoadResult& result, const std::string& path) {
  if (result.Complete()) return;
  host_.MessageBox(wsprintf("Only %d cards of %s could be read; the book was not read completely.\n"
                            "Save will ask for a new name, so that the file stays as it is.",
                            {static_cast<long long>(result.cards_read), path}),
                   "Vantry", MbIcon::Exclamation, MbButtons::Ok);
}

BookSession::OpenOutcome BookSession::Open(const std::string& path) {
  // Reopening the open book takes its lock anew, so the old one goes first.
  lock_.Release();
  BookLock next;
  bool next_read_only = false;
  if (!TakeLock(next, path, next_read_only)) {
    // On a decline the old book stays open: its lock is taken again, and if it is now busy the old
    // book turns read-only.
    if (!path_.empty() && lock_.Acquire(path_) == BookLock::Status::kBusy) read_only_ = true;
    return OpenOutcome::kDeclined;
  }
  lock_ = std::move(next);
  read_only_ = next_read_only;
  // Sent before reading, so observers let go of the old book's cards first.
  Notify(kRefreshLoading);
  LoadResult result;
  {
    WaitCursor wait(host_);
    result = LoadBook(book_, path, false, false);
  }
  // The old book's history is dropped; saved_at_ 0 means the freshly read book matches its file.
  ForgetSteps();
  // A file with no card leaves no book open: the lock, the path and the read-only state are
  // dropped.
  if (!has_cards()) {
    book_.store.set_current(kNoCard);
    lock_.Release();
    read_only_ = false;
    path_.clear();
    Notify(kRefreshBook | kRefreshLayout);
    return OpenOutcome::kEmpty;
  }
  path_ = path;
  book_.store.set_current(book_.store.First());
  Notify(kRefreshBook | kRefreshLayout | kRefreshCards | kRefreshTitle);
  // Reported after the notify, so the partly read book is already shown behind the message.
  ReportLoad(result, path);
  return OpenOutcome::kOpened;
}

void BookSession::Close() {
  book_.store.Clear();
  lock_.Release();
  read_only_ = false;
  path_.clear();
  ResetBookSettings(book_.settings);
  book_.flags_selection.Clear();
  book_.file.clear();
  // A new book counts as complete, so any name may be chosen for it.
  book_.complete = true;
  book_.tag.clear();
  search.mode.clear();
  ForgetSteps();
  Notify(kRefreshBook | kRefreshLayout | kRefreshTitle);
}

bool BookSession::SavePrompt(PendingRequest request) {
  // Nothing unsaved (or no card) lets the request go on without asking.
  if (!dirty()) return true;
  switch (host_.MessageBox("Save changes to Data Base?", "Vantry", MbIcon::Question, MbButtons::YesNoCancel)) {
    case MbResult::Cancel: return false;
    case MbResult::No: return true;
    default: break;
  }
  if (!path_.empty()) {
    // The book's own file is tried first; when it is refused the reason is shown and Save As
    // follows.
    const std::string why = PlainSaveRefusal();
    if (why.empty()) return SaveTo(path_);
    host_.MessageBox(why, "Vantry", MbIcon::Information, MbButtons::Ok);
  }
  // pending() reports the request only while the Save As dialog is up, and is back to kNone
  // whatever it returns.
  pending_ = request;
  const bool saved = SaveAs();
  pending_ = PendingRequest::kNone;
  return saved;
}

std::string BookSession::PlainSaveRefusal() const {
  // The reasons are checked in this order and the first that applies is the one shown.
  if (!book_.complete)
    return "This book was not read completely, so its file is not written over.\nSave it under a new name.";
  if (read_only_) return "This book is open read-only: another Vantry is using its file.\nSave it under a new name.";
  if (CheckWritable(path_) == WriteFailure::kReadOnly)
    return "The book's file is read-only, so it is not replaced.\nSave it under a new name.";
  return {};
}

bool BookSession::Save() {
  // With no card there is nothing to save, so Save reports failure.
  if (!has_cards()) return false;
  if (path_.empty()) return SaveAs();
  const std::string why = PlainSaveRefusal();
  if (why.empty()) return SaveTo(path_);
  host_.MessageBox(why, "Vantry", MbIcon::Information, MbButtons::Ok);
  return SaveAs();
}

bool BookSession::SaveAs() {
  if (!has_cards() || !ask_save_name) return false;
  std::optional<std::string> chosen;
  for (;;) {
    // Asks again until the user cancels or picks a name; a complete book accepts the first name.
    chosen = ask_save_name(path_);
    // The file a partly read book came from holds more than the book: never over it.
    if (!chosen || book_.complete || !SameFile(*chosen, book_.file)) break;
    host_.MessageBox("That file holds more than could be read from it. Choose another name.", "Vantry",
                     MbIcon::Exclamation, MbButtons::Ok);
  }
  // Nothing written: the book keeps its old name, its changes and its window.
  return chosen && SaveTo(*chosen);
}

bool BookSession::SaveTo(const std::string& path) {
  // Another program wrote the file after we read it: replacing it would lose that.
  if (ChangedOnDisk(book_, path) &&
      host_.MessageBox(path + " was changed by another program since it was opened.\nSave over those changes?",
                       "Vantry", MbIcon::Exclamation, MbButtons::YesNo) != MbResult::Yes)
    return false;
  // A file other than the open one is locked before it is written.
  const bool same = lock_.held() && (BookLock::LockPath(path) == BookLock::LockPath(lock_.book()) ||
                                     SameFile(path, lock_.book()));
  // target replaces lock_ only after the write succeeds, so a refused or failed save keeps the
  // open book's lock.
  BookLock target;
  if (!same) {
    long holder = 0;
    std::string error;
    if (const BookLock::Status status = target.Acquire(path, &holder, &error);
        status == BookLock::Status::kBusy || status == BookLock::Status::kFailed) {
      host_.MessageBox(LockRefusal(status, path, holder, error) + ".\nThe book was not saved.", "Vantry", MbIcon::Stop,
                       MbButtons::Ok);
      return false;
    }
  }
  // Remembered to tell when SaveBook switched the book to kUnicodeTag.
  const std::string tag_before = book_.tag;
  if (!SaveBook(book_, path)) return false;
  if (book_.tag == kUnicodeTag && tag_before != kUnicodeTag)
    host_.MessageBox("This book now holds characters beyond the Western European letters that older Vantry books "
                     "hold, so it was saved in the newer book form (V002). It opens in this version of Vantry and "
                     "later ones; for an older program, \"vantry-cli convert --format V001\" writes a copy with "
                     "\"?\" for those characters.",
                     "Vantry", MbIcon::Information, MbButtons::Ok);
  if (!same) {
    lock_ = std::move(target);
    read_only_ = false;
  }
  path_ = path;
  // The file now matches the applied steps: with applied_ 3, saved_at_ becomes 3 and dirty() is
  // false until the next step.
  saved_at_ = applied_;
  // (The save showed every card a find had hidden.)
  Notify(kRefreshSaved | kRefreshTitle);
  return true;
}

bool BookSession::IsOpenBook(const std::string& path) const {
  // Either name counts, since path_ and book_.file can differ.
  return (!path_.empty() && SameFile(path, path_)) || (!book_.file.empty() && SameFile(path, book_.file));
}

// ---- changes ----

void BookSession::BeginChange() {
  // Only the outermost BeginChange takes the snapshot; nested ones just deepen the count.
  if (change_depth_++ > 0) return;
  settings_before_ = book_.settings;
  // Settings are compared by their image string when the change is committed.
  settings_image_ = SettingsImage(book_.settings);
  current_before_ = book_.store.current();
  book_.store.StartRecording();
}

bool BookSession::CommitChange(const std::function<std::string(const CardChanges&)>& name) {
  // A commit without a begin, or an inner one, makes no step and returns false.
  if (change_depth_ == 0 || --change_depth_ > 0) return false;
  Step step;
  step.cards = book_.store.StopRecording();
  if (SettingsImage(book_.settings) != settings_image_) {
    step.settings_before = std::move(settings_before_);
    step.settings_after = book_.settings;
  }
  settings_image_.clear();
  // A change that touched nothing makes no step and keeps the redo steps.
  if (step.cards.empty() && !step.settings_before) return false;
  step.name = name(step.cards);
  step.current_before = current_before_;
  step.current_after = book_.store.current();
  // A new step ends the way forward; a saved state on it is gone for good.
  if (saved_at_ != kNever && saved_at_ > applied_) saved_at_ = kNever;
  steps_.resize(applied_);
  steps_.push_back(std::move(step));
  ++applied_;
  // Past kUndoSteps the oldest step goes: saved_at_ 5 becomes 4, while 0 meant a state before the
  // dropped step, now out of reach.
  if (steps_.size() > kUndoSteps) {
    steps_.pop_front();
    --applied_;
    saved_at_ = saved_at_ == 0 || saved_at_ == kNever ? kNever : saved_at_ - 1;
  }
  Notify(kRefreshTitle);
  return true;
}

bool BookSession::CommitChange(std::string name) {
  return CommitChange([&](const CardChanges&) { return name; });
}

bool BookSession::Change(std::string name, const std::function<void()>& change) {
  BeginChange();
  change();
  return CommitChange(std::move(name));
}

LoadResult BookSession::Merge(const std::string& path) {
  BeginChange();
  LoadResult result;
  {
    WaitCursor wait(host_);
    result = LoadBook(book_, path, true, true);
  }
  CardStore& store = book_.store;
  if (store.current() == kNoCard && store.root() != kNoCard) store.set_current(store.root());
  // Example: 3 cards added and 2 changed name the step "Merge of 5 cards".
  CommitChange([](const CardChanges& c) { return CountStepName("Merge", c.added.size() + static_cast<std::size_t>(c.changed)); });
  Notify(kRefreshCards | kRefreshLayout | kRefreshTitle);
  return result;
}

ImportResult BookSession::ImportText(const std::string& path, TextEncoding encoding) {
  ImportResult result;
  {
    WaitCursor wait(host_);
    // The scope commits when the block ends, so the step is named after the import; a negative
    // card count names it "Import of 0 cards".
    ChangeScope change(*this, "");
    result = ImportTextFile(book_, path, {}, encoding);
    change.Name(CountStepName("Import", static_cast<std::size_t>(std::max(result.cards, 0))));
  }
  // Sent after the scope has closed, so the title already shows the new step.
  Notify(kRefreshCards | kRefreshTitle);
  return result;
}

VCardResult BookSession::ImportVCard(const std::string& path) {
  VCardResult result;
  {
    WaitCursor wait(host_);
    ChangeScope change(*this, "");
    result = ImportVCardFile(book_, path, false);
    change.Name(CountStepName("Import", static_cast<std::size_t>(std::max(result.cards, 0))));
  }
  Notify(kRefreshCards | kRefreshTitle);
  return result;
}

CsvResult BookSession::ImportCsv(std::string_view bytes, const CsvOptions& options) {
  CsvResult result;
  {
    WaitCursor wait(host_);
    ChangeScope change(*this, "");
    result = vantry::ImportCsv(book_, bytes, options);
    change.Name(CountStepName("Import", static_cast<std::size_t>(std::max(result.cards, 0))));
  }
  Notify(kRefreshCards | kRefreshTitle);
  return result;
}

void BookSession::Delete(CardRef card) {
  if (card == kNoCard) return;
  // Named before the delete, while the card still has its text.
  const std::string name = CardStepName("Delete", book_.store, card);
  BeginChange();
  book_.store.Delete(card);
  CommitChange(name);
}

void BookSession::Undo() {
  if (!CanUndo()) return;
  // Undo takes the step before applied_ and lowers it; Redo takes the step at applied_ and raises
  // it.
  const Step& step = steps_[--applied_];
  book_.store.Undo(step.cards);
  // Settings are put back only when the step recorded a settings change.
  if (step.settings_before) book_.settings = *step.settings_before;
  ShowAfter(step, true);
}

void BookSession::Redo() {
  if (!CanRedo()) return;
  const Step& step = steps_[applied_++];
  book_.store.Redo(step.cards);
  if (step.settings_after) book_.settings = *step.settings_after;
  ShowAfter(step, false);
}

void BookSession::ShowAfter(const Step& step, bool undo) {
  CardStore& store = book_.store;
  // Undo returns to the card current before the step, Redo to the one current after it.
  store.set_current(VisibleOrFirst(store, undo ? step.current_before : step.current_after));
  Notify(kRefreshCards | kRefreshLayout | kRefreshTitle);
}

void BookSession::ForgetHistory(bool changed) {
  // Example: applied_ 3 and saved_at_ 3 with no outside change give saved_at_ 0, so the book stays
  // clean; otherwise kNever keeps it dirty.
  const bool differs = changed || applied_ != saved_at_;
  steps_.clear();
  applied_ = 0;
  saved_at_ = differs ? kNever : 0;
  Notify(kRefreshTitle);
}

// Also abandons any open change: the depth is reset and the store stops recording.
void BookSession::ForgetSteps() {
  steps_.clear();
  applied_ = 0;
  saved_at_ = 0;
  change_depth_ = 0;
  if (book_.store.recording()) book_.store.StopRecording();
}

std::string BookSession::CardStepName(std::string_view verb, const CardStore& store, CardRef card) {
  return std::string(verb) + " " + EntryText(store, card);
}

std::string BookSession::CountStepName(std::string_view what, std::size_t cards) {
  // CountStepName("Import", 1) gives "Import of 1 card"; any other count takes "cards".
  return std::string(what) + " of " + std::to_string(cards) + (cards == 1 ? " card" : " cards");
}

}  // namespace vantry
