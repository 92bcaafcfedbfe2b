// The find dialogs (Basic and Complete) and the flags selection dialog.
#pragma once

#include "bookfile/book.h"
#include "find/find.h"
#include "platform/ui_host.h"
#include "view/card_view.h"
#include "view/name_panel.h"

namespace vantry {

const DialogTemplate& FindSimpleTemplate();    // FIND_STRING_SIMP
const DialogTemplate& FindCompleteTemplate();  // FIND_STRING
const DialogTemplate& FlagsTemplate();         // FINDFLAGSET

// Controls of the find dialogs beside the field boxes and buttons of find.h.
inline constexpr int kFindText = 1112;
inline constexpr int kFindMode = 1164;  // "Contains", "Starts With", "Ends With", "Equals"
inline constexpr int kFindCancel = 109;
inline constexpr int kFindFlagsDetail = 1168;  // the complete dialog only

// Controls of the flags dialog.
inline constexpr int kFlagsText = 114;
inline constexpr int kFlagsAll = 238;
inline constexpr int kFlagsAny = 119;
inline constexpr int kFlagsSequence = 118;
inline constexpr int kFlagsReverse = 121;
inline constexpr int kFlagsOk = 108;
inline constexpr int kFlagsCancel = 109;

struct FindContext {
  Book& book;
  CardView& view;
  NamePanel& panel;
  UiHost& host;
  SearchState& search;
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
