/*
 * Declares the menu bar, the keyboard accelerators and the list of commands that act on an open
 * book, and forwards resource registration to the dialog templates. LorbinMenu and SpeedKeys build
 * their tables on the first call and return the same reference afterwards. A menu label's text
 * after '\t' names a shortcut that SpeedKeys must bind separately, so the two tables have to be
 * kept in step by hand.
 */
#include "resources/resources.h"

#include "resources/dialog_resources.h"

namespace vantry {

// Holds the commands that work on the open book's contents: saving, the HTML, CSV, vCard and PDF
// exports, printing, deleting, editing, display, find and sync. New, Open, the imports, Add, Undo
// and Redo are not in it.
const std::vector<int> kBookCommands = {kCmdSave,       kCmdSaveAs,       kCmdHtmlRecord, kCmdHtmlFrameCol,
                                        kCmdHtmlFrameRow, kCmdHtmlSimple, kCmdExport,     kCmdExportVCard, kCmdPrint, kCmdExportPdf, kCmdDelete,
                                        kCmdEdit,       kCmdDisplay,      kCmdFind,       kCmdFindAll,
                                        kCmdSyncNow};

const std::vector<MenuPopup>& LorbinMenu() {
  // An entry with empty text and id 0 is a separator, and '&' marks the mnemonic letter of a
  // label.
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
        {"S&ync Now\tCtrl+R", kCmdSyncNow},
        {"", 0},
        {"E&xit\tCtrl+Q", kCmdExit}}},
      {"&Edit",
       {{"&Undo\tCtrl+Z", kCmdUndo},
        {"&Redo\tCtrl+Shift+Z", kCmdRedo},
        {"", 0},
        {"&Add ...\tCtrl+A", kCmdAdd},
        {"&Delete\tDel", kCmdDelete},
        {"&Edit ...\tCtrl+E", kCmdEdit}}},
      {"&Options",
       {{"&Display...", kCmdDisplay}, {"&Mode (US / International)...", kCmdMode}, {"Sync &Account...", kCmdSyncAccount}}},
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
  // Redo has two keys, Ctrl+Shift+Z and Ctrl+Y. Ctrl+T and Ctrl+H reach the HTML record and
  // frame-row exports without a shortcut shown in the menu. Ctrl+A is bound to Add.
  static const std::vector<Accelerator> keys = {
      {"Ctrl+A", kCmdAdd},          {"Ctrl+E", kCmdEdit},     {"Ctrl+F", kCmdFind},
      {"Ctrl+H", kCmdHtmlFrameRow}, {"Ctrl+L", kCmdFindAll},  {"Ctrl+N", kCmdNew},
      {"Ctrl+O", kCmdOpen},         {"Ctrl+S", kCmdSave},     {"Ctrl+T", kCmdHtmlRecord},
      {"Del", kCmdDelete},          {"Ctrl+Q", kCmdExit},     {"Ctrl++", kCmdZoomIn},
      {"Ctrl+-", kCmdZoomOut},      {"Ctrl+0", kCmdZoomActual}, {"Ctrl+P", kCmdPrint},
      {"Ctrl+R", kCmdSyncNow},      {"Ctrl+Z", kCmdUndo},         {"Ctrl+Shift+Z", kCmdRedo}, {"Ctrl+Y", kCmdRedo},
  };
  return keys;
}

// Only the dialog templates need registering; the menu and key tables are built on demand by their
// getters.
void RegisterResources() { RegisterDialogTemplates(); }

}  // namespace vantry
