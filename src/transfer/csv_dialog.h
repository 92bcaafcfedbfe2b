// CSV_PREVIEW: before a CSV file comes in, the user sees each column with
// the field it fills (and may change it), the first rows as cards would be
// made of them, and what the import would count.
#pragma once

#include <functional>

#include "platform/dialog.h"
#include "transfer/csv_import.h"

namespace vantry {

const DialogTemplate& CsvPreviewTemplate();

inline constexpr int kCsvSummary = 2101;
inline constexpr int kCsvColumns = 2102;
inline constexpr int kCsvField = 2103;
inline constexpr int kCsvCards = 2104;
inline constexpr int kCsvHeader = 2105;

// Ends with 1 (Import) with the chosen mapping in `options.saved` (and the
// header choice in `options.header`), or 0. `preview` reads the file with
// the options given, into a scratch book.
class CsvPreviewProc : public DialogProc {
 public:
  CsvPreviewProc(CsvOptions& options, std::function<CsvResult(const CsvOptions&)> preview)
      : options_(options), preview_(std::move(preview)) {}
  static constexpr std::size_t kPreviewRows = 8;  // cards the dialog shows

  void OnInit(Dialog& dialog) override;
  void OnCommand(Dialog& dialog, int id, Notify code) override;

 private:
  void Refresh(Dialog& dialog);
  void ShowField(Dialog& dialog);
  CsvOptions& options_;
  std::function<CsvResult(const CsvOptions&)> preview_;
  CsvResult result_;
};

}  // namespace vantry
