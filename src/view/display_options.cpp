/*
 * Builds the display dialog's layout and runs it. On open, each check box mirrors a shown flag in
 * the settings, and the email box mirrors its own field. OK copies every box back into the
 * settings, ends the dialog with 1 and then asks for a new layout. Either cancel id ends it with 0
 * and leaves the settings as they were.
 */
#include "view/display_options.h"

namespace vantry {

// A function-local static: it is built on the first call, and every call returns that same object.
const DialogTemplate& DisplayOptionsTemplate() {
  // "Work Address" (105) is the item's own box, so the work address can be shown.
  static const DialogTemplate tmpl = {
      "BOOKLIST", "Display", "System", 8, 40, 30, 150, 112,
      {
          {110, ControlKind::kStatic, "Display These Items on", 33, 3, 100, 9},
          {111, ControlKind::kStatic, "the Address Book", 39, 12, 90, 9},
          {100, ControlKind::kCheckBox, "Home Phone", 7, 21, 68, 10},
          {101, ControlKind::kCheckBox, "Work Phone", 7, 33, 68, 10},
          {1018, ControlKind::kCheckBox, "Cell / Pager", 7, 45, 68, 10},
          {1144, ControlKind::kCheckBox, "Fax", 7, 57, 68, 10},
          {1073, ControlKind::kCheckBox, "Note", 7, 69, 68, 10},
          {104, ControlKind::kCheckBox, "Address", 79, 21, 68, 10},
          {1019, ControlKind::kCheckBox, "ID Number", 79, 33, 68, 10},
          {1020, ControlKind::kCheckBox, "Birthday", 79, 46, 68, 10},
          {1021, ControlKind::kCheckBox, "Flags", 79, 57, 68, 10},
          {kDisplayEmailId, ControlKind::kCheckBox, "Email", 79, 69, 68, 10},
          {105, ControlKind::kCheckBox, "Work Address", 79, 81, 68, 10},
          {kDisplayOk, ControlKind::kPushButton, "OK", 7, 96, 60, 14, kDefaultButton},
          {kDisplayCancel, ControlKind::kPushButton, "Cancel", 78, 96, 60, 14},
      }};
  return tmpl;
}

void DisplayOptionsProc::OnInit(Dialog& dialog) {
  // kDisplayItemIds is in item order, so index i pairs settings_.display[i] with its box. For
  // example, index 0 is box 1020, "Birthday".
  for (int i = 0; i < kDisplayItemCount; ++i)
    dialog.SetChecked(kDisplayItemIds[i], settings_.display[static_cast<std::size_t>(i)].shown != 0);
  // Email is not one of the kDisplayItemCount items; it has its own field, email_shown.
  dialog.SetChecked(kDisplayEmailId, settings_.email_shown != 0);
}

void DisplayOptionsProc::OnCommand(Dialog& dialog, int id, Notify) {
  if (id == kDisplayOk) {
    for (int i = 0; i < kDisplayItemCount; ++i)
      settings_.display[static_cast<std::size_t>(i)].shown = dialog.IsChecked(kDisplayItemIds[i]) ? 1 : 0;
    settings_.email_shown = dialog.IsChecked(kDisplayEmailId) ? 1 : 0;
    dialog.End(1);
    // The relayout runs after the dialog has ended, and only when a callback was given.
    if (relayout_) relayout_();
  } else if (id == kDisplayCancel || id == kIdCancel) {
    // Any other id, such as a check box click, does nothing here; the boxes are read only on OK.
    dialog.End(0);
  }
}

}  // namespace vantry
