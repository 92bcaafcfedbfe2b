// The card editor and the mode dialog driven in memory: what the book holds
// after Add, Edit and Add / Next, and what the name panel lists.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "bookfile/book.h"
#include "editor/editor.h"
#include "support/memory_host.h"
#include "support/panel_book.h"

namespace vantry::testing {
namespace {

// The form's field for a card slot.
int F(int slot) { return kSlotControls[slot]; }

constexpr const char* kToday = "3-01-09";

class EditorDialogTest : public ::testing::Test, public PanelBook {
 protected:
  // Opens the form as the program does: the USA form for Add in USA mode and
  // for cards of that mode.
  int Open(bool edit, MemoryHost::DialogScript script, const char* form = "HOT2") {
    state.edit_mode = edit;
    host.Expect(form, std::move(script));
    AddCardProc proc(context);
    const int result = host.RunModal(form, proc);
    EXPECT_EQ(host.problems, std::vector<std::string>{});
    return result;
  }

  MemoryHost host;
  EditorState state;
  int dates_made = 0;
  std::vector<std::string> messages;
  EditorContext context{session,
                        view,
                        panel,
                        state,
                        [this] {
                          ++dates_made;
                          return std::string(kToday);
                        },
                        [this](std::string_view m) { messages.emplace_back(m); }};
};

TEST_F(EditorDialogTest, AddKeepsTheNamesAsTheBookStoresThem) {
  struct Case {
    std::string typed_last, typed_first;
    std::string last, first;  // as stored
  };
  const Case cases[] = {
      {"doe", "", "Doe", " "},
      {"smith, jr", "", "Smith- jr", " "},  // an entry keeps a single ", "
      {"o'neil", "anne", "O'neil", "Anne"},
      {"émile", "zoë", "Émile", "Zoë"},
      {std::string(60, 'k'), std::string(50, 'f'), "K" + std::string(46, 'k'), "F" + std::string(46, 'f')},
  };
  book.settings.entry_mode = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed_last);
    const int result = Open(false, [&c](MemoryDialog& d) {
      EXPECT_EQ(d.GetText(F(kEntryDate)), kToday);
      EXPECT_EQ(d.focus(), F(kLastName));
      d.Type(F(kLastName), c.typed_last);
      d.Type(F(kFirstName), c.typed_first);
      d.Click(kEditorOk);
    });
    EXPECT_EQ(result, 1);
    const CardRef card = Named(c.last, c.first);
    ASSERT_NE(card, kNoCard);
    EXPECT_EQ(book.store.current(), card);
    EXPECT_EQ(PanelSelection(), EntryText(book.store, card));
    EXPECT_EQ(Field(card, kEntryDate), kToday);
    EXPECT_EQ(book.store.Card(card).mode, 1);
    EXPECT_FALSE(Field(card, kCardKey).empty());
  }
  EXPECT_EQ(PanelEntries(), VisibleEntries());
  EXPECT_EQ(PanelEntries(), (std::vector<std::string>{"Doe", "Émile, Zoë", "K" + std::string(46, 'k') + ", F" +
                                                                    std::string(46, 'f'),
                                                      "O'neil, Anne", "Smith- jr"}));
  EXPECT_EQ(dates_made, 1);  // one entry date for the whole run
  EXPECT_EQ(session.step_count(), 5u);  // one undoable step a confirmed card
  EXPECT_TRUE(messages.empty());
}

TEST_F(EditorDialogTest, OtherFieldsAreCutButTheWebAddressIsNot) {
  book.settings.entry_mode = 0;
  Open(
      false,
      [](MemoryDialog& d) {
        d.Type(F(kLastName), "Long");
        d.Type(F(kUrl), "https://example.org/" + std::string(60, 'u'));
        d.Type(F(kTitle), std::string(60, 't'));
        d.Type(F(kAddress1), "1 High St");
        d.Type(F(kState), "Northumberland");  // the fourth address line of this form
        d.Click(kEditorOk);
      },
      "HOT3");
  const CardRef card = Named("Long");
  ASSERT_NE(card, kNoCard);
  EXPECT_EQ(Field(card, kUrl), "https://example.org/" + std::string(60, 'u'));
  EXPECT_EQ(Field(card, kTitle), std::string(47, 't'));
  EXPECT_EQ(Field(card, kAddress1), "1 High St");
  EXPECT_EQ(Field(card, kState), "Northumberland");
  EXPECT_EQ(book.store.Card(card).mode, 0);
}

