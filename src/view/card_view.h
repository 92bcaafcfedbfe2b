// The painted binder: the frame, the sheet of four cards with the highlighted
// current card, and the click targets of its hot items. Draws through a
// DrawContext only, so it needs no toolkit.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "model/book.h"
#include "platform/draw.h"

namespace vantry {

inline constexpr Rgb kCyan{0, 255, 255};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kYellow{255, 255, 0};
inline constexpr Rgb kMagenta{255, 0, 255};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kNavy{0, 0, 128};
inline constexpr Rgb kLightGrey{192, 192, 192};
inline constexpr Rgb kDarkGrey{66, 66, 66};
inline constexpr Rgb kGreen{0, 255, 0};

struct ClickTarget {
  bool active = false;
  int left = 0, right = 0, top = 0;
  // A click hits when left <= x <= right and top <= y <= top + 20.
  bool Hit(int x, int y) const { return active && x >= left && x <= right && y >= top && y <= top + 20; }
};

struct ClickTargets {
  ClickTarget email, fax_tag, work_tag, cell_tag, notes;
  int origin_x = 0;  // text origin of the card the targets belong to
  void Clear() { *this = ClickTargets{}; }
};

class CardView {
 public:
  static constexpr int kBoxWidth = 197;
  static constexpr int kRowHeight = 20;

  CardView(Book& book, DrawContext& dc) : book_(book), dc_(dc) {}

  // Called when the highlight moves to another card, with its entry text.
  std::function<void(const std::string&)> on_select_entry;

  void PaintBinderFrame();
  void FillCardBox(int x, int y, int rows, bool highlighted);
  void ShowSheet(CardRef start);
  void SelectSlot(int slot);
  void PaintCard(CardRef card, int x, int y0, bool highlighted);
  void ComputeCardLayout();
  // Both card columns white, 15 rows each.
  void BlankColumns();
  // Empties the four sheet slots (New, start-up).
  void ClearSheet();

  // Paints the card of a sheet slot, kept inside its box.
  void PaintCardInSlot(int slot, bool highlighted);
  int BoxLeft(int slot) const { return slot < 2 ? 25 : 270; }
  int BoxTop(int slot) const { return slot % 2 == 0 ? 51 - raise_ : 191; }
  int Rows() const { return 6 + extra_row_; }
  // The slot whose box holds (x, y), or -1.
  int SlotAt(int x, int y) const;

  std::array<CardRef, 4> sheet{};
  int current_slot = 0;
  bool keep_sheet = false;
  ClickTargets targets;
  int raise() const { return raise_; }
  int extra_row() const { return extra_row_; }

 private:
  std::string Cut(std::string text, int width);

  Book& book_;
  DrawContext& dc_;
  int raise_ = 0;
  int extra_row_ = 0;
};

}  // namespace vantry
