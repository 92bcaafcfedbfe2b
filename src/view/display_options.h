// The display dialog: which items the cards on the sheet show.
#pragma once

#include <functional>

#include "model/book_settings.h"
#include "platform/dialog.h"

namespace vantry {

// Check box of each display item, in item order.
inline constexpr int kDisplayItemIds[kDisplayItemCount] = {1020, 1021, 104, 100, 1018, 1019, 105, 101, 1073, 1144};
inline constexpr int kDisplayEmailId = 1001;
inline constexpr int kDisplayOk = 108;
inline constexpr int kDisplayCancel = 109;

const DialogTemplate& DisplayOptionsTemplate();

// DISPLAYOPTS: shows the shown flags; OK stores them and recomputes the layout.
class DisplayOptionsProc : public DialogProc {
 public:
  DisplayOptionsProc(BookSettings& settings, std::function<void()> relayout)
      : settings_(settings), relayout_(std::move(relayout)) {}
  void OnInit(Dialog& dialog) override;
  void OnCommand(Dialog& dialog, int id, Notify code) override;

 private:
  BookSettings& settings_;
  std::function<void()> relayout_;
};

}  // namespace vantry
