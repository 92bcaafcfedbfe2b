// The card editor (ADD_CARD on the HOT2 and HOT3 forms) and the mode dialog
// (PRNTBOOK1) that chooses the layout of new cards.
#pragma once

#include <functional>
#include <string>

#include "model/book.h"
#include "session/book_session.h"
#include "platform/dialog.h"
#include "view/card_view.h"
#include "view/name_panel.h"

namespace vantry {

// The edit control bound to each slot 0-24, the same in both forms.
inline constexpr int kSlotControls[kLabelledSlots] = {154, 155, 156, 159, 138, 139, 148, 149, 150,
                                                       151, 152, 153, 157, 158, 140, 141, 160, 142,
                                                       167, 165, 173, 163, 1183, 1116, 1117};
inline constexpr int kEditorOk = 37;
inline constexpr int kEditorCancel = 119;
inline constexpr int kEditorAddNext = 1013;

// The mode dialog: two check boxes that act as a pair, OK and Cancel.
inline constexpr int kModeUsa = 1098;
inline constexpr int kModeInternational = 1099;
inline constexpr int kModeOk = 108;
inline constexpr int kModeCancel = 109;

const DialogTemplate& UsaFormTemplate();            // HOT2
const DialogTemplate& InternationalFormTemplate();  // HOT3
const DialogTemplate& ModeDialogTemplate();         // PRNTBOOK1

// Today's date as the entry date: `order` 1 day-month-year, 2 year-month-day,
// anything else month-day-year; the year is its last two digits.
std::string FormatEntryDate(int order, std::string_view separator, int year, int month, int day);

struct EditorState {
  bool edit_mode = false;
  bool repeat = false;
  std::string entry_date;  // made once per run, on the first Add
};

// Each confirmed card is one undoable step of the session.
struct EditorContext {
  BookSession& session;
  CardView& view;
  NamePanel& panel;
  EditorState& state;
  std::function<std::string()> make_entry_date;
  std::function<void(std::string_view)> message;  // "A Last Name is Required!"
};

void FillCardForm(Dialog& dialog, const CardStore& store, CardRef card);
void ClearCardForm(Dialog& dialog);
// Fills a fresh card from the form; false when the arena ran out.
bool ReadCardForm(Dialog& dialog, Book& book, CardRef card);

class AddCardProc : public DialogProc {
 public:
  explicit AddCardProc(EditorContext& context) : c_(context) {}
  void OnInit(Dialog& dialog) override;
  void OnCommand(Dialog& dialog, int id, Notify code) override;

 private:
  void Confirm(Dialog& dialog, bool add_next);
  void Finish(Dialog& dialog, CardRef show);

  EditorContext& c_;
};

class ModeDialogProc : public DialogProc {
 public:
  explicit ModeDialogProc(BookSettings& settings) : settings_(settings) {}
  void OnInit(Dialog& dialog) override;
  void OnCommand(Dialog& dialog, int id, Notify code) override;

 private:
  BookSettings& settings_;
  bool usa_ = true;
};

}  // namespace vantry
