// PRINT_STYLE: what to print (binder pages, a phone list or address labels),
// on which label sheet from which position, and on which paper.
#pragma once

#include "platform/dialog.h"
#include "print/print_layout.h"

namespace vantry {

const DialogTemplate& PrintStyleTemplate();

inline constexpr int kPrintBinder = 2001;
inline constexpr int kPrintList = 2002;
inline constexpr int kPrintLabels = 2003;
inline constexpr int kPrintSheet = 2004;
inline constexpr int kPrintStart = 2005;
inline constexpr int kPrintPaper = 2006;

// Ends with 1 (OK) after writing the choice into `options`, or 0.
class PrintStyleProc : public DialogProc {
 public:
  explicit PrintStyleProc(PrintOptions& options) : options_(options) {}
  void OnInit(Dialog& dialog) override;
  void OnCommand(Dialog& dialog, int id, Notify code) override;

 private:
  void EnableLabelControls(Dialog& dialog);
  PrintOptions& options_;
};

}  // namespace vantry
