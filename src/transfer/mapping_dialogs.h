// The dialogs that set up the import and export column mapping, the two
// starting dialogs, and the sibling book merge dialog.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/dialog.h"
#include "model/column_config.h"
#include "transfer/text_transfer.h"

namespace vantry {

const DialogTemplate& ImportPhaseTemplate();   // IMPORT_PHASE1
const DialogTemplate& ExportPhaseTemplate();   // EXPORT_PHASE1
const DialogTemplate& ImportConfigTemplate();  // IMPORT_CFG1
const DialogTemplate& ExportConfigTemplate();  // EXPORT_CFG1
const DialogTemplate& SiblingImportTemplate();  // IMPORT_LRB

inline constexpr int kCfgOk = 108;
inline constexpr int kCfgTab = 1113;
inline constexpr int kCfgComma = 1114;
inline constexpr int kCfgQuoted = 1115;
inline constexpr int kCfgSeparator = 1112;
inline constexpr int kCfgColumns = 1197;
inline constexpr int kCfgFields = 1116;
inline constexpr int kCfgUsa = 1130;
inline constexpr int kCfgInternational = 1131;
inline constexpr int kCfgClearAll = 1133;
inline constexpr int kCfgSetAll = 1135;
inline constexpr int kCfgEncoding = 1198;
inline constexpr int kPhaseSetUp = 1125;
inline constexpr int kPhaseOpen = 1126;
inline constexpr int kPhaseCancel = 109;

// What the configuration dialog remembers from one opening to the next.
struct MappingPick {
  bool column_side = false;
  int field = 0;   // field-table row
  int column = 0;  // 0-49
  // The file's encoding: an import guesses unless told, an export writes
  // Windows-1252 unless told.
  TextEncoding encoding = TextEncoding::kGuess;
};

// List rows of the field list: rows 0-12 show field rows 0-12, rows 13-19
// field rows 18-24 (the work address rows are never shown).
int FieldListRow(int field_row);
int FieldOfListRow(int list_row);
std::string ColumnRowText(const ColumnConfig& config, int column);
std::string FieldRowText(const ColumnConfig& config, int field_row);

class MappingDialogProc : public DialogProc {
 public:
  MappingDialogProc(ColumnConfig& config, MappingPick& pick, bool import)
      : config_(config), pick_(pick), import_(import) {}
  void OnInit(Dialog& dialog) override;
  void OnCommand(Dialog& dialog, int id, Notify code) override;

 private:
  void FillLists(Dialog& dialog);
  void ColumnChosen(Dialog& dialog, int column);
  void FieldChosen(Dialog& dialog, int list_row);
  // The encodings the choice offers, in its order.
  std::vector<TextEncoding> Encodings() const;
  ColumnConfig& config_;
  MappingPick& pick_;
  bool import_;
};

// IMPORT_PHASE1 / EXPORT_PHASE1: "Set Up..." runs `set_up`, "Open ..." ends with 1.
class PhaseDialogProc : public DialogProc {
 public:
  explicit PhaseDialogProc(std::function<void()> set_up) : set_up_(std::move(set_up)) {}
  void OnCommand(Dialog& dialog, int id, Notify code) override;

 private:
  std::function<void()> set_up_;
};

// IMPORT_LRB: "Open ..." runs `open`, which returns true when a file was merged.
class SiblingImportProc : public DialogProc {
 public:
  explicit SiblingImportProc(std::function<bool()> open) : open_(std::move(open)) {}
  void OnCommand(Dialog& dialog, int id, Notify code) override;

 private:
  std::function<bool()> open_;
};

}  // namespace vantry
