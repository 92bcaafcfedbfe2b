#include "platform/qt/painter_context.h"

#include <QFontMetrics>
#include <QTextOption>
#include <algorithm>
#include <cmath>

#include "platform/qt/qt_text.h"

namespace vantry {

PainterDrawContext::PainterDrawContext() {
  pen_.setWidth(1);
  pen_.setCapStyle(Qt::FlatCap);
  pen_.setJoinStyle(Qt::MiterJoin);
}

void PainterDrawContext::SetCardFont(const QFont& font) { card_font_ = font; }

void PainterDrawContext::SelectPen(int width, Rgb colour) {
  pen_.setColor(Ink(colour, InkUse::kPen));
  pen_.setWidth(width);
}
void PainterDrawContext::SelectBrush(Rgb colour) { brush_ = QBrush(Ink(colour, InkUse::kFill)); }
void PainterDrawContext::SelectNoBrush() { brush_ = QBrush(Qt::NoBrush); }

void PainterDrawContext::MoveTo(int x, int y) {
  x_ = x;
  y_ = y;
}

void PainterDrawContext::LineTo(int x, int y) {
  QPainter& p = Painter();
  p.setPen(pen_);
  if (pen_.width() <= 1) {
    // One-pixel lines leave out their end point.
    const int dx = x - x_, dy = y - y_;
    const int steps = std::max(std::abs(dx), std::abs(dy));
    if (steps > 0) {
      const double ex = x - static_cast<double>(dx) / steps, ey = y - static_cast<double>(dy) / steps;
      p.drawLine(QPointF(x_, y_), QPointF(std::lround(ex), std::lround(ey)));
    }
  } else {
    p.drawLine(x_, y_, x, y);
  }
  x_ = x;
  y_ = y;
}

void PainterDrawContext::RoundRect(int left, int top, int right, int bottom, int ew, int eh) {
  QPainter& p = Painter();
  p.setPen(pen_);
  p.setBrush(brush_);
  // The pen is centred on the outline, as with the classic drawing calls.
  p.drawRoundedRect(QRect(left, top, right - left - 1, bottom - top - 1), ew / 2.0, eh / 2.0);
}

void PainterDrawContext::Ellipse(int left, int top, int right, int bottom) {
  QPainter& p = Painter();
  p.setPen(pen_);
  p.setBrush(brush_);
  p.drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
}

void PainterDrawContext::Arc(int left, int top, int right, int bottom, int x1, int y1, int x2, int y2) {
  QPainter& p = Painter();
  p.setPen(pen_);
  const double cx = (left + right) / 2.0, cy = (top + bottom) / 2.0;
  // Qt angles grow counter-clockwise with y up; the window's y grows downwards.
  const double a1 = std::atan2(cy - y1, x1 - cx) * 180.0 / M_PI;
  const double a2 = std::atan2(cy - y2, x2 - cx) * 180.0 / M_PI;
  double span = a2 - a1;
  if (span <= 0) span += 360.0;
  p.drawArc(QRect(left, top, right - left - 1, bottom - top - 1), static_cast<int>(std::lround(a1 * 16)),
            static_cast<int>(std::lround(span * 16)));
}

void PainterDrawContext::FillRect(int left, int top, int right, int bottom, Rgb colour) {
  QPainter& p = Painter();
  const double s = DeviceScale();
  if (s == 1.0) {
    p.fillRect(QRect(left, top, right - left, bottom - top), Ink(colour, InkUse::kFill));
    return;
  }
  // Edges rounded down in device pixels, so that a fill ending one pixel
  // before a ruled line never covers the line at a scale like 75 %.
  auto d = [s](int v) { return static_cast<int>(std::floor(v * s)); };
  p.save();
  p.resetTransform();
  p.fillRect(QRect(d(left), d(top), d(right) - d(left), d(bottom) - d(top)), Ink(colour, InkUse::kFill));
  p.restore();
}

void PainterDrawContext::TextOut(std::string_view text) {
  QPainter& p = Painter();
  p.setFont(card_font_);
  const QFontMetrics fm(card_font_);
  const QString q = ToQt(text);
  const int w = fm.horizontalAdvance(q);
  p.fillRect(QRect(x_, y_, w, fm.height()), Ink(background_, InkUse::kTextBackground));
  p.setPen(Ink(text_, InkUse::kText));
  if (q.isRightToLeft()) {
    // A right-to-left name reads in its own direction within the space it
    // takes, also where it holds Latin letters or digits.
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    option.setWrapMode(QTextOption::NoWrap);
    p.drawText(QRectF(x_, y_, w, fm.height()), q, option);
  } else {
    p.drawText(QPoint(x_, y_ + fm.ascent()), q);
  }
  x_ += w;
}

void PainterDrawContext::SystemTextAt(int x, int y, std::string_view text) {
  QPainter& p = Painter();
  const QFont font = SystemFont();
  p.setFont(font);
  const QFontMetrics fm(font);
  const QString q = ToQt(text);
  p.fillRect(QRect(x, y, fm.horizontalAdvance(q), fm.height()), Ink(background_, InkUse::kTextBackground));
  p.setPen(Ink(text_, InkUse::kText));
  p.drawText(QPoint(x, y + fm.ascent()), q);
}

int PainterDrawContext::TextWidth(std::string_view text) {
  return QFontMetrics(card_font_).horizontalAdvance(ToQt(text));
}

}  // namespace vantry
