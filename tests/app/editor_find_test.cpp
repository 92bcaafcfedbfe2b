/*
 * Drives the card editor form, Edit menu Undo and Redo, and the Find dialogs through the running
 * app by scripting each modal dialog in advance. Each test writes a book file, starts the app with
 * it, queues dialog scripts on the host by dialog name, and then sends a command that opens those
 * dialogs. Results are read back from the panel's entries, the window title, the store's fields,
 * flags and counts, the session's dirty state and the messages the host collected. A test queues
 * scripts for every dialog a command will open before sending it, including nested ones such as
 * the flags dialog in the find tests.
 */
#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "app_fixture.h"
#include "editor/editor.h"
#include "find/find_dialogs.h"
#include "platform/qt/qt_dialog.h"
#include "resources/resources.h"

namespace vantry::testing {
namespace {

// The form's field for a card slot.
constexpr int F(int slot) { return kSlotControls[slot]; }

// Fixture for the editor tests; it keeps the book's path so the title checks can compare against
// it.
class EditorTest : public AppTest {
 protected:
  // Writes the cards to book.vnt, passes it to RememberBook, appends any extra settings text, and
  // only then starts the app, so the settings are already written when the app starts.
  void StartWith(const std::vector<CardSpec>& cards, const std::string& extra_settings = "") {
    book = WriteBook("book.vnt", cards);
    RememberBook(book);
    // An empty string skips the rewrite and leaves the settings as they were.
    if (!extra_settings.empty()) WriteSettings(ReadSettings() + extra_settings);
    Start();
  }
  // Scripts the next card form: sets fields by control id, then presses a button.
  void Form(const char* name, std::map<int, std::string> fields, int button) {
    // The lambda captures fields and button by value because it runs later, when the app opens the
    // dialog with this name.
    host.dialog_scripts.push_back({name, [fields, button](Dialog& d) {
                                     for (const auto& [id, text] : fields) d.SetText(id, text);
                                     d.Command(button, Notify::kClicked);
                                   }});
  }
  // Copies the slot's text into a std::string so the result outlives later changes to the card.
  std::string Field(CardRef c, int slot) { return std::string(app->book().store.Text(c, slot)); }
  std::string book;
};

// Mode 2 gives year-month-day with the year's last two digits unpadded (2003 gives 3) and month
// and day padded; mode 1 gives day/month/year with the day unpadded; mode 0 gives month/day/year
// with the month unpadded; mode 7 gives the same order as mode 0, here 12.31.24.
TEST(EntryDate, Formats) {
  EXPECT_EQ(FormatEntryDate(2, "-", 2003, 1, 9), "3-01-09");
  EXPECT_EQ(FormatEntryDate(1, "/", 1997, 3, 5), "5/03/97");
  EXPECT_EQ(FormatEntryDate(0, "/", 1997, 3, 5), "3/05/97");
  EXPECT_EQ(FormatEntryDate(7, ".", 2024, 12, 31), "12.31.24");
}

TEST_F(EditorTest, AddingNormalisesNames) {
  // iDate=2 and sDate=- pick the dashed year-month-day form, which the entry-date check below
  // expects.
  StartWith({{"Adams", "Ann"}}, "[intl]\niDate=2\nsDate=-\n");
  Form("HOT2", {{F(kLastName), "doe"}, {F(kFirstName), ""}}, kEditorOk);
  app->OnCommand(kCmdAdd);
  Form("HOT2", {{F(kLastName), "smith, jr"}, {F(kFirstName), ""}}, kEditorOk);
  app->OnCommand(kCmdAdd);
  Form("HOT2",
       {{F(kLastName), "o'neil"}, {F(kFirstName), "anne"}, {F(kUrl), std::string(60, 'u')}, {F(kTitle), std::string(60, 't')}},
       kEditorOk);
  app->OnCommand(kCmdAdd);
  EXPECT_TRUE(host.problems.empty());
  // Names come back with a capital first letter (doe becomes Doe, anne becomes Anne), the comma in
  // "smith, jr" becomes a dash, and the panel lists the cards alphabetically whatever order they
  // were added in.
  EXPECT_EQ(PanelEntries(), (std::vector<std::string>{"Adams, Ann", "Doe", "O'neil, Anne", "Smith- jr"}));
  // A card added with an empty first name is looked up with a single space as its first name.
  const CardRef doe = CardNamed("Doe", " ");
  ASSERT_NE(doe, kNoCard);
  const QDate today = QDate::currentDate();
  EXPECT_EQ(Field(doe, kEntryDate), FormatEntryDate(2, "-", today.year(), today.month(), today.day()));
  // The card key starts with the last name in lower case.
  EXPECT_EQ(Field(doe, kCardKey).substr(0, 3), "doe");
  EXPECT_EQ(app->book().store.Card(doe).mode, 1);
  const CardRef oneil = CardNamed("O'neil", "Anne");
  EXPECT_EQ(Field(oneil, kUrl).size(), 60u);  // the web address is not cut
  // The 60-character title is cut to 47 characters while the URL keeps all 60.
  EXPECT_EQ(Field(oneil, kTitle).size(), 47u);
  EXPECT_TRUE(app->session().dirty());
  // The title shows the path and the card count: one card loaded plus three added gives 4.
  EXPECT_EQ(Title(), "Address File - " + book + "  ( 4 )");
  // The last card added becomes current.
  EXPECT_EQ(app->book().store.current(), oneil);
}

// Edit -> Undo and Redo take back and make again what the form and Delete
// did, name the step in the menu, and put the window right each time.
TEST_F(EditorTest, UndoAndRedoThroughTheEditMenu) {
  // Adams starts with home phone 555-1 so the undone phone edit can be checked against it.
  StartWith({{"Adams", "Ann", "555-1"}, {"Baker", "Bob"}});
  auto label = [&](int id) { return app->window().Action(id)->text().toStdString(); };
  EXPECT_FALSE(Enabled(kCmdUndo));
  EXPECT_FALSE(Enabled(kCmdRedo));

  app->book().store.set_current(CardNamed("Adams", "Ann"));
  Form("HOT2", {{F(kHomePhone), "555-2"}}, kEditorOk);
  app->OnCommand(kCmdEdit);
  Form("HOT2", {{F(kLastName), "Cole"}, {F(kFirstName), "Cy"}}, kEditorOk);
  app->OnCommand(kCmdAdd);
  app->book().store.set_current(CardNamed("Baker", "Bob"));
  // Yes answers the delete confirmation.
  host.answers = {MbResult::Yes};
  app->OnCommand(kCmdDelete);
  ASSERT_TRUE(host.problems.empty());
  EXPECT_EQ(PanelEntries(), (std::vector<std::string>{"Adams, Ann", "Cole, Cy"}));
  // The Undo label names the newest step and its card.
  EXPECT_EQ(label(kCmdUndo), "&Undo Delete Baker, Bob");

  // Undoing the delete brings Baker back, makes him current, and moves the Delete step onto Redo.
  app->OnCommand(kCmdUndo);
  EXPECT_EQ(PanelEntries(), (std::vector<std::string>{"Adams, Ann", "Baker, Bob", "Cole, Cy"}));
  EXPECT_EQ(Title(), "Address File - " + book + "  ( 3 )");
  EXPECT_EQ(app->book().store.current(), CardNamed("Baker", "Bob"));
  EXPECT_EQ(label(kCmdUndo), "&Undo Add Cole, Cy");
  EXPECT_EQ(label(kCmdRedo), "&Redo Delete Baker, Bob");
  // Two more undos take back the Add of Cole and the phone edit, emptying the undo list, so the
  // label falls back to plain "&Undo" and the item is disabled.
  app->OnCommand(kCmdUndo);
  app->OnCommand(kCmdUndo);
  EXPECT_EQ(label(kCmdUndo), "&Undo");
  EXPECT_FALSE(Enabled(kCmdUndo));
  EXPECT_EQ(PanelEntries(), (std::vector<std::string>{"Adams, Ann", "Baker, Bob"}));
  EXPECT_EQ(Field(CardNamed("Adams", "Ann"), kHomePhone), "555-1");
  EXPECT_FALSE(app->session().dirty());  // as the file holds it: nothing to save
  const std::size_t asked = host.messages.size();
  EXPECT_TRUE(app->OnClose());  // no save prompt
  EXPECT_EQ(host.messages.size(), asked);
}

// Dirty compares the book with what was last saved, not whether anything changed: after Add and
// Save, Undo makes it dirty, and Redo brings back the saved contents, so it is clean again.
TEST_F(EditorTest, RedoAfterUndoAndSave) {
  StartWith({{"Adams", "Ann"}});
  Form("HOT2", {{F(kLastName), "Cole"}}, kEditorOk);
  app->OnCommand(kCmdAdd);
  app->OnCommand(kCmdSave);
  EXPECT_FALSE(app->session().dirty());
  app->OnCommand(kCmdUndo);  // the book no longer matches its file
  EXPECT_TRUE(app->session().dirty());
  EXPECT_EQ(PanelEntries(), (std::vector<std::string>{"Adams, Ann"}));
  app->OnCommand(kCmdRedo);
  EXPECT_FALSE(app->session().dirty());
  EXPECT_EQ(PanelEntries(), (std::vector<std::string>{"Adams, Ann", "Cole"}));
  EXPECT_TRUE(host.problems.empty());
}

// The form as a new user meets it: the card key is shown inside the form
// and is no Tab stop, the date boxes hold "12/31/1999", Tab leaves the note.
TEST_F(EditorTest, FormFieldsFitAndTabMovesOn) {
  StartWith({{"Adams", "Ann"}});
  // The script casts to QtDialog to inspect the real widgets, then cancels so no card is added.
  host.dialog_scripts.push_back({"HOT2", [](Dialog& d) {
                                   auto& q = static_cast<QtDialog&>(d);
                                   QWidget* key = q.ControlWidget(F(kCardKey));
                                   // The key field's right edge must lie at least 2 pixels inside
                                   // the dialog's width.
                                   EXPECT_LE(key->geometry().right(), q.width() - 2);
                                   EXPECT_EQ(key->focusPolicy(), Qt::ClickFocus);
                                   for (int id : {F(kBirthDay), F(kEntryDate)}) {
                                     auto* date = static_cast<QLineEdit*>(q.ControlWidget(id));
                                     // Each date box must fit "12/31/1999" in its own font with 6
                                     // pixels to spare; the id is printed on failure.
                                     EXPECT_GE(date->width(), date->fontMetrics().horizontalAdvance("12/31/1999") + 6) << id;
                                   }
                                   EXPECT_TRUE(static_cast<QPlainTextEdit*>(q.ControlWidget(F(kNote)))->tabChangesFocus());
                                   d.Command(kEditorCancel, Notify::kClicked);
                                 }});
  app->OnCommand(kCmdAdd);
  EXPECT_TRUE(host.problems.empty());
}

// OK with only a first name shows an exclamation message and leaves the form open; Cancel then
// closes it, with no card added and the book still clean.
TEST_F(EditorTest, LastNameIsRequired) {
  StartWith({{"Adams", "Ann"}});
  host.dialog_scripts.push_back({"HOT2", [](Dialog& d) {
                                   d.SetText(F(kFirstName), "Nobody");
                                   d.Command(kEditorOk, Notify::kClicked);
                                   EXPECT_FALSE(d.Ended());
                                   d.Command(kEditorCancel, Notify::kClicked);
                                 }});
  app->OnCommand(kCmdAdd);
  EXPECT_EQ(host.messages.back().text, "A Last Name is Required!");
  EXPECT_EQ(host.messages.back().icon, MbIcon::Exclamation);
  EXPECT_EQ(app->book().store.CountAll(), 1);
  EXPECT_FALSE(app->session().dirty());
}

// AddNext saves the card and clears the form for another while keeping the entry date; Cancel
// drops the third card, so only Baker and Clark are added.
TEST_F(EditorTest, AddNextTwiceThenCancel) {
  StartWith({{"Adams", "Ann"}});
  host.dialog_scripts.push_back({"HOT2", [](Dialog& d) {
                                   const std::string date = d.GetText(F(kEntryDate));
                                   EXPECT_FALSE(date.empty());
                                   d.SetText(F(kLastName), "Baker");
                                   d.Command(kEditorAddNext, Notify::kClicked);
                                   EXPECT_EQ(d.GetText(F(kLastName)), "");
                                   EXPECT_EQ(d.GetText(F(kEntryDate)), date);
                                   d.SetText(F(kLastName), "Clark");
                                   d.Command(kEditorAddNext, Notify::kClicked);
                                   d.SetText(F(kLastName), "Discarded");
                                   d.Command(kEditorCancel, Notify::kClicked);
                                 }});
  app->OnCommand(kCmdAdd);
  EXPECT_EQ(PanelEntries(), (std::vector<std::string>{"Adams, Ann", "Baker", "Clark"}));
  const CardRef b = CardNamed("Baker", " "), c = CardNamed("Clark", " ");
  // Both cards share the entry date that AddNext carried over, yet each gets its own key.
  EXPECT_EQ(Field(b, kEntryDate), Field(c, kEntryDate));
  EXPECT_NE(Field(b, kCardKey), Field(c, kCardKey));
  EXPECT_TRUE(app->session().dirty());
}

// Editing writes a new card and marks the old one deleted; fields the script does not set, such as
// the key, entry date and work address, are carried over.
TEST_F(EditorTest, EditingKeepsKeyEntryDateAndWorkAddress) {
  StartWith({{"Adams", "Ann"}, {"Baker", "Bo"}});
  CardStore& store = app->book().store;
  const CardRef old = CardNamed("Adams", "Ann");
  store.SetText(old, kEntryDate, "1/02/99");
  store.SetText(old, kWorkAdr1, "Works 1");
  store.SetText(old, kWorkZip, "99999");
  const std::string key = Field(old, kCardKey);
  store.set_current(old);
  Form("HOT2", {{F(kHomePhone), "555-0199"}, {F(kFirstName), "Annie"}}, kEditorOk);
  app->OnCommand(kCmdEdit);
  const CardRef edited = CardNamed("Adams", "Annie");
  ASSERT_NE(edited, kNoCard);
  // The old card stays in the store with its flags exactly kFlagDeleted.
  EXPECT_EQ(store.Card(old).flags, kFlagDeleted);
  EXPECT_EQ(Field(edited, kCardKey), key);
  EXPECT_EQ(Field(edited, kEntryDate), "1/02/99");
  EXPECT_EQ(Field(edited, kWorkAdr1), "Works 1");
  EXPECT_EQ(Field(edited, kWorkZip), "99999");
  EXPECT_EQ(Field(edited, kHomePhone), "555-0199");
  EXPECT_EQ(PanelEntries(), (std::vector<std::string>{"Adams, Annie", "Baker, Bo"}));
  EXPECT_EQ(store.current(), edited);
  EXPECT_EQ(Title(), "Address File - " + book + "  ( 2 )");
}

// In edit mode AddNext saves the current card and loads the next. Clark is given mode 0, so the
// HOT2 form must end and HOT3 open for him; AddNext on the last card closes the form.
TEST_F(EditorTest, AddNextInEditModeWalksOnAndSwitchesForms) {
  StartWith({{"Adams", "Ann"}, {"Baker", "Bo"}, {"Clark", "Cy"}});
  CardStore& store = app->book().store;
  store.Card(CardNamed("Clark", "Cy")).mode = 0;  // International
  store.set_current(CardNamed("Adams", "Ann"));
  host.dialog_scripts.push_back({"HOT2", [](Dialog& d) {
                                   EXPECT_EQ(d.GetText(F(kLastName)), "Adams");
                                   d.Command(kEditorAddNext, Notify::kClicked);
                                   EXPECT_EQ(d.GetText(F(kLastName)), "Baker");  // same form: goes on with Baker
                                   d.Command(kEditorAddNext, Notify::kClicked);  // Clark needs the other form
                                   EXPECT_TRUE(d.Ended());
                                 }});
  host.dialog_scripts.push_back({"HOT3", [](Dialog& d) {
                                   EXPECT_EQ(d.GetText(F(kLastName)), "Clark");
                                   d.Command(kEditorAddNext, Notify::kClicked);  // the last card: closes
                                   EXPECT_TRUE(d.Ended());
                                 }});
  app->OnCommand(kCmdEdit);
  EXPECT_TRUE(host.problems.empty());
  EXPECT_EQ(host.opened_dialogs, (std::vector<std::string>{"HOT2", "HOT3"}));
  // Clark, the last card edited, ends up current, on the sheet's first slot, and keeps mode 0.
  EXPECT_EQ(EntryText(store, store.current()), "Clark, Cy");
  EXPECT_EQ(app->view().sheet[0], store.current());
  EXPECT_EQ(store.Card(store.current()).mode, 0);
  EXPECT_EQ(store.CountVisible(), 3);
  // Each of the three cards was replaced by an edited copy: 3 visible plus 3 marked deleted gives
  // 6 in all.
  EXPECT_EQ(store.CountAll(), 6);
}

TEST_F(EditorTest, NoteKeepsNonEmptyLines) {
  StartWith({{"Adams", "Ann"}});
  // The empty middle line is dropped and each kept line ends with \r\n, so the stored note is 8+2
  // plus 10+2 = 22 characters, and its length counts a trailing NUL: 23.
  Form("HOT2", {{F(kLastName), "Note"}, {F(kNote), "line one\r\n\r\nline three"}}, kEditorOk);
  app->OnCommand(kCmdAdd);
  const CardRef c = CardNamed("Note", " ");
  const std::string text = "line one\r\nline three\r\n";
  EXPECT_EQ(app->book().store.Card(c).len[kNote], static_cast<int>(text.size()) + 1);
  EXPECT_EQ(app->book().store.RawText(c, kNote), text + '\0');
  // A line wider than the box is stored as the lines the box shows.
  Form("HOT2", {{F(kLastName), "Wrap"}, {F(kNote), std::string(200, 'w')}}, kEditorOk);
  app->OnCommand(kCmdAdd);
  const std::string wrapped(app->book().store.Text(CardNamed("Wrap", " "), kNote));
  // 200 w's with no break still give at least two newlines, and no w is lost in the wrapping.
  EXPECT_GE(std::count(wrapped.begin(), wrapped.end(), '\n'), 2);
  EXPECT_EQ(std::count(wrapped.begin(), wrapped.end(), 'w'), 200);
}

TEST_F(EditorTest, ModeDialogChoosesTheFormOfNewCards) {
  StartWith({{"Adams", "Ann"}});
  host.dialog_scripts.push_back({"PRNTBOOK1", [](Dialog& d) {
                                   EXPECT_TRUE(d.IsChecked(kModeUsa));
                                   d.Command(kModeInternational, Notify::kClicked);
                                   EXPECT_FALSE(d.IsChecked(kModeUsa));
                                   EXPECT_TRUE(d.IsChecked(kModeInternational));
                                   d.Command(kModeOk, Notify::kClicked);
                                 }});
  app->OnCommand(kCmdMode);
  EXPECT_EQ(app->book().settings.entry_mode, 0);
  Form("HOT3", {{F(kLastName), "Intl"}, {F(kAddress1), "Line 1"}, {F(kState), "Line 4"}}, kEditorOk);
  app->OnCommand(kCmdAdd);
  const CardRef c = CardNamed("Intl", " ");
  ASSERT_NE(c, kNoCard);
  EXPECT_EQ(app->book().store.Card(c).mode, 0);
  EXPECT_EQ(Field(c, kState), "Line 4");
  EXPECT_TRUE(host.problems.empty());
}

TEST_F(EditorTest, DoubleClickOnTheSheetEdits) {
  StartWith({{"Adams", "Ann"}, {"Baker", "Bo"}});
  app->OnLButtonUp(100, 250, false, false);  // the first click selects slot 1
  host.dialog_scripts.push_back({"HOT2", [](Dialog& d) {
                                   EXPECT_EQ(d.GetText(F(kLastName)), "Baker");
                                   d.Command(kEditorCancel, Notify::kClicked);
                                 }});
  // Double-clicking the selected row opens the edit form on Baker; cancelling leaves the book
  // clean.
  app->OnLButtonDblClk(100, 250);
  EXPECT_EQ(host.opened_dialogs.size(), 1u);
  app->OnLButtonDblClk(100, 185);  // between the rows: nothing
  EXPECT_EQ(host.opened_dialogs.size(), 1u);
  EXPECT_FALSE(app->session().dirty());
}

// Each find test starts with three cards, two of whose home phones contain 555.
class FindDialogTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    StartWith({{"Adams", "Ann", "555-1000"}, {"Baker", "Bo", "555-2000"}, {"Clark", "Cy", "444-3000"}});
  }
  void FindScript(const char* name, std::function<void(Dialog&)> act) { host.dialog_scripts.push_back({name, act}); }
};

