// The drawing context the card view paints through, with the pen model it
// relies on. Free of any toolkit; the desktop program draws into the main
// window's backing image.
#pragma once

#include <cstdint>
#include <string_view>

namespace vantry {

struct Rgb {
  std::uint8_t r, g, b;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};

class DrawContext {
 public:
  virtual ~DrawContext() = default;

  // Solid pen of `width` pixels; shapes are outlined with it.
  virtual void SelectPen(int width, Rgb colour) = 0;
  // Solid brush that fills shapes; NoBrush leaves their inside alone.
  virtual void SelectBrush(Rgb colour) = 0;
  virtual void SelectNoBrush() = 0;

  virtual void MoveTo(int x, int y) = 0;
  // A line from the current position to (x, y), without its end point; the
  // current position moves to (x, y).
  virtual void LineTo(int x, int y) = 0;
  virtual void RoundRect(int left, int top, int right, int bottom, int ellipse_w, int ellipse_h) = 0;
  virtual void Ellipse(int left, int top, int right, int bottom) = 0;
  // The part of the ellipse in the rectangle from the point nearest (x1, y1)
  // counter-clockwise to the point nearest (x2, y2).
  virtual void Arc(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) = 0;
  // Fills (left, top)-(right, bottom), right and bottom exclusive.
  virtual void FillRect(int left, int top, int right, int bottom, Rgb colour) = 0;

  virtual void SetTextColor(Rgb colour) = 0;
  virtual void SetBackgroundColor(Rgb colour) = 0;  // fills behind text (opaque mode)
  // Draws UTF-8 text at the current position and advances it.
  virtual void TextOut(std::string_view text) = 0;
  // Draws text at (x, y) in the window's default font, without moving the position.
  virtual void SystemTextAt(int x, int y, std::string_view text) = 0;
  // Width of text in the card font.
  virtual int TextWidth(std::string_view text) = 0;
  virtual int CurrentX() const = 0;
  virtual int CurrentY() const = 0;

  // Limits every later drawing to `rows` bands of `band_height` pixels,
  // `pitch` apart, from (left, top) to right (exclusive): the rows of one
  // card's box, so nothing a card draws lands outside it.
  virtual void ClipToRows(int /*left*/, int /*top*/, int /*right*/, int /*pitch*/, int /*band_height*/, int /*rows*/) {}
  virtual void ResetClip() {}
};

}  // namespace vantry
