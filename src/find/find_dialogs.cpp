/*
 * Builds the simple and complete find dialogs and the flags dialog, and runs their searches.
 * FindDialogProc restores the session's remembered search when it opens, and on Find New or Find
 * Subset it remembers the dialog's query before running it through RunFind. After a search,
 * RefreshAfterFind rebuilds the name panel and shows the first visible card; when nothing matches,
 * every card is shown again. FlagsDialogProc resets the previous flags selection, stores the new
 * choice in the book's flags_selection and applies one selector: All before Any before Sequence.
 */
#include "find/find_dialogs.h"

#include "platform/text.h"

namespace vantry {
namespace {

// The field check boxes, in the order of kFindFields.
constexpr std::array<int, kFindFieldCount> kFieldBoxes = {
    kFindHomePhoneBox, kFindWorkPhoneBox, kFindFaxBox,      kFindIdNumberBox,  kFindEntryDateBox,
    kFindAddressBox,   kFindZipBox,       kFindCellPhoneBox, kFindBirthdayBox, kFindNotesBox,
    kFindTitleBox,     kFindLastNameBox,  kFindFirstNameBox, kFindFlagsBox,    kFindEmailBox};

}  // namespace

// Indexes by the enum's value, which finds the right box only while FindField values equal
// positions in kFindFields.
int FindFieldBox(FindField field) { return kFieldBoxes[static_cast<std::size_t>(field)]; }

namespace {

// The complete form adds Find Subset and Flags Detail with their explanations and is 24 units
// taller; the simple form has one note on Find All instead.
DialogTemplate MakeFindTemplate(bool complete) {
  DialogTemplate t{complete ? "FIND_STRING" : "FIND_STRING_SIMP", "Find Text String", "MS Sans Serif", 8,
                   20, 20, 262, complete ? 196 : 172, {}};
  auto& c = t.controls;
  c.push_back({1147, ControlKind::kStatic, "Find What ?", 8, 6, 100, 9});
  c.push_back({kFindText, ControlKind::kEdit, "", 8, 16, 112, 12, kAutoHScroll});
  c.push_back({-1, ControlKind::kStatic, "Find if..", 8, 32, 100, 9});
  c.push_back({kFindMode, ControlKind::kComboBox, "", 8, 42, 112, 60, kDropDownList});
  c.push_back({kMatchCaseId, ControlKind::kCheckBox, "Match Case", 8, 60, 90, 10});
  c.push_back({kFindNew, ControlKind::kPushButton, complete ? "Find New" : "Find It", 8, 76, 54, 14, kDefaultButton});
  c.push_back({kFindCancel, ControlKind::kPushButton, "Cancel", 66, 76, 54, 14});
  if (complete) {
    c.push_back({kFindSubset, ControlKind::kPushButton, "Find Subset", 8, 94, 54, 14});
    c.push_back({kFindFlagsDetail, ControlKind::kPushButton, "Flags Detail ...", 66, 94, 54, 14});
    c.push_back({-1, ControlKind::kStatic,
                 "FIND NEW: Will search through the entire database and display the records that contain the "
                 "requested string.",
                 8, 112, 120, 24});
    c.push_back({-1, ControlKind::kStatic,
                 "FIND SUBSET: Will only search the records displayed from a previous seach.", 8, 138, 120, 18});
    c.push_back({-1, ControlKind::kStatic,
                 "FLAGS DETAIL... This will bring up another dialog box that allows And, Or, Sequence, and NOT "
                 "searching of the Flags Field. This specific search will be performed before any search set up "
                 "in this dialog box. ",
                 134, 150, 124, 44});
  } else {
    c.push_back({-1, ControlKind::kStatic,
                 "Note: After your search only a few records might be displayed. To once again see all of your "
                 "records, Select \"Find All\" from the Find Menu or enter Ctrl+L.",
                 8, 96, 120, 60});
  }
  c.push_back({-1, ControlKind::kStatic, "Fields to Search", 134, 6, 120, 9});
  for (std::size_t i = 0; i < kFindFields.size(); ++i) {
    // Eight boxes per column: box 10 lands in column 1, row 2, at x 134 + 64 = 198 and y 18 + 26 =
    // 44.
    const int column = static_cast<int>(i) / 8, row = static_cast<int>(i) % 8;
    c.push_back({kFieldBoxes[i], ControlKind::kCheckBox, kFindFields[i].name, 134 + 64 * column, 18 + 13 * row, 62,
                 10});
  }
  return t;
}

// The search the find dialog's controls ask for, `button` being the one pressed.
FindQuery QueryOfDialog(const Dialog& d, int button) {
  FindQuery q;
  // Search text is cut to 24 characters. The mode comes from the selected combo item's text, so an
  // unknown or missing selection means Contains.
  q.text = CutChars(d.GetText(kFindText), 24);
  q.mode = FindModeNumber(d.GetItemText(kFindMode, d.GetCurSel(kFindMode)));
  for (std::size_t i = 0; i < kFindFields.size(); ++i)
    if (d.IsChecked(kFieldBoxes[i])) q.fields.insert(kFindFields[i].field);
  q.match_case = d.IsChecked(kMatchCaseId);
  q.scope = button == kFindSubset ? FindScope::kShown : FindScope::kWholeBook;
  return q;
}

}  // namespace

const DialogTemplate& FindSimpleTemplate() {
  static const DialogTemplate t = MakeFindTemplate(false);
  return t;
}

const DialogTemplate& FindCompleteTemplate() {
  static const DialogTemplate t = MakeFindTemplate(true);
  return t;
}

const DialogTemplate& FlagsTemplate() {
  static const DialogTemplate t = {
      "FINDFLAGSET", "", "MS Sans Serif", 8, 30, 30, 170, 122,
      {
          {-1, ControlKind::kStatic, "Select Records using Characters in the Flags Field", 8, 4, 160, 9},
          {112, ControlKind::kStatic, "Display records with selected flags", 8, 16, 160, 9},
          {kFlagsText, ControlKind::kEdit, "", 8, 28, 80, 12, kAutoHScroll},
          {kFlagsAll, ControlKind::kCheckBox, "AND ( must contain all )", 8, 46, 150, 10},
          {kFlagsAny, ControlKind::kCheckBox, "OR  ( containing any )", 8, 58, 150, 10},
          {kFlagsSequence, ControlKind::kCheckBox, "SEQ ( must be in sequence )", 8, 70, 150, 10},
          {kFlagsReverse, ControlKind::kCheckBox, "NOT ( Reverse sense of selection )", 8, 82, 150, 10},
          {108, ControlKind::kPushButton, "OK", 8, 100, 50, 14, kDefaultButton},
          {kFlagsCancel, ControlKind::kPushButton, "Cancel", 66, 100, 50, 14},
      }};
  return t;
}

// The first visible card becomes current. When there is none, current is kNoCard and the view is
// left with blank columns and nothing selected.
void RefreshAfterFind(FindContext& c) {
  c.panel.Refill();
  c.view.BlankColumns();
  CardStore& store = c.session.book().store;
  const CardRef first = store.FirstVisibleFrom(store.First());
  store.set_current(first);
  if (first == kNoCard) return;
  c.view.ShowSheet(first);
  c.panel.SelectLastName(store.Text(first, kLastName));
}

// The panel and view are refreshed only when the book has any card at all, and the list then
// selects its first row.
void ResetFlagsSelectionAndShow(FindContext& c) {
  CardStore& store = c.session.book().store;
  ResetFlagsSelection(store, c.session.book().flags_selection);
  if (store.root() == kNoCard) return;
  c.panel.Refill();
  if (store.current() != kNoCard) c.view.ShowSheet(store.current());
  if (Dialog* panel = c.panel.dialog()) panel->SetCurSel(kPanelList, 0);
}

void FindDialogProc::OnInit(Dialog& d) {
  for (std::size_t i = 0; i < kFindFields.size(); ++i)
    d.SetChecked(kFieldBoxes[i], c_.session.search.fields.contains(kFindFields[i].field));
  d.SetChecked(kMatchCaseId, c_.session.search.match_case);
  if (!c_.session.search.text.empty()) d.SetText(kFindText, c_.session.search.text);
  for (std::string_view m : kFindModeNames) d.AddString(kFindMode, m);
  // An empty remembered mode is written back as Contains, so the combo always gets an exact item
  // to select.
  if (c_.session.search.mode.empty()) c_.session.search.mode = kFindModeNames[kContains];
  d.SetCurSel(kFindMode, d.FindStringExact(kFindMode, c_.session.search.mode));
}

void FindDialogProc::OnCommand(Dialog& d, int id, Notify) {
  CardStore& store = c_.session.book().store;
  if (id == kFindNew || id == kFindSubset) {
    const FindQuery query = QueryOfDialog(d, id);
    c_.session.search.Remember(query);
    // Empty text is remembered but not searched, and the dialog closes with 0.
    if (query.text.empty()) return d.End(0);
    if (!RunFind(store, query)) {
      c_.host.MessageBox("Ahmmm! You need to check some of\nthe boxes over there on the right :-)\n", "Find",
                         MbIcon::None, MbButtons::Ok);
      return;
    }
    RefreshAfterFind(c_);
    // With no match, every card is shown again and the dialog stays open for another try.
    if (store.CountVisible() == 0) {
      c_.host.MessageBox("No Records Found \n", "Find", MbIcon::None, MbButtons::Ok);
      ShowAllCards(store);
      RefreshAfterFind(c_);
      return;
    }
    d.End(1);
  } else if (id == kFindCancel || id == kIdCancel) {
    d.End(0);
  } else if (id == kFindFlagsDetail && d.HasControl(kFindFlagsDetail)) {
    FlagsDialogProc flags(c_);
    c_.host.RunModal("FINDFLAGSET", flags);
    store.set_current(store.FirstVisibleFrom(store.First()));
  }
}

void FlagsDialogProc::OnCommand(Dialog& d, int id, Notify) {
  if (id == kFlagsCancel || id == kIdCancel) return d.End(0);
  // 108 is the flags dialog's OK button.
  if (id != 108) return;
  // The earlier selection is undone before anything is read, so OK with empty text or no method
  // box just clears it.
  ResetFlagsSelectionAndShow(c_);
  FlagsSelection& sel = c_.session.book().flags_selection;
  sel.all = d.IsChecked(kFlagsAll);
  sel.any = d.IsChecked(kFlagsAny);
  sel.sequence = d.IsChecked(kFlagsSequence);
  sel.reverse = d.IsChecked(kFlagsReverse);
  // The flags text is cut to 19 characters.
  sel.text = CutChars(d.GetText(kFlagsText), 19);
  if (!sel.text.empty() && (sel.all || sel.any || sel.sequence)) {
    CardStore& store = c_.session.book().store;
    c_.panel.Reset();
    if (sel.all) {
      sel.method = FlagsMethod::kAll;
      SelectFlagsAll(store, sel.text, sel.reverse);
    } else if (sel.any) {
      sel.method = FlagsMethod::kAny;
      SelectFlagsAny(store, sel.text, sel.reverse);
    } else {
      sel.method = FlagsMethod::kSequence;
      SelectFlagsSequence(store, sel.text, sel.reverse);
    }
    c_.panel.ShowNameList();
    if (store.First() != kNoCard) c_.view.ShowSheet(store.First());
  }
  d.End(1);
}

}  // namespace vantry