// 555 in home phones matches Adams and Baker, so Clark (444-3000) is hidden and the title count
// drops to 2 until Find All shows all 3 again.
TEST_F(FindDialogTest, FindItHidesOthersUntilFindAll) {
  FindScript("FIND_STRING_SIMP", [](Dialog& d) {
    EXPECT_EQ(d.GetItemText(kFindMode, d.GetCurSel(kFindMode)), "Contains");
    d.SetText(kFindText, "555");
    d.SetChecked(kFindHomePhoneBox, true);
    d.Command(kFindNew, Notify::kClicked);
    EXPECT_TRUE(d.Ended());
  });
  app->OnCommand(kCmdFind);
  EXPECT_EQ(PanelEntries(), (std::vector<std::string>{"Adams, Ann", "Baker, Bo"}));
  EXPECT_EQ(Title(), "Address File - " + book + "  ( 2 )");
  // The dialog opens again with the last search.
  FindScript("FIND_STRING_SIMP", [](Dialog& d) {
    EXPECT_EQ(d.GetText(kFindText), "555");
    EXPECT_TRUE(d.IsChecked(kFindHomePhoneBox));
    d.Command(kFindCancel, Notify::kClicked);
  });
  app->OnCommand(kCmdFind);
  app->OnCommand(kCmdFindAll);
  EXPECT_EQ(PanelEntries().size(), 3u);
  EXPECT_TRUE(host.problems.empty());
}

