/*
 * Drives QtDialog through the generic dialog calls on a six-control template. Covered are sorted
 * and unsorted lists, case-insensitive prefix search, a selection that follows its entry through
 * deletions, and the Qt view matching the stored entries after SyncLists. AddStrings batches are
 * checked against AddString one by one, along with arrow keys, check and radio buttons, texts and
 * End. Only the key test shows the dialog. RecordingProc keeps each OnCommand, so a test can tell
 * which changes reached the procedure.
 */
#include "platform/qt/qt_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QListView>
#include <QRadioButton>
#include <QTest>
#include <functional>

namespace vantry {
namespace {

// Logs every command id and notify code in arrival order; tests count the entries to tell user
// actions from changes made by the program.
class RecordingProc : public DialogProc {
 public:
  void OnCommand(Dialog&, int id, Notify code) override { commands.push_back({id, code}); }
  std::vector<std::pair<int, Notify>> commands;
};

// 10 is a simple sorted combo box, 11 an unsorted notifying list, 20 and 21 a radio group opened
// at 20, 30 a check box, and 40 a multi-line edit.
const DialogTemplate kTemplate = {
    "TEST", "Test", "MS Sans Serif", 8, 0, 0, 200, 150,
    {
        {10, ControlKind::kComboBox, "", 5, 5, 80, 100, kSimpleCombo | kSorted},
        {11, ControlKind::kListBox, "", 90, 5, 80, 60, kNotify},
        {20, ControlKind::kRadioButton, "One", 5, 110, 40, 10, kGroupStart},
        {21, ControlKind::kRadioButton, "Two", 50, 110, 40, 10},
        {30, ControlKind::kCheckBox, "Box", 5, 125, 40, 10},
        {40, ControlKind::kEdit, "", 90, 110, 80, 30, kMultiline},
    }};

TEST(QtDialog, SortedListsAndSearches) {
  RecordingProc proc;
  QtDialog d(kTemplate, proc, nullptr, false);
  for (const char* name : {"smith, john", "Adams", "SMITH", "baker", "Émile", "Zed"}) d.AddString(10, name);
  std::vector<std::string> items;
  for (int i = 0; i < d.ItemCount(10); ++i) items.push_back(d.GetItemText(10, i));
  // Order ignores case and puts Émile between baker and SMITH; SMITH comes before "smith, john"
  // because it is a prefix of it.
  EXPECT_EQ(items, (std::vector<std::string>{"Adams", "baker", "Émile", "SMITH", "smith, john", "Zed"}));
  // FindString matches a prefix without regard to case and returns the first match: SMITH at 3,
  // not smith, john at 4.
  EXPECT_EQ(d.FindString(10, "sMiTh"), 3);
  EXPECT_EQ(d.FindString(10, "smith, j"), 4);
  EXPECT_EQ(d.FindString(10, "é"), 2);  // é finds É
  EXPECT_EQ(d.FindString(10, "x"), -1);
  // Gives -1 although SMITH is present, so the exact search does not ignore case.
  EXPECT_EQ(d.FindStringExact(10, "smith"), -1);
  d.SetCurSel(10, 4);
  // The selection is at 4 (smith, john); deleting entry 1 moves it to 3.
  d.DeleteString(10, 1);
  EXPECT_EQ(d.GetCurSel(10), 3);  // the selection follows its entry
  // Deleting the selected entry itself leaves no selection.
  d.DeleteString(10, 3);
  EXPECT_EQ(d.GetCurSel(10), -1);
  // An index past the end gives no selection rather than the last entry.
  d.SetCurSel(10, 99);
  EXPECT_EQ(d.GetCurSel(10), -1);
  d.InsertString(11, -1, "b");
  d.InsertString(11, 0, "a");  // an unsorted list keeps the given places
  EXPECT_EQ(d.GetItemText(11, 0), "a");
  d.ResetContent(10);
  EXPECT_EQ(d.ItemCount(10), 0);
}

std::vector<std::string> Entries(const QtDialog& d, int id) {
  std::vector<std::string> items;
  for (int i = 0; i < d.ItemCount(id); ++i) items.push_back(d.GetItemText(id, i));
  return items;
}

TEST(QtDialog, SortedEntryAfterOtherChanges) {
  struct Case {
    const char* what;
    std::function<void(QtDialog&)> change;
    std::vector<std::string> entries;
  };
  // Each case starts from the sorted entries a and m. After z is appended, n lands before z; after
  // m is deleted, n follows a.
  const std::vector<Case> cases = {
      // The new entry is compared with the last one as it is now.
      {"a last entry put in place", [](QtDialog& d) { d.InsertString(10, -1, "z"); }, {"a", "m", "n", "z"}},
      {"the last entry taken away", [](QtDialog& d) { d.DeleteString(10, 1); }, {"a", "n"}},
      {"emptied", [](QtDialog& d) { d.ResetContent(10); }, {"n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingProc proc;
    QtDialog d(kTemplate, proc, nullptr, false);
    for (const char* name : {"m", "a"}) d.AddString(10, name);
    c.change(d);
    d.AddString(10, "n");
    EXPECT_EQ(Entries(d, 10), c.entries);
  }
}

TEST(QtDialog, ManyEntriesTakenAwayOneByOne) {
  RecordingProc proc;
  QtDialog d(kTemplate, proc, nullptr, false);
  std::vector<std::string> kept;
  // Every name has the same length after "Name ", so the order follows the numbers 1000 to 1399;
  // every third name is kept.
  for (int i = 0; i < 400; ++i) {
    const std::string name = "Name " + std::to_string(1000 + i) + std::string(40, 'x');
    d.AddString(10, name);
    if (i % 3 == 0) kept.push_back(name);
  }
  // Deleting from the highest index down keeps the lower indices valid inside the loop.
  for (int i = 399; i >= 0; --i)
    if (i % 3 != 0) d.DeleteString(10, i);
  EXPECT_EQ(Entries(d, 10), kept);
  // "Name 0" sorts first because '0' comes before '1'.
  d.AddString(10, "Name 0");
  kept.insert(kept.begin(), "Name 0");
  EXPECT_EQ(Entries(d, 10), kept);
  // After all the deletions, the last entry is still found at the last index.
  EXPECT_EQ(d.FindStringExact(10, kept.back()), static_cast<int>(kept.size()) - 1);
}

// What the Qt list shows: its rows and its highlighted row.
std::vector<std::string> ShownRows(const QtDialog& d, int id, int* current) {
  // The first QListView inside the control's widget is taken; current is -1 when the view has no
  // valid current index.
  auto* list = d.ControlWidget(id)->findChild<QListView*>();
  std::vector<std::string> rows;
  for (int r = 0; r < list->model()->rowCount(); ++r)
    rows.push_back(list->model()->index(r, 0).data().toString().toStdString());
  *current = list->selectionModel()->currentIndex().isValid() ? list->currentIndex().row() : -1;
  return rows;
}

TEST(QtDialog, ListShowsItsEntriesAndSelection) {
  struct Case {
    const char* what;
    std::function<void(QtDialog&)> change;
    std::vector<std::string> rows;
    int current;
  };
  const std::vector<Case> cases = {
      {"filled out of order", [](QtDialog& d) { d.SetCurSel(10, 1); }, {"Adams", "baker", "Émile", "Zed"}, 1},
      {"an entry gone",
       [](QtDialog& d) {
         // Zed is selected at 3; removing Adams moves both the row and the highlight to 2.
         d.SetCurSel(10, 3);
         d.DeleteString(10, 0);
       },
       {"baker", "Émile", "Zed"}, 2},
      {"one more, before the selection",
       [](QtDialog& d) {
         d.SetCurSel(10, 2);
         // Ärla sorts between Adams and baker, pushing the selected Émile from 2 to 3.
         d.AddString(10, "Ärla");
       },
       {"Adams", "Ärla", "baker", "Émile", "Zed"}, 3},
      {"emptied", [](QtDialog& d) { d.ResetContent(10); }, {}, -1},
      {"emptied and filled again",
       [](QtDialog& d) {
         d.ResetContent(10);
         for (const char* name : {"b", "a"}) d.AddString(10, name);
         d.SetCurSel(10, 1);
       },
       {"a", "b"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RecordingProc proc;
    QtDialog d(kTemplate, proc, nullptr, false);
    for (const char* name : {"Zed", "baker", "Adams", "Émile"}) d.AddString(10, name);
    // Syncing before the change gives the view an earlier state to update from, rather than
    // building it once at the end.
    d.SyncLists();
    c.change(d);
    d.SyncLists();
    int current = -2;
    EXPECT_EQ(ShownRows(d, 10, &current), c.rows);
    EXPECT_EQ(current, c.current);
    EXPECT_TRUE(proc.commands.empty());  // changes made by the program notify nobody
  }
}

// Entries added at once land where adding them one by one puts them, with
// the selection following its entry, and a later entry sorts in after them
// as it would have.
TEST(QtDialog, EntriesAddedAtOnceAsOneByOne) {
  struct Case {
    const char* what;
    std::vector<const char*> before;  // added one by one first
    const char* put_at_end;           // then put at the end, not sorted in
    int cursel;                       // selected before the batch
    std::vector<const char*> batch;
  };
  const std::vector<Case> cases = {
      {"in order", {}, nullptr, -1, {"Adams", "baker", "Clark, Cy", "Émile", "Zed"}},
      {"a book's order that is not the list's",
       {},
       nullptr,
       -1,
       {"Smith", "Smith, John", "Smith Hardware", "Smith-Jones", "Smithers", "Zed"}},
      {"the same keys keep their order", {}, nullptr, -1, {"smith", "SMITH", "Smith", "Smith, a", "SMITH, A"}},
      {"backwards with repeats", {}, nullptr, -1, {"d", "c", "b", "b", "a", "C", "a"}},
      {"out of order near both ends", {}, nullptr, -1, {"b", "a", "c", "d", "e", "f", "Zoë", "zoe", "Zed"}},
      {"beyond Latin", {}, nullptr, -1, {"Ольга", "Иванов", "ıb", "ic", "Ærø", "Ørsted", "straße", "STRASSE"}},
      {"after entries of its own", {"Adams", "Baker"}, nullptr, 1, {"Clark", "Dole"}},
      {"among entries of its own", {"Baker", "Young"}, nullptr, 1, {"Adams", "Zed", "Mills", "young"}},
      {"after an entry put out of place", {"m"}, "b", 0, {"a", "z"}},
      {"nothing", {"m"}, nullptr, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // On the unsorted list 11, both ways simply append in the order given.
    for (int id : {10, 11}) {  // sorted, and not
      RecordingProc proc;
      QtDialog one_by_one(kTemplate, proc, nullptr, false);
      QtDialog at_once(kTemplate, proc, nullptr, false);
      for (QtDialog* d : {&one_by_one, &at_once}) {
        for (const char* name : c.before) d->AddString(id, name);
        if (c.put_at_end) d->InsertString(id, -1, c.put_at_end);
        // A cursel of -1 selects nothing.
        d->SetCurSel(id, c.cursel);
      }
      ListEntries batch;
      for (const char* name : c.batch) {
        one_by_one.AddString(id, name);
        batch.Append(name);
      }
      at_once.AddStrings(id, std::move(batch));
      EXPECT_EQ(Entries(at_once, id), Entries(one_by_one, id));
      EXPECT_EQ(at_once.GetCurSel(id), one_by_one.GetCurSel(id));
      for (const char* later : {"Mills, Al", "a", "zz"}) {
        // AddString returns the index where the entry landed, so equal returns show that the batch
        // left the list in the state one-by-one adding would.
        EXPECT_EQ(at_once.AddString(id, later), one_by_one.AddString(id, later)) << later;
      }
      EXPECT_EQ(Entries(at_once, id), Entries(one_by_one, id));
      at_once.SyncLists();
      int current = -2;
      EXPECT_EQ(ShownRows(at_once, id, &current), Entries(one_by_one, id));
      EXPECT_EQ(current, one_by_one.GetCurSel(id));
    }
  }
}

TEST(QtDialog, ArrowKeysInTheListChooseEntries) {
  RecordingProc proc;
  QtDialog d(kTemplate, proc, nullptr, false);
  // The entries sort to a, b, c, and the selection starts at a.
  for (const char* name : {"c", "a", "b"}) d.AddString(10, name);
  d.SetCurSel(10, 0);
  // The dialog is shown so the list can take focus and receive key events.
  d.show();
  d.SyncLists();
  auto* list = d.ControlWidget(10)->findChild<QListView*>();
  list->setFocus();
  QTest::keyClick(list, Qt::Key_Down);
  QTest::keyClick(list, Qt::Key_Down);
  // Two Down presses from row 0 reach row 2.
  EXPECT_EQ(d.GetCurSel(10), 2);
  EXPECT_EQ(d.GetText(10), "c");  // the chosen entry goes into the edit field
  QTest::keyClick(list, Qt::Key_Home);
  EXPECT_EQ(d.GetCurSel(10), 0);
  // The two Down presses and one Home each send one kSelChange for control 10.
  ASSERT_EQ(proc.commands.size(), 3u);
  for (const auto& [id, code] : proc.commands) EXPECT_EQ(std::make_pair(id, code), std::make_pair(10, Notify::kSelChange));
}

TEST(QtDialog, ButtonsTextsAndCommands) {
  RecordingProc proc;
  QtDialog d(kTemplate, proc, nullptr, false);
  // Command with kClicked acts like a user click: it checks the radio and reaches the procedure.
  d.Command(20, Notify::kClicked);
  EXPECT_TRUE(d.IsChecked(20));
  // Clicking 21 clears 20, since both belong to the group that kGroupStart opens at 20.
  d.Command(21, Notify::kClicked);
  EXPECT_FALSE(d.IsChecked(20));
  EXPECT_TRUE(d.IsChecked(21));
  d.SetChecked(21, false);  // a radio group may be left with nothing checked
  EXPECT_FALSE(d.IsChecked(20) || d.IsChecked(21));
  d.Command(30, Notify::kClicked);
  EXPECT_TRUE(d.IsChecked(30));
  // The check box flips on each click.
  d.Command(30, Notify::kClicked);
  EXPECT_FALSE(d.IsChecked(30));
  // Four commands come from 20, 21, 30 and 30; SetChecked sends none.
  ASSERT_EQ(proc.commands.size(), 4u);
  EXPECT_EQ(proc.commands[0].first, 20);

  d.SetText(40, "one\r\ntwo");
  EXPECT_EQ(d.GetText(40), "one\r\ntwo");
  // GetLines splits at \r\n and drops the breaks.
  EXPECT_EQ(d.GetLines(40), (std::vector<std::string>{"one", "two"}));
  d.SetText(10, "typed é ł 日本");
  EXPECT_EQ(d.GetText(10), "typed é ł 日本");
  EXPECT_EQ(d.GetText(99), "");  // an id the dialog lacks
  EXPECT_FALSE(d.HasControl(99));

  // End stores the code that result_code returns and marks the dialog ended.
  d.End(7);
  EXPECT_TRUE(d.Ended());
  EXPECT_EQ(d.result_code(), 7);
}

}  // namespace
}  // namespace vantry
