// The find dialogs (Basic and Complete) and the flags selection dialog.
#pragma once

#include "model/book.h"
#include "session/book_session.h"
#include "find/find.h"
#include "platform/ui_host.h"
#include "view/card_view.h"
#include "view/name_panel.h"

namespace vantry {

const DialogTemplate& FindSimpleTemplate();    // FIND_STRING_SIMP
const DialogTemplate& FindCompleteTemplate();  // FIND_STRING
const DialogTemplate& FlagsTemplate();         // FINDFLAGSET

// Controls of the find dialogs.
inline constexpr int kFindText = 1112;
inline constexpr int kFindMode = 1164;  // "Contains", "Starts With", "Ends With", "Equals"
inline constexpr int kFindCancel = 109;
inline constexpr int kFindFlagsDetail = 1168;  // the complete dialog only
inline constexpr int kMatchCaseId = 1145;
inline constexpr int kFindNew = 108;     // "Find It" / "Find New": the whole book
inline constexpr int kFindSubset = 1167;  // only the cards still shown
// The field check boxes, by the fields they search.
inline constexpr int kFindHomePhoneBox = 1149;
inline constexpr int kFindWorkPhoneBox = 1150;
inline constexpr int kFindFaxBox = 1151;
inline constexpr int kFindIdNumberBox = 1152;
inline constexpr int kFindEntryDateBox = 1153;
inline constexpr int kFindAddressBox = 1154;
inline constexpr int kFindZipBox = 1162;
inline constexpr int kFindCellPhoneBox = 1156;
inline constexpr int kFindBirthdayBox = 1157;
inline constexpr int kFindNotesBox = 1158;
inline constexpr int kFindTitleBox = 1160;
inline constexpr int kFindLastNameBox = 1148;
inline constexpr int kFindFirstNameBox = 1159;
inline constexpr int kFindFlagsBox = 1165;
inline constexpr int kFindEmailBox = 1182;
// The box of a field.
int FindFieldBox(FindField field);

// Controls of the flags dialog.
inline constexpr int kFlagsText = 114;
inline constexpr int kFlagsAll = 238;
inline constexpr int kFlagsAny = 119;
inline constexpr int kFlagsSequence = 118;
inline constexpr int kFlagsReverse = 121;
inline constexpr int kFlagsOk = 108;
inline constexpr int kFlagsCancel = 109;

// What the find dialogs work on: the session's book and its search, and
// what shows them.
struct FindContext {
  BookSession& session;
  CardView& view;
  NamePanel& panel;
  UiHost& host;
};

// Rebuilds the name panel and the sheet after the visible cards changed.
void RefreshAfterFind(FindContext& context);
// Clears the flags selection and shows every card, the first one current.
void ResetFlagsSelectionAndShow(FindContext& context);

class FindDialogProc : public DialogProc {
 public:
  explicit FindDialogProc(FindContext& context) : c_(context) {}
  void OnInit(Dialog& dialog) override;
  void OnCommand(Dialog& dialog, int id, Notify code) override;

 private:
  FindContext& c_;
};

class FlagsDialogProc : public DialogProc {
 public:
  explicit FlagsDialogProc(FindContext& context) : c_(context) {}
  void OnCommand(Dialog& dialog, int id, Notify code) override;

 private:
  FindContext& c_;
};

}  // namespace vantry