// With no text, New ends the dialog silently and hides nothing. With text but no field box
// checked, the dialog warns and stays open; with the last-name box checked, no last name holds a
// lower-case x under match case, so a second message reports nothing found and all three cards
// stay shown.
TEST_F(FindDialogTest, EmptyTextNoBoxAndNothingFound) {
  FindScript("FIND_STRING_SIMP", [](Dialog& d) { d.Command(kFindNew, Notify::kClicked); });
  app->OnCommand(kCmdFind);
  EXPECT_TRUE(host.messages.empty());
  EXPECT_EQ(PanelEntries().size(), 3u);

  FindScript("FIND_STRING_SIMP", [](Dialog& d) {
    d.SetText(kFindText, "x");
    d.SetChecked(kMatchCaseId, true);
    d.Command(kFindNew, Notify::kClicked);
    EXPECT_FALSE(d.Ended());
    d.SetChecked(kFindLastNameBox, true);
    d.Command(kFindNew, Notify::kClicked);  // nothing matches: all shown again, the dialog stays
    EXPECT_FALSE(d.Ended());
    d.Command(kFindCancel, Notify::kClicked);
  });
  app->OnCommand(kCmdFind);
  ASSERT_EQ(host.messages.size(), 2u);
  EXPECT_EQ(host.messages[0].text, "Ahmmm! You need to check some of\nthe boxes over there on the right :-)\n");
  EXPECT_EQ(host.messages[0].caption, "Find");
  EXPECT_EQ(host.messages[1].text, "No Records Found \n");
  EXPECT_EQ(PanelEntries().size(), 3u);
  EXPECT_EQ(Title(), "Address File - " + book + "  ( 3 )");
}

