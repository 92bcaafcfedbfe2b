#include "session/book_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "support/session_dump.h"
#include "transfer/csv_import.h"
#include "transfer/text_transfer.h"
#include "transfer/vcard.h"

namespace vantry {
namespace {

namespace fs = std::filesystem;

using testing::Dump;

CardRef NewCard(CardStore& store, std::string_view last, std::string_view first, std::string_view phone = "") {
  const CardRef c = store.NewCard();
  store.SetText(c, kLastName, last);
  store.SetText(c, kFirstName, first);
  if (!phone.empty()) store.SetText(c, kHomePhone, phone);
  store.Card(c).mode = 1;
  return c;
}

CardRef Find(const CardStore& store, std::string_view last) {
  for (CardRef c = store.First(); c != kNoCard; c = store.Next(c))
    if (IsVisible(store.Card(c)) && store.Text(c, kLastName) == last) return c;
  return kNoCard;
}

class BookSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("vantry-session-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir);
    session.ask_save_name = [this](const std::string&) -> std::optional<std::string> {
      ++asked;
      if (names.empty()) return std::nullopt;
      std::string next = names.front();
      names.erase(names.begin());
      return next;
    };
  }
  void TearDown() override { fs::remove_all(dir); }

  // A book of three cards saved at `name` and opened.
  std::string OpenBook(const std::string& name = "book.vnt") {
    session.Close();  // its lock would keep the maker out
    const std::string path = (dir / name).string();
    {
      BookSession maker(host);
      for (const char* last : {"Adams", "Brown", "Clark"})
        maker.store().InsertPlain(NewCard(maker.store(), last, "Ann", "555"));
      EXPECT_TRUE(maker.SaveTo(path));
    }
    EXPECT_EQ(session.Open(path), BookSession::OpenOutcome::kOpened);
    return path;
  }

