// The drawing context over a QPainter: what the card view draws, for the
// window's image and for printed pages alike.
#pragma once

#include <QApplication>
#include <QBrush>
#include <QFont>
#include <QPainter>
#include <QPen>

#include "platform/draw.h"

namespace vantry {

class PainterDrawContext : public DrawContext {
 public:
  PainterDrawContext();

  void SelectPen(int width, Rgb colour) override;
  void SelectBrush(Rgb colour) override;
  void SelectNoBrush() override;
  void MoveTo(int x, int y) override;
  void LineTo(int x, int y) override;
  void RoundRect(int left, int top, int right, int bottom, int ellipse_w, int ellipse_h) override;
  void Ellipse(int left, int top, int right, int bottom) override;
  void Arc(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) override;
  void FillRect(int left, int top, int right, int bottom, Rgb colour) override;
  void SetTextColor(Rgb colour) override { text_ = colour; }
  void SetBackgroundColor(Rgb colour) override { background_ = colour; }
  void TextOut(std::string_view text) override;
  void SystemTextAt(int x, int y, std::string_view text) override;
  int TextWidth(std::string_view text) override;
  int CurrentX() const override { return x_; }
  int CurrentY() const override { return y_; }

  void SetCardFont(const QFont& font);
  const QFont& card_font() const { return card_font_; }

 protected:
  // What a colour is used for, so that a page can lighten what a screen shows dark.
  enum class InkUse { kPen, kFill, kText, kTextBackground };

  // The painter to draw with, set up for the device.
  virtual QPainter& Painter() = 0;
  // Device pixels per drawing unit, for fills that must end on whole pixels.
  virtual double DeviceScale() const { return 1.0; }
  virtual QColor Ink(Rgb colour, InkUse) const { return QColor(colour.r, colour.g, colour.b); }
  // The font of the letter tabs and other window texts.
  virtual QFont SystemFont() const { return QApplication::font(); }

 private:
  QPen pen_{Qt::black};
  QBrush brush_{Qt::white};
  QFont card_font_;
  Rgb text_{0, 0, 0};
  Rgb background_{255, 255, 255};
  int x_ = 0, y_ = 0;
};

}  // namespace vantry