// find_type 0 opens the complete FIND_STRING dialog instead of FIND_STRING_SIMP. Its flags button
// opens FINDFLAGSET first, where All with "AB" keeps only cards holding both flags: Adams (AB) and
// Clark (BA), not Baker (B). Subset then searches only those for "a" in last names; Baker would
// also match, so his absence shows that the flag result was kept.
TEST_F(FindDialogTest, CompleteStyleSubsetAndFlags) {
  CardStore& store = app->book().store;
  store.SetText(CardNamed("Adams", "Ann"), kFlags, "AB");
  store.SetText(CardNamed("Baker", "Bo"), kFlags, "B");
  store.SetText(CardNamed("Clark", "Cy"), kFlags, "BA");
  app->book().settings.find_type = 0;
  FindScript("FIND_STRING", [](Dialog& d) {
    d.Command(kFindFlagsDetail, Notify::kClicked);  // flags first
    EXPECT_FALSE(d.Ended());
    d.SetText(kFindText, "a");
    d.SetChecked(kFindLastNameBox, true);
    d.Command(kFindSubset, Notify::kClicked);  // only among what the flags left
    EXPECT_TRUE(d.Ended());
  });
  FindScript("FINDFLAGSET", [](Dialog& d) {
    EXPECT_FALSE(d.IsChecked(kFlagsAll));
    d.SetText(kFlagsText, "AB");
    d.SetChecked(kFlagsAll, true);
    d.Command(kFlagsOk, Notify::kClicked);
  });
  app->OnCommand(kCmdFind);
  EXPECT_TRUE(host.problems.empty());
  EXPECT_EQ(PanelEntries(), (std::vector<std::string>{"Adams, Ann", "Clark, Cy"}));
  EXPECT_EQ(app->book().flags_selection.method, FlagsMethod::kAll);
  // Saving clears the selection and shows every card again.
  app->OnCommand(kCmdSave);
  EXPECT_EQ(PanelEntries().size(), 3u);
  EXPECT_EQ(app->book().flags_selection.method, FlagsMethod::kNone);
}

}  // namespace
}  // namespace vantry::testing
