// The desktop program never destroys or silently overwrites a book: exports
// that would land on it, a second Vantry, a file changed behind its back, a
// book read only in part, a read-only file, texts too long for a card.
#include <sys/stat.h>

#include "app_fixture.h"
#include "resources/resources.h"

namespace vantry::testing {
namespace {

// Each test starts the app on a remembered book, runs a command against it and checks both the
// bytes on disk and the messages the host was asked to show.
class SafetyTest : public AppTest {
 protected:
  // Remembering the book before Start() makes it the book the app opens, and the ASSERT checks
  // that it really became the session's path.
  void StartWithBook() {
    book = WriteBook("book.vnt", {{"Smith", "John"}, {"Adams", "Ann"}});
    RememberBook(book);
    Start();
    ASSERT_EQ(app->session().path(), book);
  }
  // Matches a fragment anywhere in any shown message, so a test can check one phrase without
  // repeating the whole message.
  bool Said(const std::string& part) const {
    for (const auto& m : host.messages)
      if (m.text.find(part) != std::string::npos) return true;
    return false;
  }
  // Reads the file through its own Book and ScriptedHost, so messages raised while loading never
  // reach host.messages, which the tests inspect.
  int CardsIn(const std::string& path) {
    ScriptedHost quiet;
    Book b(quiet);
    LoadBook(b, path, false, false);
    return b.store.CountAll();
  }
  std::string book;
};

TEST_F(SafetyTest, ExportsOntoTheOpenBookAreRefusedAndAskedAgain) {
  StartWithBook();
  const std::string before = *ReadWholeFile(book);
  fs::create_symlink(book, dir / "alias.vnt");
  // The book itself, then a symlink to it, are both refused as the open book, each time followed
  // by a new file request; only the third answer is written, which makes three requests.
  host.file_answers = {book, (dir / "alias.vnt").string(), (dir / "contacts.vcf").string()};
  app->OnCommand(kCmdExportVCard);
  EXPECT_EQ(*ReadWholeFile(book), before);
  EXPECT_TRUE(fs::exists(dir / "contacts.vcf"));
  EXPECT_EQ(host.file_requests.size(), 3u);  // offered again after each refusal
  EXPECT_TRUE(Said("is the open book"));

  // An HTML record export answered with the book and then a cancel leaves the book untouched and
  // records no problem.
  host.file_answers = {book, std::nullopt};
  app->OnCommand(kCmdHtmlRecord);
  EXPECT_EQ(*ReadWholeFile(book), before);
  EXPECT_TRUE(host.problems.empty());
}

TEST_F(SafetyTest, ABookInUseOpensReadOnlyOrNotAtAll) {
  book = WriteBook("book.vnt", {{"Smith", "John"}});
  RememberBook(book);
  // The lock is held from this same process, which is why the expected message names this test's
  // own pid.
  BookLock other;
  ASSERT_EQ(other.Acquire(book), BookLock::Status::kHeld);

  // Answering No opens nothing, so the store has no root card.
  host.answers = {MbResult::No};
  Start();
  EXPECT_TRUE(Said("is in use by another Vantry (pid " + std::to_string(::getpid()) + ").\nOpen it read-only?"));
  EXPECT_EQ(app->book().store.root(), kNoCard);
  app.reset();

  host.messages.clear();
  host.answers = {MbResult::Yes};
  Start();
  ASSERT_NE(app->book().store.root(), kNoCard);
  EXPECT_TRUE(app->read_only());
  // Save goes to a new name; the book in use is not touched.
  const std::string before = *ReadWholeFile(book);
  Touch();
  // Saving a read-only session asks for a new name; the session then moves to that file, takes its
  // lock and is no longer read-only or dirty.
  host.file_answers = {(dir / "mine.vnt").string()};
  app->OnCommand(kCmdSave);
  EXPECT_TRUE(Said("open read-only"));
  EXPECT_EQ(*ReadWholeFile(book), before);
  EXPECT_EQ(app->session().path(), (dir / "mine.vnt").string());
  EXPECT_FALSE(app->read_only());
  EXPECT_TRUE(app->lock().held());
  EXPECT_FALSE(app->session().dirty());

  // While the program holds a book, a second writer is kept out.
  BookLock second;
  // The app's lock on mine.vnt keeps a second lock out until reset() destroys the app and releases
  // it.
  EXPECT_EQ(second.Acquire((dir / "mine.vnt").string()), BookLock::Status::kBusy);
  app.reset();
  EXPECT_EQ(second.Acquire((dir / "mine.vnt").string()), BookLock::Status::kHeld);
}

TEST_F(SafetyTest, AFileChangedOnDiskIsNotSavedOverWithoutAsking) {
  StartWithBook();
  // Another program writes the book while it is open.
  WriteBook("elsewhere.vnt", {{"Other", "Program"}, {"Wrote", "This"}, {"Three", "Cards"}});
  // The file is replaced with three cards behind the app's back, while the app still holds its own
  // two.
  fs::copy_file(dir / "elsewhere.vnt", book, fs::copy_options::overwrite_existing);
  Touch();
  // Refusing leaves the other program's three cards on disk and the session still dirty.
  host.answers = {MbResult::No};
  app->OnCommand(kCmdSave);
  EXPECT_TRUE(Said("was changed by another program since it was opened.\nSave over those changes?"));
  EXPECT_EQ(CardsIn(book), 3);
  EXPECT_TRUE(app->session().dirty());
  // Agreeing writes the app's two cards over them.
  host.answers = {MbResult::Yes};
  app->OnCommand(kCmdSave);
  EXPECT_EQ(CardsIn(book), 2);
  EXPECT_FALSE(app->session().dirty());
  // Once saved, the file is ours again: no question.
  host.messages.clear();
  // After its own save, the app treats the file's state as its own again, so another save asks
  // nothing.
  Touch();
  app->OnCommand(kCmdSave);
  EXPECT_TRUE(host.messages.empty());
}

TEST_F(SafetyTest, APartlyReadBookIsSavedUnderANewName) {
  const std::string whole = *ReadWholeFile(WriteBook("whole.vnt", {{"A", "a"}, {"B", "b"}, {"C", "c"}}));
  // Dropping the last five bytes leaves a file from which only two of the three cards can be read.
  std::ofstream(dir / "cut.vnt", std::ios::binary) << whole.substr(0, whole.size() - 5);
  const std::string cut = (dir / "cut.vnt").string();
  const std::string before = *ReadWholeFile(cut);
  RememberBook(cut);
  Start();
  EXPECT_TRUE(Said("Only 2 cards of " + cut + " could be read; the book was not read completely."));
  Touch();
  // The cut file itself is refused as a target, so the second answer, rescued.vnt, receives the
  // two cards that were read.
  host.file_answers = {cut, (dir / "rescued.vnt").string()};
  app->OnCommand(kCmdSave);
  EXPECT_TRUE(Said("was not read completely, so its file is not written over"));
  EXPECT_TRUE(Said("holds more than could be read from it"));
  EXPECT_EQ(*ReadWholeFile(cut), before);
  EXPECT_EQ(CardsIn((dir / "rescued.vnt").string()), 2);
  EXPECT_EQ(app->session().path(), (dir / "rescued.vnt").string());

  // The exit prompt takes the same way.
  app.reset();
  host.messages.clear();
  // On close, Yes to saving leads to a file request; cancelling it makes OnClose return false, and
  // the cut file stays as it was.
  Start(cut);
  Touch();
  host.answers = {MbResult::Yes};
  host.file_answers = {std::nullopt};
  EXPECT_FALSE(app->OnClose());
  EXPECT_EQ(*ReadWholeFile(cut), before);
}

TEST_F(SafetyTest, AReadOnlyBookIsNotReplaced) {
  StartWithBook();
  ::chmod(book.c_str(), 0444);
  const std::string before = *ReadWholeFile(book);
  Touch();
  host.file_answers = {std::nullopt};
  app->OnCommand(kCmdSave);
  EXPECT_TRUE(Said("read-only, so it is not replaced"));
  EXPECT_EQ(*ReadWholeFile(book), before);
  EXPECT_TRUE(app->session().dirty());
}

TEST_F(SafetyTest, TextsTooLongForACardAreReported) {
  StartWithBook();
  // The 40000-byte note is over the 32767-byte field limit, so the report names the card, the
  // field and the original length.
  std::ofstream(dir / "long.vcf") << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Long;Lee\r\nNOTE:" << std::string(40000, 'n')
                                  << "\r\nEND:VCARD\r\n";
  host.file_answers = {(dir / "long.vcf").string()};
  app->OnCommand(kCmdImportVCard);
  EXPECT_TRUE(Said("longer than a card field holds (32767 bytes) and were cut:\nLong, Lee: Note, 40000 bytes"));
  EXPECT_TRUE(app->book().store.cuts().empty());
}

}  // namespace
}  // namespace vantry::testing
