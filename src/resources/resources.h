// The program's resources as data: the menu "LorbinMenu", the accelerator
// table "SPEEDKEYS" and the dialog templates.
#pragma once

#include <vector>

#include "platform/dialog.h"
#include "platform/qt/main_window.h"

namespace vantry {

// Command ids of the main window.
enum Command : int {
  kCmdHelpIndex = 100,
  kCmdNew = 102,
  kCmdAdd = 103,
  kCmdOpen = 105,
  kCmdDelete = 106,
  kCmdExit = 107,
  kCmdAbout = 109,
  kCmdEdit = 110,
  kCmdMode = 113,
  kCmdFind = 118,
  kCmdFindAll = 119,
  kCmdHtmlFrameRow = 123,
  kCmdImportLorbin = 128,
  kCmdHtmlFrameCol = 129,
  kCmdHtmlSimple = 130,
  kCmdDisplay = 201,
  kCmdSave = 906,
  kCmdSaveAs = 907,
  kCmdHtmlRecord = 908,
  kCmdImportText = 910,
  kCmdExport = 911,
  kCmdImportVCard = 912,
  kCmdExportVCard = 913,
  kCmdPrint = 914,
  kCmdExportPdf = 915,
  kCmdImportCsv = 916,
  kCmdZoomIn = 920,
  kCmdZoomOut = 921,
  kCmdZoomActual = 922,
  kCmdZoomFit = 923,
  kCmdUndo = 924,
  kCmdRedo = 925,
  kCmdSyncNow = 926,
  kCmdSyncAccount = 927,
};

// The commands that need a book with at least one card.
extern const std::vector<int> kBookCommands;

const std::vector<MenuPopup>& LorbinMenu();
const std::vector<Accelerator>& SpeedKeys();

// Registers every dialog template of the program (once); the templates
// themselves need no toolkit (resources/dialog_resources.h).
void RegisterResources();

}  // namespace vantry
