#include "resources/resources.h"

#include "editor/editor.h"
#include "find/find_dialogs.h"
#include "html/html_dialogs.h"
#include "print/print_dialog.h"
#include "transfer/csv_dialog.h"
#include "transfer/mapping_dialogs.h"
#include "view/display_options.h"
#include "view/name_panel.h"

namespace vantry {

const std::vector<int> kBookCommands = {kCmdSave,       kCmdSaveAs,       kCmdHtmlRecord, kCmdHtmlFrameCol,
                                        kCmdHtmlFrameRow, kCmdHtmlSimple, kCmdExport,     kCmdExportVCard, kCmdPrint, kCmdExportPdf, kCmdDelete,
                                        kCmdEdit,       kCmdDisplay,      kCmdFind,       kCmdFindAll};

const std::vector<MenuPopup>& LorbinMenu() {
  static const std::vector<MenuPopup> menu = {
      {"&File",
       {{"&New\tCtrl+N", kCmdNew},
        {"&Open...\tCtrl+O", kCmdOpen},
        {"&Save\tCtrl+S", kCmdSave},
        {"Save &As...", kCmdSaveAs},
        {"", 0},
        {"Write Html Active &Record...", kCmdHtmlRecord},
        {"Write Html Frame &Col. Style...", kCmdHtmlFrameCol},
        {"Write Html Frame Ro&w Style...", kCmdHtmlFrameRow},
        {"Write Html Si&mple Style...", kCmdHtmlSimple},
        {"", 0},
        {"&Import Ascii File...", kCmdImportText},
        {"Import CSV &File...", kCmdImportCsv},
        {"Import &Lorbin...", kCmdImportLorbin},
        {"&Export...", kCmdExport},
        {"Import &vCard...", kCmdImportVCard},
        {"Ex&port vCard...", kCmdExportVCard},
        {"", 0},
        {"Prin&t...\tCtrl+P", kCmdPrint},
        {"Export P&DF...", kCmdExportPdf},
        {"", 0},
        {"E&xit\tCtrl+Q", kCmdExit}}},
      {"&Edit", {{"&Add ...\tCtrl+A", kCmdAdd}, {"&Delete\tDel", kCmdDelete}, {"&Edit ...\tCtrl+E", kCmdEdit}}},
      {"&Options", {{"&Display...", kCmdDisplay}, {"&Mode (US / International)...", kCmdMode}}},
      {"&View",
       {{"Zoom &In\tCtrl++", kCmdZoomIn},
        {"Zoom &Out\tCtrl+-", kCmdZoomOut},
        {"&Actual Size\tCtrl+0", kCmdZoomActual},
        {"&Fit to Window", kCmdZoomFit}}},
      {"F&ind", {{"&Find...\tCtrl+F", kCmdFind}, {"Find &All\tCtrl+L", kCmdFindAll}}},
      {"&Help", {{"&Help Index", kCmdHelpIndex}, {"&About Vantry", kCmdAbout}}},
  };
  return menu;
}

// Ctrl+H starts the frame-row export; Backspace keeps its editing role.
const std::vector<Accelerator>& SpeedKeys() {
  static const std::vector<Accelerator> keys = {
      {"Ctrl+A", kCmdAdd},          {"Ctrl+E", kCmdEdit},     {"Ctrl+F", kCmdFind},
      {"Ctrl+H", kCmdHtmlFrameRow}, {"Ctrl+L", kCmdFindAll},  {"Ctrl+N", kCmdNew},
      {"Ctrl+O", kCmdOpen},         {"Ctrl+S", kCmdSave},     {"Ctrl+T", kCmdHtmlRecord},
      {"Del", kCmdDelete},          {"Ctrl+Q", kCmdExit},     {"Ctrl++", kCmdZoomIn},
      {"Ctrl+-", kCmdZoomOut},      {"Ctrl+0", kCmdZoomActual}, {"Ctrl+P", kCmdPrint},
  };
  return keys;
}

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

void RegisterResources() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const DialogTemplate* t :
       {&kDlgWho, &kEmailClip, &NamePanelTemplate(), &DisplayOptionsTemplate(), &UsaFormTemplate(),
        &InternationalFormTemplate(), &ModeDialogTemplate(), &FindSimpleTemplate(), &FindCompleteTemplate(),
        &FlagsTemplate(), &RowOptionsTemplate(), &ColumnOptionsTemplate(), &SimpleOptionsTemplate(),
        &FileNameMessageTemplate(), &ImportPhaseTemplate(), &ExportPhaseTemplate(), &ImportConfigTemplate(),
        &ExportConfigTemplate(), &SiblingImportTemplate(), &PrintStyleTemplate(), &CsvPreviewTemplate()})
    RegisterDialogTemplate(t);
}

}  // namespace vantry
