// The in-memory dialog behaves towards a procedure as the desktop's dialogs do.
#include <gtest/gtest.h>

#include "support/memory_dialog.h"
#include "support/memory_host.h"

namespace vantry::testing {
namespace {

// Distinct ids, so each map entry in the dialog stands for one control.
constexpr int kA = 10, kB = 11, kC = 12, kOther = 13, kBox = 20, kNote = 30, kList = 40, kCombo = 41, kPick = 42;

// Groups start at kA and at kOther. kNote is multi-line, kList is sorted, kCombo has an edit field
// and kPick is a drop-down list without one.
const DialogTemplate kSample = {
    "SAMPLE", "Sample", "MS Sans Serif", 8, 0, 0, 200, 200,
    {
        {kA, ControlKind::kRadioButton, "A", 0, 0, 10, 10, kGroupStart},
        {kB, ControlKind::kRadioButton, "B", 0, 0, 10, 10},
        {kBox, ControlKind::kCheckBox, "Box", 0, 0, 10, 10},  // between radios, still the same group
        {kC, ControlKind::kRadioButton, "C", 0, 0, 10, 10},
        {kOther, ControlKind::kRadioButton, "Other group", 0, 0, 10, 10, kGroupStart},
        {kNote, ControlKind::kEdit, "", 0, 0, 10, 10, kMultiline},
        {kList, ControlKind::kListBox, "", 0, 0, 10, 10, kSorted | kNotify},
        {kCombo, ControlKind::kComboBox, "", 0, 0, 10, 10, kSimpleCombo},
        {kPick, ControlKind::kComboBox, "", 0, 0, 10, 10, kDropDownList},
        {kIdOk, ControlKind::kPushButton, "OK", 0, 0, 10, 10, kDefaultButton},
    }};

// Records what reaches the procedure.
struct Recorder : DialogProc {
  // Ending with 7 on OK lets the tests check that the result reaches the caller.
  void OnCommand(Dialog& d, int id, Notify code) override {
    seen.push_back({id, code});
    if (id == kIdOk) d.End(7);
  }
  std::vector<std::pair<int, Notify>> seen;
};

// Clicking kC clears kA in the same group, while kOther in the second group stays checked.
TEST(MemoryDialog, RadioButtonsUncheckTheirOwnGroupOnly) {
  Recorder proc;
  MemoryDialog d(kSample, proc);
  d.SetChecked(kOther, true);
  d.Click(kA);
  d.Click(kBox);
  d.Click(kC);
  EXPECT_FALSE(d.IsChecked(kA));
  EXPECT_TRUE(d.IsChecked(kC));
  EXPECT_TRUE(d.IsChecked(kBox));  // a check box is nobody's radio
  EXPECT_TRUE(d.IsChecked(kOther));
  d.Click(kBox);
  EXPECT_FALSE(d.IsChecked(kBox));
  d.SetChecked(kC, false);  // a group may be left with nothing checked
  EXPECT_FALSE(d.IsChecked(kA) || d.IsChecked(kB) || d.IsChecked(kC));
  // Four clicks reached the procedure (kA, kBox, kC, kBox); the direct SetChecked calls send
  // nothing.
  EXPECT_EQ(proc.seen.size(), 4u);
}

TEST(MemoryDialog, MultiLineTextAndLines) {
  Recorder proc;
  MemoryDialog d(kSample, proc);
  // The "\r" is dropped on storing and put back on reading, and the empty line between the two
  // breaks survives.
  d.SetText(kNote, "one\r\n\r\ntwo\nthree");
  EXPECT_EQ(d.GetText(kNote), "one\r\n\r\ntwo\r\nthree");
  EXPECT_EQ(d.GetLines(kNote), (std::vector<std::string>{"one", "", "two", "three"}));
  d.SetText(kNote, "");
  EXPECT_EQ(d.GetLines(kNote), std::vector<std::string>{""});
}

TEST(MemoryDialog, SortedListsAndLookups) {
  Recorder proc;
  MemoryDialog d(kSample, proc);
  for (const char* s : {"smith", "Adams", "baker", "Smith"}) d.AddString(kList, s);
  // The lowercase "baker" sorts between "Adams" and "smith", so case does not decide the order.
  EXPECT_EQ(d.Items(kList), (std::vector<std::string>{"Adams", "baker", "smith", "Smith"}));
  EXPECT_EQ(d.FindString(kList, "SM"), 2);
  EXPECT_EQ(d.FindStringExact(kList, "Smith"), 3);
  EXPECT_EQ(d.FindString(kList, "z"), -1);
  d.SetCurSel(kList, 1);
  // The insert at 0 moves the selection from 1 to 2, still "baker"; deleting index 2 then removes
  // the selected entry.
  d.InsertString(kList, 0, "first");  // the selection stays on its entry
  EXPECT_EQ(d.SelectedItem(kList), "baker");
  d.DeleteString(kList, 2);
  EXPECT_EQ(d.GetCurSel(kList), -1);
  d.SetCurSel(kList, 99);
  EXPECT_EQ(d.GetCurSel(kList), -1);
}

// Typing in the simple combo sends kEditChange then kEditUpdate, each Choose sends kSelChange, and
// OK ends the dialog.
TEST(MemoryDialog, UserActionsNotifyAsTheDesktopDoes) {
  Recorder proc;
  MemoryDialog d(kSample, proc);
  d.AddString(kCombo, "Adams");
  d.AddString(kPick, "Contains");
  d.Type(kCombo, "Ad");
  d.Choose(kCombo, 0);
  d.Choose(kPick, "Contains");
  EXPECT_EQ(d.GetText(kCombo), "Adams");   // the edit field shows the chosen entry
  EXPECT_EQ(d.GetText(kPick), "Contains");  // a list without edit field answers with its choice
  d.Click(kIdOk);
  EXPECT_TRUE(d.Ended());
  EXPECT_EQ(d.result(), 7);
  const std::vector<std::pair<int, Notify>> expected = {{kCombo, Notify::kEditChange}, {kCombo, Notify::kEditUpdate},
                                                        {kCombo, Notify::kSelChange},  {kPick, Notify::kSelChange},
                                                        {kIdOk, Notify::kClicked}};
  EXPECT_EQ(proc.seen, expected);
}

// Runs, in order: the scripted OK gives 7; no script gives 0; a script that only clicks kA leaves
// the dialog open. The unknown template is never opened, so it is missing from opened_dialogs, and
// the empty file queue gives no name.
TEST(MemoryHost, RunsTheQueuedScriptAndReportsWhatNobodyScripted) {
  RegisterDialogTemplate(&kSample);
  Recorder proc;
  MemoryHost host;
  host.Expect("SAMPLE", [](MemoryDialog& d) { d.Click(kIdOk); });
  EXPECT_EQ(host.RunModal("SAMPLE", proc), 7);
  EXPECT_EQ(host.RunModal("SAMPLE", proc), 0);
  host.Expect("SAMPLE", [](MemoryDialog& d) { d.Click(kA); });
  EXPECT_EQ(host.RunModal("SAMPLE", proc), 0);
  EXPECT_EQ(host.RunModal("NO_SUCH", proc), 0);
  FileDialogSettings settings;
  EXPECT_EQ(host.GetOpenFileName(settings), std::nullopt);
  EXPECT_EQ(host.problems, (std::vector<std::string>{"unscripted dialog SAMPLE", "dialog SAMPLE was left open",
                                                     "no dialog template NO_SUCH", "unscripted file dialog"}));
  EXPECT_EQ(host.opened_dialogs, (std::vector<std::string>{"SAMPLE", "SAMPLE", "SAMPLE"}));
}

}  // namespace
}  // namespace vantry::testing
