/*
 * Drives the file, delete, find-all, about and help commands through App::OnCommand and OnClose
 * with scripted message-box and file-dialog answers. Each test checks the book, the session path
 * and dirty flag, the window title, the panel entries and files on disk. StartWithBook writes a
 * book into the test folder and remembers it in the settings, so StartUp opens it.
 */
#include <QLineEdit>
#include <QTest>

#include "platform/qt/qt_dialog.h"

#include "app_fixture.h"
#include "resources/resources.h"

namespace vantry::testing {
namespace {

class CommandsTest : public AppTest {
 protected:
  // Two cards by default; the assert makes sure StartUp really opened the remembered book.
  void StartWithBook(const std::vector<CardSpec>& cards = {{"Smith", "John"}, {"Adams", "Ann"}}) {
    book = WriteBook("book.vnt", cards);
    RememberBook(book);
    Start();
    ASSERT_EQ(app->session().path(), book);
  }
  std::string book;
};

TEST_F(CommandsTest, NewWithSavePromptAnswers) {
  StartWithBook();
  Touch();
  host.answers = {MbResult::Cancel};
  // Cancel at the save question leaves the book, its two cards and its changes untouched.
  app->OnCommand(kCmdNew);
  EXPECT_EQ(app->book().store.CountAll(), 2);
  EXPECT_TRUE(app->session().dirty());
  EXPECT_EQ(host.messages.back().text, "Save changes to Data Base?");
  EXPECT_EQ(host.messages.back().buttons, MbButtons::YesNoCancel);

  host.answers = {MbResult::No};
  app->OnCommand(kCmdNew);
  EXPECT_EQ(app->book().store.root(), kNoCard);
  EXPECT_EQ(app->session().path(), "");
  EXPECT_FALSE(app->session().dirty());
  // With no path the title shows three spaces: the empty path, the two separating spaces and then
  // the count.
  EXPECT_EQ(Title(), "Address File -   ( 0 )");
  EXPECT_FALSE(Enabled(kCmdSave));
  EXPECT_TRUE(PanelEntries().empty());
  EXPECT_EQ(app->book().settings.row_title, "Row Name List");
}

TEST_F(CommandsTest, NewSavesFirstWhenBookHasAPath) {
  StartWithBook();
  // The flag is set directly, without a command. Yes saves to the existing path before New, and
  // the reread book then holds one card by CountAll.
  app->book().store.Card(CardNamed("Adams", "Ann")).flags = kFlagDeleted;
  Touch();
  host.answers = {MbResult::Yes};
  app->OnCommand(kCmdNew);
  EXPECT_EQ(app->book().store.root(), kNoCard);
  ScriptedHost quiet;
  Book reread(quiet);
  LoadBook(reread, book, false, false);
  EXPECT_EQ(reread.store.CountAll(), 1);
}

TEST_F(CommandsTest, NewWithoutPathGoesThroughSaveAs) {
  StartWithBook();
  app->OnCommand(kCmdNew);  // not dirty: no question
  EXPECT_TRUE(host.messages.empty());
  host.file_answers = {(dir / "other.vnt").string()};
  app->OnCommand(kCmdOpen);
  EXPECT_EQ(app->book().store.root(), kNoCard);  // not a book: "File Does Not Exist"
  // Build an unsaved book: open one, then forget its path as New would.
  const std::string fresh = WriteBook("fresh.vnt", {{"Fresh", "Fred"}});
  host.file_answers = {fresh};
  app->OnCommand(kCmdOpen);
  ASSERT_EQ(app->book().store.CountAll(), 1);
  // Clearing the path makes the book unsaved, so Yes at the question must go through Save As.
  app->session().set_path("");
  Touch();

  host.answers = {MbResult::Yes};
  // A nullopt answer stands for a cancelled file dialog. New is dropped: the book stays open and
  // dirty, and no request is left pending.
  host.file_answers = {std::nullopt};  // Save As cancelled
  app->OnCommand(kCmdNew);
  EXPECT_EQ(app->book().store.CountAll(), 1);
  EXPECT_TRUE(app->session().dirty());
  EXPECT_EQ(app->session().pending(), PendingRequest::kNone);

  host.file_answers = {(dir / "saved").string()};  // the default extension is added
  app->OnCommand(kCmdSaveAs);
  EXPECT_EQ(app->session().path(), (dir / "saved.VNT").string());
  EXPECT_TRUE(fs::exists(dir / "saved.VNT"));
  EXPECT_EQ(app->book().store.CountAll(), 1);  // the dropped request does not close the book
  EXPECT_FALSE(app->session().dirty());
  EXPECT_EQ(Title(), "Address File - " + (dir / "saved.VNT").string() + "  ( 1 )");
  EXPECT_EQ(host.file_requests.back().title, "Address Book");
  EXPECT_TRUE(host.file_requests.back().save);

  // Pending new: Yes, Save As confirmed, then the book is closed.
  app->session().set_path("");
  Touch();
  host.answers = {MbResult::Yes};
  host.file_answers = {(dir / "second.vnt").string()};
  app->OnCommand(kCmdNew);
  EXPECT_TRUE(fs::exists(dir / "second.vnt"));
  EXPECT_EQ(app->book().store.root(), kNoCard);
  EXPECT_TRUE(host.problems.empty());
}

TEST_F(CommandsTest, OpenWithUnsavedChangesAnsweredNo) {
  StartWithBook();
  // The panel is sorted by name, and "Zed" with no first name shows as its last name alone.
  const std::string other = WriteBook("other.vnt", {{"Other", "Otto"}, {"Zed", ""}, {"Ann", "A"}});
  Touch();
  host.answers = {MbResult::No};
  host.file_answers = {other};
  app->OnCommand(kCmdOpen);
  EXPECT_EQ(app->session().path(), other);
  EXPECT_FALSE(app->session().dirty());
  EXPECT_EQ(Title(), "Address File - " + other + "  ( 3 )");
  EXPECT_EQ(PanelEntries(), (std::vector<std::string>{"Ann, A", "Other, Otto", "Zed"}));
  EXPECT_EQ(host.file_requests.back().patterns, (std::vector<std::string>{"*.VNT", "*.LRB", "*"}));
  // Closing right after asks nothing.
  const std::size_t asked = host.messages.size();
  // Opening cleared the dirty flag, so OnClose returns true without a question and the program
  // ends.
  EXPECT_TRUE(app->OnClose());
  EXPECT_EQ(host.messages.size(), asked);
  EXPECT_TRUE(app->ended);
}

TEST_F(CommandsTest, OpenCancelledOrPendingThroughSaveAs) {
  StartWithBook();
  host.file_answers = {std::nullopt};
  app->OnCommand(kCmdOpen);
  EXPECT_EQ(app->session().path(), book);

  const std::string other = WriteBook("other.vnt", {{"Other", "Otto"}});
  app->session().set_path("");
  Touch();
  host.answers = {MbResult::Yes};
  // The answers are used in order: first the Save As target for the unsaved book, then the book to
  // open.
  host.file_answers = {(dir / "kept.vnt").string(), other};
  app->OnCommand(kCmdOpen);
  EXPECT_TRUE(fs::exists(dir / "kept.vnt"));
  EXPECT_EQ(app->session().path(), other);
  EXPECT_EQ(app->session().pending(), PendingRequest::kNone);
}

TEST_F(CommandsTest, CloseWithCancelKeepsWindowButWritesSettings) {
  StartWithBook();
  Touch();
  host.answers = {MbResult::Cancel};
  // Cancel keeps the window open, yet the settings are still written: the book's file name, both
  // message flags and the placement.
  EXPECT_FALSE(app->OnClose());
  EXPECT_FALSE(app->ended);
  const std::string ini = ReadSettings();
  EXPECT_NE(ini.find("FileName=" + book), std::string::npos);
  EXPECT_NE(ini.find("email_msg=1"), std::string::npos);
  EXPECT_NE(ini.find("file_name_msg=1"), std::string::npos);
  EXPECT_NE(ini.find("left="), std::string::npos);
  EXPECT_NE(ini.find("bottom="), std::string::npos);
}

TEST_F(CommandsTest, ExitThroughSaveAsEndsTheProgram) {
  StartWithBook();
  app->session().set_path("");
  Touch();
  host.answers = {MbResult::Yes};
  host.file_answers = {(dir / "final.vnt").string()};
  // Exit on an unsaved book with Yes goes through Save As, writes final.vnt and ends the program.
  app->OnCommand(kCmdExit);
  EXPECT_TRUE(fs::exists(dir / "final.vnt"));
  EXPECT_TRUE(app->ended);
  EXPECT_EQ(app->book().store.root(), kNoCard);  // released at the end
  EXPECT_TRUE(host.problems.empty());
}

TEST_F(CommandsTest, ExitWithYesAndPathSaves) {
  StartWithBook();
  app->book().store.Card(CardNamed("Smith", "John")).flags = kFlagDeleted;
  Touch();
  host.answers = {MbResult::Yes};
  app->OnCommand(kCmdExit);
  EXPECT_TRUE(app->ended);
  ScriptedHost quiet;
  Book reread(quiet);
  LoadBook(reread, book, false, false);
  EXPECT_EQ(reread.store.CountAll(), 1);
}

TEST_F(CommandsTest, FailedSaveKeepsTheBookDirtyAndOpen) {
  StartWithBook();
  // A folder that does not exist makes the save fail, so the book stays dirty and a message
  // reports it.
  app->session().set_path((dir / "no-such-dir" / "book.vnt").string());
  Touch();
  app->OnCommand(kCmdSave);
  EXPECT_TRUE(app->session().dirty());
  ASSERT_FALSE(host.messages.empty());
  EXPECT_NE(host.messages.back().text.find("could not be saved"), std::string::npos);
  // Exit answered Yes: the save fails, so the program stays with the book.
  host.answers = {MbResult::Yes};
  // A failed save during close returns false: the program keeps running with both cards.
  EXPECT_FALSE(app->OnClose());
  EXPECT_FALSE(app->ended);
  EXPECT_EQ(app->book().store.CountAll(), 2);
}

TEST_F(CommandsTest, DeleteRemovesExactlyItsOwnEntry) {
  // "Smith, J" is a prefix of "Smith, Jane", and "Smith" is a card with the placeholder first
  // name. Deleting J must remove only its own entry.
  StartWithBook({{"Smith", "Adam"}, {"Smith", "J"}, {"Smith", "Jane"}, {"Smith", ""}, {"Brown", "Bo"}});
  EXPECT_EQ(PanelEntries(), (std::vector<std::string>{"Brown, Bo", "Smith", "Smith, Adam", "Smith, J", "Smith, Jane"}));
  const CardRef j = CardNamed("Smith", "J");
  app->book().store.set_current(j);
  host.answers = {MbResult::No};
  app->OnCommand(kCmdDelete);
  // No keeps the card unflagged and the book clean; the question names the card by its entry text.
  EXPECT_EQ(host.messages.back().text, "Delete This Record?\nSmith, J");
  EXPECT_FALSE(app->session().dirty());
  EXPECT_EQ(app->book().store.Card(j).flags, 0);

  host.answers = {MbResult::Yes};
  app->OnCommand(kCmdDelete);
  EXPECT_EQ(app->book().store.Card(j).flags, kFlagDeleted);
  EXPECT_EQ(PanelEntries(), (std::vector<std::string>{"Brown, Bo", "Smith", "Smith, Adam", "Smith, Jane"}));
  EXPECT_TRUE(app->session().dirty());
  EXPECT_EQ(Title(), "Address File - " + book + "  ( 4 )");
  // After the delete the sheet starts again at slot 0, on the new current card.
  EXPECT_EQ(app->view().current_slot, 0);
  EXPECT_EQ(app->book().store.current(), app->view().sheet[0]);

  // The placeholder first name is left out of the question.
  app->book().store.set_current(CardNamed("Smith", " "));
  host.answers = {MbResult::No};
  app->OnCommand(kCmdDelete);
  // For a placeholder first name the question shows the last name alone.
  EXPECT_EQ(host.messages.back().text, "Delete This Record?\nSmith");
}

TEST_F(CommandsTest, DeletingTheOnlyCardLeavesEmptySheet) {
  StartWithBook({{"Only", "One"}});
  host.answers = {MbResult::Yes};
  app->OnCommand(kCmdDelete);
  EXPECT_EQ(Title(), "Address File - " + book + "  ( 0 )");
  // With the only card deleted the title counts 0, the sheet's first slot is empty and the panel
  // is empty.
  EXPECT_EQ(app->view().sheet[0], kNoCard);
  EXPECT_TRUE(PanelEntries().empty());
}

TEST_F(CommandsTest, FindAllShowsHiddenCardsAgain) {
  StartWithBook({{"A", "a"}, {"B", "b"}, {"C", "c"}});
  CardStore& store = app->book().store;
  store.Card(CardNamed("A", "a")).flags = kFlagHidden;
  store.Card(CardNamed("B", "b")).flags = kFlagDeleted;
  app->OnCommand(kCmdFindAll);
  // Find All brings the hidden card back but not the deleted one: two cards are counted, and the
  // first is current.
  EXPECT_EQ(Title(), "Address File - " + book + "  ( 2 )");
  EXPECT_EQ(PanelEntries(), (std::vector<std::string>{"A, a", "C, c"}));
  EXPECT_EQ(store.current(), CardNamed("A", "a"));
  EXPECT_EQ(store.Card(CardNamed("B", "b")).flags, kFlagDeleted);
}

TEST_F(CommandsTest, SaveShowsHiddenCardsAndRewritesTitle) {
  StartWithBook({{"A", "a"}, {"B", "b"}});
  app->book().store.Card(CardNamed("A", "a")).flags = kFlagHidden;
  Touch();
  // Saving also brings back the hidden card: the clean title counts 2 and the panel lists both.
  app->OnCommand(kCmdSave);
  EXPECT_FALSE(app->session().dirty());
  EXPECT_EQ(Title(), "Address File - " + book + "  ( 2 )");
  EXPECT_EQ(PanelEntries().size(), 2u);
}

TEST_F(CommandsTest, GreyedCommandsIgnoreTheirKeys) {
  WriteBook("demo.vnt", {{"Demo", "D"}});
  // The remembered book does not exist, so the program starts without one and Find All is greyed.
  // Ctrl+S and Delete then open no file dialog and ask nothing.
  RememberBook((dir / "missing.vnt").string());
  Start();
  app->window().show();
  QApplication::setActiveWindow(&app->window());
  ASSERT_FALSE(Enabled(kCmdFindAll));
  host.messages.clear();
  QTest::keyClick(&app->window(), Qt::Key_S, Qt::ControlModifier);
  QTest::keyClick(&app->window(), Qt::Key_Delete);
  EXPECT_TRUE(host.file_requests.empty());
  EXPECT_TRUE(host.messages.empty());
  // With a book the key works on the binder; in the name field the keys
  // that edit text edit the text, and the other accelerators still work.
  host.file_answers = {(dir / "demo.vnt").string()};
  QTest::keyClick(&app->window(), Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(app->book().store.CountAll(), 1);
  auto* field = app->panel_dialog()->findChild<QLineEdit*>();
  ASSERT_NE(field, nullptr);
  field->setFocus();
  field->setText("Demo");
  field->setCursorPosition(0);
  host.messages.clear();
  // In the name field, Delete removes the character at the cursor ("Demo" becomes "emo") and
  // Ctrl+A selects all. No card is deleted and no form opens.
  QTest::keyClick(field, Qt::Key_Delete);
  QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_TRUE(host.problems.empty());  // no card form opened
  EXPECT_EQ(field->text(), QStringLiteral("emo"));
  EXPECT_EQ(field->selectedText(), QStringLiteral("emo"));
  EXPECT_EQ(app->book().store.CountAll(), 1);

  app->window().canvas().setFocus();
  host.answers = {MbResult::No};
  // On the binder canvas, Delete asks about the current card.
  QTest::keyClick(&app->window().canvas(), Qt::Key_Delete);
  ASSERT_FALSE(host.messages.empty());
  EXPECT_EQ(host.messages.back().text, "Delete This Record?\nDemo, D");
}

TEST_F(CommandsTest, AboutAndHelp) {
  StartWithBook();
  // The script presses OK as soon as the about dialog opens, so the command returns.
  host.dialog_scripts.push_back({"DLG_WHO", [](Dialog& d) { d.Command(kIdOk, Notify::kClicked); }});
  app->OnCommand(kCmdAbout);
  EXPECT_EQ(host.opened_dialogs.back(), "DLG_WHO");
  fs::create_directories(dir / "data" / "help");
  std::ofstream(dir / "data" / "help" / "index.html") << "<p>help</p>";
  app->OnCommand(kCmdHelpIndex);
  // The help index is looked up in the help folder of the data directory.
  EXPECT_EQ(host.help_opened, (dir / "data" / "help" / "index.html").string());
  // Shown in the program's own window, which needs no web browser.
  ASSERT_NE(host.help_window(), nullptr);
  EXPECT_TRUE(host.help_window()->toPlainText().contains(QStringLiteral("help")));
  EXPECT_TRUE(host.problems.empty());
}

}  // namespace
}  // namespace vantry::testing