  ScriptedHost host;
  BookSession session{host};
  fs::path dir;
  std::vector<std::string> names;  // what the Save As dialog answers, in turn
  int asked = 0;
};

// Every kind of change is one step: undo gives the book exactly as it was,
// redo exactly as the change left it, and the Edit menu names the step.
TEST_F(BookSessionTest, UndoAndRedoRestoreEveryKindOfChange) {
  struct Case {
    std::string what;
    std::function<void(BookSession&)> change;
    std::string step;
  };
  const std::vector<Case> cases = {
      {"add", [](BookSession& s) {
         s.Change("Add Doe, Jane", [&] { s.store().InsertPlain(NewCard(s.store(), "Doe", "Jane")); });
       }, "Add Doe, Jane"},
      {"edit (a new record replaces the old)", [](BookSession& s) {
         CardStore& store = s.store();
         const CardRef old = Find(store, "Brown");
         s.Change("Edit Brown, Ann", [&] {
           const CardRef card = NewCard(store, "Browne", "Ann", "777");
           store.Delete(old);
           store.InsertPlain(card);
         });
       }, "Edit Brown, Ann"},
      {"delete", [](BookSession& s) { s.Delete(Find(s.store(), "Clark")); }, "Delete Clark, Ann"},
      {"text import", [](BookSession& s) {
         s.BeginChange();
         ColumnConfig& config = s.book().settings.import_config;
         config.tab = 0;
         SetFixedText(config.separator, ",");
         SetAllFields(config);  // Last_Name, First_Name, ...
         BuildSlotMap(config);
         const ImportResult r = ImportText(s.book(), "Evans,Eve\nFord,Fay\n");
         s.CommitChange(BookSession::CountStepName("Import", static_cast<std::size_t>(r.cards)));
       }, "Import of 2 cards"},
      {"CSV import", [](BookSession& s) {
         s.BeginChange();
         const CsvResult r = ImportCsv(s.book(), "First Name,Last Name,Home Phone\nGil,Grant,1\nHal,Adams,2\n", {});
         s.CommitChange(BookSession::CountStepName("Import", static_cast<std::size_t>(r.cards)));
       }, "Import of 2 cards"},
      {"vCard import, merging into a card", [](BookSession& s) {
         s.BeginChange();
         ImportVCards(s.book(), "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Adams;Ann\r\nTEL;TYPE=HOME:999\r\nEND:VCARD\r\n", true);
         s.CommitChange("Import of 1 card");
       }, "Import of 1 card"},
      {"display options", [](BookSession& s) {
         s.Change("Display Options", [&] { s.book().settings.display[kShowNote].shown = 1; });
       }, "Display Options"},
      {"mapping", [](BookSession& s) {
         s.Change("Import Mapping", [&] { SetAllFields(s.book().settings.import_config); });
       }, "Import Mapping"},
      {"find settings kept with the book", [](BookSession& s) {
         s.Change("Find Settings", [&] { s.book().settings.find_type = 0; });
       }, "Find Settings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenBook();
    const std::string before = Dump(session);
    c.change(session);
    const std::string after = Dump(session);
    ASSERT_TRUE(after != before);
    EXPECT_TRUE(session.dirty());
    ASSERT_TRUE(session.CanUndo());
    EXPECT_EQ(session.UndoName(), c.step);
    session.Undo();
    EXPECT_TRUE(Dump(session) == before);
    EXPECT_FALSE(session.dirty());  // back where the file is
    EXPECT_EQ(session.RedoName(), c.step);
    session.Redo();
    EXPECT_TRUE(Dump(session) == after);
    EXPECT_TRUE(session.dirty());
    session.Undo();  // the next case starts from the file again
  }
}

// The imports the session offers: each is one step named by what came in,
// and the window hears of the new cards.
TEST_F(BookSessionTest, ImportsAreOneStepEach) {
  const std::string vcf = (dir / "in.vcf").string(), csv = (dir / "in.csv").string();
  std::ofstream(vcf, std::ios::binary) << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Vale;Vi\r\nEND:VCARD\r\n";
  std::ofstream(csv, std::ios::binary) << "First Name,Last Name\nWes,West\nXia,Xu\n";
  OpenBook();
  const std::string before = Dump(session);
  struct : SessionObserver {
    void OnRefresh(unsigned what) override { seen |= what; }
    unsigned seen = 0;
  } observer;
  session.AddObserver(&observer);
  EXPECT_EQ(session.ImportVCard(vcf).cards, 1);
  EXPECT_EQ(session.UndoName(), "Import of 1 card");
  EXPECT_EQ(session.ImportCsv(*ReadWholeFile(csv), {}).cards, 2);
  EXPECT_EQ(session.UndoName(), "Import of 2 cards");
  session.RemoveObserver(&observer);
  EXPECT_TRUE(observer.seen & kRefreshCards);
  session.Undo();
  session.Undo();
  EXPECT_TRUE(Dump(session) == before);
}

TEST_F(BookSessionTest, MergeOfABookIsOneStep) {
  const std::string sibling = (dir / "other.vnt").string();
  {
    BookSession other(host);
    other.store().InsertPlain(NewCard(other.store(), "Adams", "Ann", "111"));
    other.store().InsertPlain(NewCard(other.store(), "Young", "Yves"));
    ASSERT_TRUE(other.SaveTo(sibling));
  }
  OpenBook();
  const std::string before = Dump(session);
  struct : SessionObserver {
    void OnRefresh(unsigned what) override { seen |= what; }
    unsigned seen = 0;
  } observer;
  session.AddObserver(&observer);
  session.Merge(sibling);
  session.RemoveObserver(&observer);
  EXPECT_TRUE(observer.seen & kRefreshCards);  // the window lists the cards again
  EXPECT_EQ(session.UndoName(), "Merge of 2 cards");  // one came in, one was merged into
  EXPECT_EQ(session.store().Text(Find(session.store(), "Adams"), kHomePhone), "111");
  session.Undo();
  EXPECT_TRUE(Dump(session) == before);
}

// The dirty flag is clear exactly when the book is as its file holds it.
TEST_F(BookSessionTest, DirtyFollowsTheSavedState) {
  const std::string path = OpenBook();
  auto add = [&](const char* last) {
    session.Change(std::string("Add ") + last, [&] { session.store().InsertPlain(NewCard(session.store(), last, "X")); });
  };
  EXPECT_FALSE(session.dirty());
  add("Doe");
  EXPECT_TRUE(session.dirty());
  ASSERT_TRUE(session.Save()) << (host.messages.empty() ? "" : host.messages.back().text);
  EXPECT_FALSE(session.dirty());
  session.Undo();  // undo after a save: the book differs from the file again
  EXPECT_TRUE(session.dirty());
  session.Redo();
  EXPECT_FALSE(session.dirty());
  session.Undo();
  add("Eve");  // a new way forward: the saved state cannot come back
  EXPECT_TRUE(session.dirty());
  EXPECT_FALSE(session.CanRedo());
  session.Undo();
  EXPECT_TRUE(session.dirty());
  ASSERT_TRUE(session.Save());
  EXPECT_FALSE(session.dirty());

  // A change that changes nothing is no step.
  EXPECT_FALSE(session.Change("Display Options", [] {}));
  EXPECT_FALSE(session.dirty());

  // Opening a book forgets the steps of the last one.
  add("Fox");
  ASSERT_TRUE(session.Save());
  EXPECT_EQ(session.Open(path), BookSession::OpenOutcome::kOpened);
  EXPECT_FALSE(session.CanUndo());
}

TEST_F(BookSessionTest, KeepsTheLastStepsAndUndoesThemAll) {
  OpenBook();
  const std::string before = Dump(session);
  const int steps = static_cast<int>(BookSession::kUndoSteps) + 20;
  for (int i = 0; i < steps; ++i)
    session.Change("Add", [&] { session.store().InsertPlain(NewCard(session.store(), "N" + std::to_string(i), "X")); });
  EXPECT_EQ(session.step_count(), BookSession::kUndoSteps);
  while (session.CanUndo()) session.Undo();
  EXPECT_EQ(session.store().CountVisible(), 3 + 20);
  EXPECT_TRUE(session.dirty());  // the file's state is beyond the steps kept
  while (session.CanRedo()) session.Redo();
  EXPECT_EQ(session.store().CountVisible(), 3 + steps);
  (void)before;
}

// The save prompt of Open, New and Exit: Yes saves (under a new name when
// the book has none), No goes on without saving, Cancel stays.
TEST_F(BookSessionTest, SavePromptAnswers) {
  struct Case {
    std::string what;
    bool has_path;
    MbResult answer;
    std::vector<std::string> names;  // Save As answers
    bool goes_on;
    bool saved;
  };
  const std::vector<Case> cases = {
      {"cancel", true, MbResult::Cancel, {}, false, false},
      {"no", true, MbResult::No, {}, true, false},
      {"yes, own file", true, MbResult::Yes, {}, true, true},
      {"yes, new book named", false, MbResult::Yes, {"named.vnt"}, true, true},
      {"yes, new book, Save As cancelled", false, MbResult::Yes, {}, false, false},
  };
  for (const PendingRequest request : {PendingRequest::kOpen, PendingRequest::kNew, PendingRequest::kExit}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what + " / request " + std::to_string(static_cast<int>(request)));
      if (c.has_path) OpenBook();
      else session.Close();
      session.Change("Add", [&] { session.store().InsertPlain(NewCard(session.store(), "Doe", "Jane")); });
      names.clear();
      for (const std::string& n : c.names) names.push_back((dir / n).string());
      host.answers.push_back(c.answer);
      EXPECT_EQ(session.SavePrompt(request), c.goes_on);
      EXPECT_EQ(session.dirty(), !c.saved);
      EXPECT_EQ(session.pending(), PendingRequest::kNone);
      if (c.saved) {
        BookSession reread(host);
        ASSERT_EQ(reread.Open(session.path()), BookSession::OpenOutcome::kOpened);
        EXPECT_NE(Find(reread.store(), "Doe"), kNoCard);
      }
    }
  }
  // Nothing changed: no question.
  OpenBook();
  host.messages.clear();
  EXPECT_TRUE(session.SavePrompt(PendingRequest::kExit));
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(BookSessionTest, FailedSaveKeepsTheBookDirtyAndItsName) {
  const std::string path = OpenBook();
  session.Delete(Find(session.store(), "Adams"));
  EXPECT_FALSE(session.SaveTo((dir / "no-such-folder" / "x.vnt").string()));
  EXPECT_TRUE(session.dirty());
  EXPECT_EQ(session.path(), path);
  names = {(dir / "missing" / "y.vnt").string()};
  EXPECT_FALSE(session.SaveAs());
  EXPECT_TRUE(session.dirty());
  EXPECT_EQ(session.path(), path);
}

// A book read in part is never written over its own file: Save asks a new
// name, and refuses the old one.
TEST_F(BookSessionTest, PartlyReadBookIsSavedUnderANewName) {
  const std::string path = OpenBook();
  std::string bytes = *ReadWholeFile(path);
  bytes.resize(bytes.size() - 20);  // the last card is cut short
  { std::ofstream(path, std::ios::binary) << bytes; }
  host.messages.clear();
  ASSERT_EQ(session.Open(path), BookSession::OpenOutcome::kOpened);
  EXPECT_FALSE(session.book().complete);
  ASSERT_FALSE(host.messages.empty());
  EXPECT_NE(host.messages.back().text.find("not read completely"), std::string::npos);
  names = {path, (dir / "rescued.vnt").string()};
  ASSERT_TRUE(session.Save());
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(*ReadWholeFile(path), bytes);  // untouched
  EXPECT_EQ(session.path(), (dir / "rescued.vnt").string());
}

class Counter : public SessionObserver {
 public:
  void OnRefresh(unsigned what) override { seen.push_back(what); }
  std::vector<unsigned> seen;
};

// Whoever shows the book hears of every change through one refresh.
TEST_F(BookSessionTest, RefreshesTellWhatChanged) {
  Counter counter;
  session.AddObserver(&counter);
  OpenBook();
  ASSERT_GE(counter.seen.size(), 2u);
  EXPECT_TRUE(counter.seen[counter.seen.size() - 2] & kRefreshLoading);
  EXPECT_TRUE(counter.seen.back() & kRefreshBook);
  counter.seen.clear();
  session.Delete(Find(session.store(), "Adams"));
  EXPECT_EQ(counter.seen, std::vector<unsigned>{kRefreshTitle});
  counter.seen.clear();
  session.Undo();
  ASSERT_EQ(counter.seen.size(), 1u);
  EXPECT_TRUE(counter.seen[0] & kRefreshCards);
  EXPECT_EQ(session.store().current(), Find(session.store(), "Adams"));
  session.RemoveObserver(&counter);
}

}  // namespace
}  // namespace vantry