TEST_F(EditorDialogTest, NoteKeepsItsLinesWithoutTheEmptyOnes) {
  Open(false, [](MemoryDialog& d) {
    d.Type(F(kLastName), "Noted");
    d.Type(F(kNote), "first line\r\n\r\nsecond line\r\n");
    d.Click(kEditorOk);
  });
  const CardRef card = Named("Noted");
  ASSERT_NE(card, kNoCard);
  EXPECT_EQ(Field(card, kNote), "first line\r\nsecond line\r\n");
  EXPECT_EQ(book.store.RawText(card, kNote), std::string_view("first line\r\nsecond line\r\n\0", 26));
  // Opened and confirmed unchanged, the note stays as it was.
  book.store.set_current(card);
  Open(true, [](MemoryDialog& d) {
    EXPECT_EQ(d.GetText(F(kNote)), "first line\r\nsecond line\r\n");
    d.Click(kEditorOk);
  });
  const CardRef again = Named("Noted");
  ASSERT_NE(again, card);
  EXPECT_EQ(book.store.RawText(again, kNote), std::string_view("first line\r\nsecond line\r\n\0", 26));
}

TEST_F(EditorDialogTest, LastNameIsRequired) {
  AddCard({{kLastName, "Adams"}, {kFirstName, "Ann"}});
  const int result = Open(false, [](MemoryDialog& d) {
    d.Type(F(kFirstName), "Nobody");
    d.Click(kEditorOk);
    EXPECT_FALSE(d.Ended());
    d.Click(kEditorAddNext);
    EXPECT_FALSE(d.Ended());
    EXPECT_EQ(d.GetText(F(kFirstName)), "Nobody");  // nothing typed is lost
    d.Click(kEditorCancel);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(messages, (std::vector<std::string>{"A Last Name is Required!", "A Last Name is Required!"}));
  EXPECT_EQ(book.store.CountAll(), 1);
  EXPECT_EQ(session.step_count(), 0u);  // one undoable step a confirmed card
}

TEST_F(EditorDialogTest, AddNextClearsTheFormAndKeepsTheEntryDate) {
  AddCard({{kLastName, "Adams"}, {kFirstName, "Ann"}});
  const int result = Open(false, [](MemoryDialog& d) {
    d.Type(F(kLastName), "Baker");
    d.Type(F(kHomePhone), "555-0101");
    d.Click(kEditorAddNext);
    EXPECT_FALSE(d.Ended());
    EXPECT_EQ(d.GetText(F(kLastName)), "");
    EXPECT_EQ(d.GetText(F(kHomePhone)), "");
    EXPECT_EQ(d.GetText(F(kEntryDate)), kToday);
    EXPECT_EQ(d.focus(), F(kLastName));
    d.Type(F(kLastName), "Clark");
    d.Click(kEditorAddNext);
    d.Type(F(kLastName), "Discarded");
    d.Click(kEditorCancel);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(PanelEntries(), (std::vector<std::string>{"Adams, Ann", "Baker", "Clark"}));
  const CardRef baker = Named("Baker"), clark = Named("Clark");
  EXPECT_EQ(Field(baker, kHomePhone), "555-0101");
  EXPECT_EQ(Field(clark, kHomePhone), "");
  EXPECT_EQ(Field(baker, kEntryDate), Field(clark, kEntryDate));
  EXPECT_NE(Field(baker, kCardKey), Field(clark, kCardKey));
  EXPECT_EQ(book.store.current(), clark);
  EXPECT_EQ(session.step_count(), 2u);  // one undoable step a confirmed card
}

TEST_F(EditorDialogTest, EditReplacesTheCardAndKeepsWhatTheFormDoesNotShow) {
  const CardRef old = AddCard({{kLastName, "Adams"},
                               {kFirstName, "Ann"},
                               {kEntryDate, "1/02/99"},
                               {kWorkAdr1, "Works 1"},
                               {kWorkZip, "99999"},
                               {kNote, "Met at the fair\r\n"}});
  AddCard({{kLastName, "Baker"}, {kFirstName, "Bo"}});
  const std::string key = Field(old, kCardKey);
  book.store.set_current(old);
  const int result = Open(true, [&key](MemoryDialog& d) {
    EXPECT_EQ(d.GetText(F(kLastName)), "Adams");
    EXPECT_EQ(d.GetText(F(kCardKey)), key);
    EXPECT_EQ(d.GetText(F(kWorkAdr1)), "Works 1");
    d.Type(F(kFirstName), "annie");
    d.Type(F(kHomePhone), "555-0199");
    d.Click(kEditorOk);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(book.store.Card(old).flags, kFlagDeleted);
  const CardRef edited = Named("Adams", "Annie");
  ASSERT_NE(edited, kNoCard);
  EXPECT_EQ(Field(edited, kCardKey), key);
  EXPECT_EQ(Field(edited, kEntryDate), "1/02/99");
  EXPECT_EQ(Field(edited, kWorkAdr1), "Works 1");
  EXPECT_EQ(Field(edited, kWorkZip), "99999");
  EXPECT_EQ(Field(edited, kNote), "Met at the fair\r\n");
  EXPECT_EQ(Field(edited, kHomePhone), "555-0199");
  EXPECT_EQ(PanelEntries(), (std::vector<std::string>{"Adams, Annie", "Baker, Bo"}));
  EXPECT_EQ(book.store.current(), edited);
  EXPECT_EQ(PanelSelection(), "Adams, Annie");
  EXPECT_EQ(dates_made, 0);  // editing makes no entry date
  EXPECT_EQ(session.step_count(), 1u);  // one undoable step a confirmed card
}

TEST_F(EditorDialogTest, CancelledEditChangesNothing) {
  const CardRef adams = AddCard({{kLastName, "Adams"}, {kFirstName, "Ann"}});
  book.store.set_current(adams);
  const int result = Open(true, [](MemoryDialog& d) {
    d.Type(F(kLastName), "Zed");
    d.Escape();
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(book.store.CountAll(), 1);
  EXPECT_EQ(Field(adams, kLastName), "Adams");
  EXPECT_EQ(book.store.current(), adams);
  EXPECT_EQ(PanelEntries(), std::vector<std::string>{"Adams, Ann"});
  EXPECT_FALSE(state.repeat);
  EXPECT_EQ(session.step_count(), 0u);  // one undoable step a confirmed card
}

// Add / Next while editing moves on to the next card shown: the same form
// takes a card of the same mode, a card of the other mode needs the other
// form (the dialog ends and asks to be opened again), and after the last
// card the edited one stays current.
TEST_F(EditorDialogTest, AddNextWhileEditingWalksOnToTheNextShownCard) {
  AddCard({{kLastName, "Adams"}});
  AddCard({{kLastName, "Bates"}});
  AddCard({{kLastName, "Baker"}});
  AddCard({{kLastName, "Clark"}}, 0);
  book.store.Card(Named("Bates")).flags = kFlagHidden;  // hidden by a find, which lists the others
  panel.Refill();
  book.store.set_current(Named("Adams"));

  int result = Open(true, [](MemoryDialog& d) {
    EXPECT_EQ(d.GetText(F(kLastName)), "Adams");
    d.Type(F(kHomePhone), "1");
    d.Click(kEditorAddNext);
    EXPECT_FALSE(d.Ended());
    EXPECT_EQ(d.GetText(F(kLastName)), "Baker");  // Bates is not shown
    EXPECT_EQ(d.GetText(F(kHomePhone)), "");     // nothing left from Adams
    d.Type(F(kHomePhone), "2");
    d.Click(kEditorAddNext);
  });
  EXPECT_EQ(result, 1);
  EXPECT_TRUE(state.repeat);
  EXPECT_EQ(CurrentEntry(), "Clark");
  EXPECT_EQ(Field(Named("Adams"), kHomePhone), "1");
  EXPECT_EQ(Field(Named("Baker"), kHomePhone), "2");

  result = Open(
      true,
      [](MemoryDialog& d) {
        EXPECT_EQ(d.GetText(F(kLastName)), "Clark");
        d.Type(F(kHomePhone), "3");
        d.Click(kEditorAddNext);
      },
      "HOT3");
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(state.repeat);
  EXPECT_EQ(CurrentEntry(), "Clark");
  EXPECT_EQ(Field(Named("Clark"), kHomePhone), "3");
  EXPECT_EQ(book.store.Card(Named("Clark")).mode, 0);
  EXPECT_EQ(PanelEntries(), (std::vector<std::string>{"Adams", "Baker", "Clark"}));
}

// An edit makes a new record, but the card is the same contact: whatever
// changed, even its name and so its place, the new record has the old UID.
// A card without one stays without, and a new card gets none.
TEST_F(EditorDialogTest, EditsKeepTheCardsUid) {
  struct Case {
    std::string last, uid;
    std::string typed_last, typed_first;
    std::string stored_first;
  };
  const Case cases[] = {
      {"Adams", "uid-adams", "Adams", "annie", "Annie"},
      {"Baker", "uid-baker", "Zimmer", "", " "},  // renamed: the card moves in the book
      {"Clark", "uid-clark", "Clark", "", " "},   // confirmed unchanged
      {"Dunn", "", "Dunn", "dora", "Dora"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last);
    const CardRef old = AddCard({{kLastName, c.last}, {kUidSlot, c.uid}});
    book.store.set_current(old);
    Open(true, [&c](MemoryDialog& d) {
      d.Type(F(kLastName), c.typed_last);
      d.Type(F(kFirstName), c.typed_first);
      d.Click(kEditorOk);
    });
    const CardRef edited = Named(c.typed_last, c.stored_first);
    ASSERT_NE(edited, kNoCard);
    ASSERT_NE(edited, old);
    EXPECT_EQ(book.store.Card(old).flags, kFlagDeleted);
    EXPECT_EQ(Field(edited, kUidSlot), c.uid);
    // Undo brings back the old record, redo the new one: both with the UID.
    session.Undo();
    EXPECT_EQ(Named(c.last), old);
    EXPECT_EQ(Field(old, kUidSlot), c.uid);
    session.Redo();
    EXPECT_EQ(Named(c.typed_last, c.stored_first), edited);
    EXPECT_EQ(Field(edited, kUidSlot), c.uid);
  }
  Open(false, [](MemoryDialog& d) {
    d.Type(F(kLastName), "Newman");
    d.Click(kEditorOk);
  });
  ASSERT_NE(Named("Newman"), kNoCard);
  EXPECT_EQ(Field(Named("Newman"), kUidSlot), "");
}

// Two cards may share a card key (a book merged from two others, say); the
// UID is each card's own all the same, through edits, Add / Next from one
// to the other, and a save and load.
TEST_F(EditorDialogTest, CardKeyCollisionsLeaveEachCardItsUid) {
  const CardRef first = AddCard({{kLastName, "Adams"}, {kUidSlot, "uid-one"}});
  const CardRef second = AddCard({{kLastName, "Baker"}, {kUidSlot, "uid-two"}});
  for (CardRef c : {first, second}) ASSERT_TRUE(book.store.SetText(c, kCardKey, "same0001"));
  book.store.set_current(first);
  Open(true, [](MemoryDialog& d) {
    d.Type(F(kHomePhone), "555-0001");
    d.Click(kEditorAddNext);
    EXPECT_EQ(d.GetText(F(kLastName)), "Baker");
    d.Type(F(kLastName), "Barker");  // a rename
    d.Click(kEditorOk);
  });
  const CardRef adams = Named("Adams"), barker = Named("Barker");
  ASSERT_NE(adams, kNoCard);
  ASSERT_NE(barker, kNoCard);
  EXPECT_EQ(Field(adams, kHomePhone), "555-0001");
  EXPECT_EQ(Field(adams, kCardKey), "same0001");
  EXPECT_EQ(Field(barker, kCardKey), "same0001");
  EXPECT_EQ(Field(adams, kUidSlot), "uid-one");
  EXPECT_EQ(Field(barker, kUidSlot), "uid-two");

  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("vantry_uid_" + std::to_string(::getpid()) + ".vnt");
  ASSERT_TRUE(SaveBook(book, path.string()));
  ScriptedHost host;
  Book loaded(host);
  const LoadResult read = LoadBook(loaded, path.string(), false, false);
  std::filesystem::remove(path);
  ASSERT_EQ(read.status, LoadStatus::kOk);
  std::map<std::string, std::string> uids;
  for (CardRef c = loaded.store.First(); c != kNoCard; c = loaded.store.Next(c)) {
    EXPECT_EQ(loaded.store.Text(c, kCardKey), "same0001");
    uids[std::string(loaded.store.Text(c, kLastName))] = loaded.store.Text(c, kUidSlot);
  }
  EXPECT_EQ(uids, (std::map<std::string, std::string>{{"Adams", "uid-one"}, {"Barker", "uid-two"}}));
}

TEST(ModeDialog, TheTwoBoxesActAsAPair) {
  struct Case {
    std::int16_t mode_before;
    std::vector<int> clicks;
    int close;
    std::int16_t mode_after;
  };
  const Case cases[] = {
      {1, {kModeInternational}, kModeOk, 0},
      {0, {kModeUsa}, kModeOk, 1},
      {1, {kModeUsa}, kModeOk, 1},  // clicking the checked box keeps it checked
      {1, {kModeInternational, kModeUsa, kModeInternational}, kModeOk, 0},
      {1, {kModeInternational}, kModeCancel, 1},
      {0, {kModeUsa}, kIdCancel, 0},
  };
  for (const Case& c : cases) {
    BookSettings settings;
    settings.entry_mode = c.mode_before;
    ModeDialogProc proc(settings);
    MemoryDialog d(ModeDialogTemplate(), proc);
    d.Initialize();
    EXPECT_EQ(d.IsChecked(kModeUsa), c.mode_before == 1);
    EXPECT_EQ(d.IsChecked(kModeInternational), c.mode_before == 0);
    for (int id : c.clicks) {
      d.Click(id);
      EXPECT_NE(d.IsChecked(kModeUsa), d.IsChecked(kModeInternational));
    }
    if (c.close == kIdCancel) d.Escape();
    else d.Click(c.close);
    EXPECT_TRUE(d.Ended());
    EXPECT_EQ(d.result(), c.close == kModeOk ? 1 : 0);
    EXPECT_EQ(settings.entry_mode, c.mode_after);
  }
}

}  // namespace
}  // namespace vantry::testing
