/*
 * Defines two dialog templates here and registers them, together with the templates each dialog
 * module builds, through RegisterDialogTemplate. RegisterDialogTemplates keeps a static flag, so
 * only its first call registers anything. The templates passed are all referred to by address, so
 * each must outlive the registration; the two here are namespace-scope objects.
 */
#include "resources/dialog_resources.h"

#include "editor/editor.h"
#include "find/find_dialogs.h"
#include "html/html_dialogs.h"
#include "print/print_dialog.h"
#include "sync/sync_dialogs.h"
#include "transfer/csv_dialog.h"
#include "transfer/mapping_dialogs.h"
#include "view/display_options.h"
#include "view/name_panel.h"

namespace vantry {
namespace {

const DialogTemplate kDlgWho = {
    "DLG_WHO", "About Vantry", "MS Sans Serif", 8, 40, 40, 180, 96,
    {
        {-1, ControlKind::kStatic, "Vantry", 10, 8, 160, 10, kCenter},
        {-1, ControlKind::kStatic, "A personal address book.", 10, 22, 160, 10, kCenter},
        {-1, ControlKind::kStatic, "Reads and writes .VNT books and opens the older .LRB books.", 10, 36, 160, 20,
         kCenter},
        {-1, ControlKind::kStatic, "Free software for Linux.", 10, 58, 160, 10, kCenter},
        {kIdOk, ControlKind::kPushButton, "OK", 65, 74, 50, 14, kDefaultButton},
    }};

const DialogTemplate kEmailClip = {
    "EMAILCLIP", "Email Address", "MS Sans Serif", 8, 40, 40, 200, 92,
    {
        {-1, ControlKind::kStatic,
         "A mouse click was just received on the Email Address. This has caused the Email address to be copied "
         "into the clipboard. It can now easily be pasted as an address into your Emailer. The color has also "
         "changed indicating that this has occurred.",
         8, 6, 184, 50},
        {1196, ControlKind::kCheckBox, "Never Show this message again", 8, 58, 150, 10},
        {1195, ControlKind::kPushButton, "OK", 75, 72, 50, 14, kDefaultButton},
    }};

}  // namespace

void RegisterDialogTemplates() {
  static bool done = false;
  // The flag is set before anything is registered, so a call made during registration also returns
  // at once.
  if (done) return;
  done = true;
  // Templates are registered in this list order, each exactly once per run.
  for (const DialogTemplate* t :
       {&kDlgWho, &kEmailClip, &NamePanelTemplate(), &DisplayOptionsTemplate(), &UsaFormTemplate(),
        &InternationalFormTemplate(), &ModeDialogTemplate(), &FindSimpleTemplate(), &FindCompleteTemplate(),
        &FlagsTemplate(), &RowOptionsTemplate(), &ColumnOptionsTemplate(), &SimpleOptionsTemplate(),
        &FileNameMessageTemplate(), &ImportPhaseTemplate(), &ExportPhaseTemplate(), &ImportConfigTemplate(),
        &ExportConfigTemplate(), &SiblingImportTemplate(), &PrintStyleTemplate(), &CsvPreviewTemplate(),
        &SyncAccountTemplate(), &SyncPasswordTemplate(), &SyncPickTemplate()})
    RegisterDialogTemplate(t);
}

}  // namespace vantry
