// A drawing context that records texts, for checking what the card view
// draws. Every character is 7 pixels wide, so widths are easy to reckon.
#pragma once

#include <string>
#include <vector>

#include "platform/draw.h"

namespace vantry::testing {

class FakeDrawContext : public DrawContext {
 public:
  static constexpr int kCharWidth = 7;
  struct Text {
    std::string text;
    int x, y;
    Rgb colour, background;
  };
  struct Fill {
    int left, top, right, bottom;
    Rgb colour;
  };

  void SelectPen(int, Rgb) override {}
  void SelectBrush(Rgb) override {}
  void SelectNoBrush() override {}
  // Both calls only move the pen; no line is recorded, only texts and fills.
  void MoveTo(int x, int y) override { x_ = x, y_ = y; }
  void LineTo(int x, int y) override { x_ = x, y_ = y; }
  void RoundRect(int, int, int, int, int, int) override {}
  void Ellipse(int, int, int, int) override {}
  void Arc(int, int, int, int, int, int, int, int) override {}
  void FillRect(int l, int t, int r, int b, Rgb c) override { fills.push_back({l, t, r, b, c}); }
  void SetTextColor(Rgb c) override { colour_ = c; }
  void SetBackgroundColor(Rgb c) override { background_ = c; }
  // The text is recorded at the pen and the pen then moves right by its width, so successive calls
  // sit side by side: "ab" at x=10 leaves the pen at x=24.
  void TextOut(std::string_view text) override {
    texts.push_back({std::string(text), x_, y_, colour_, background_});
    x_ += TextWidth(text);
  }
  // The text is placed at the given point and the pen does not move.
  void SystemTextAt(int x, int y, std::string_view text) override {
    texts.push_back({std::string(text), x, y, colour_, background_});
  }
  int TextWidth(std::string_view text) override { return static_cast<int>(text.size()) * kCharWidth; }
  int CurrentX() const override { return x_; }
  int CurrentY() const override { return y_; }

  // The texts drawn on one row, joined, spaces included.
  std::string Row(int y) const {
    std::string out;
    for (const Text& t : texts)
      if (t.y == y) out += t.text;
    return out;
  }
  // Rows are taken to be 20 pixels apart starting at y0; a row with nothing drawn comes back as an
  // empty string.
  std::vector<std::string> Rows(int y0, int count) const {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) out.push_back(Row(y0 + 20 * i));
    return out;
  }
  // Returns the first exact match. The pointer points into texts, so further drawing can
  // invalidate it.
  const Text* Find(const std::string& text) const {
    for (const Text& t : texts)
      if (t.text == text) return &t;
    return nullptr;
  }

  std::vector<Text> texts;
  std::vector<Fill> fills;

 private:
  int x_ = 0, y_ = 0;
  // Until set, texts are recorded black on white.
  Rgb colour_{0, 0, 0}, background_{255, 255, 255};
};

}  // namespace vantry::testing
