// The main window: a menu built from the program's menu resource with its
// accelerators, and a client area backed by an image that the card view
// draws into at any time.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <QScrollArea>
#include <QPainter>
#include <QRegion>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/draw.h"
#include "platform/qt/painter_context.h"

class QAction;
class QKeyEvent;

namespace vantry {

// What the window reports to the program.
class WindowEvents {
 public:
  virtual ~WindowEvents() = default;
  virtual void OnCommand(int id) = 0;
  virtual void OnPaint() = 0;
  virtual bool OnClose() = 0;  // false keeps the window open
  virtual void OnLButtonUp(int x, int y, bool shift, bool control) = 0;
  virtual void OnLButtonDblClk(int x, int y) = 0;
  // The window's size changed (the zoom may follow it).
  virtual void OnResize() {}
  // A key pressed while the binder has the focus; true when it was used.
  virtual bool OnKey(const QKeyEvent& key) = 0;
  // The context menu asked for by the menu key, Shift+F10 or the right button.
  virtual void OnContextMenu(const QPoint& global, bool from_keyboard) = 0;
};

struct MenuItem {
  std::string_view text;  // "&" marks the access key, "\t" the key hint; empty: separator
  int id;
};
struct MenuPopup {
  std::string_view title;
  std::vector<MenuItem> items;
};
struct Accelerator {
  std::string_view keys;  // in QKeySequence form, "Ctrl+A" or "Del"
  int id;
};

class Canvas;

// Draws into the canvas's backing image.
class ImageDrawContext : public PainterDrawContext {
 public:
  explicit ImageDrawContext(Canvas& canvas) : canvas_(canvas) {}
  ~ImageDrawContext() override;

  void ClipToRows(int left, int top, int right, int pitch, int band_height, int rows) override;
  void ResetClip() override;
  // Ends the painter so the image can be shown.
  void Flush();

 protected:
  QPainter& Painter() override;
  double DeviceScale() const override;

 private:
  Canvas& canvas_;
  std::unique_ptr<QPainter> painter_;
  QRegion clip_;
};

class Canvas : public QWidget {
 public:
  Canvas(WindowEvents& events, QWidget* parent);
  QImage& image() { return image_; }
  ImageDrawContext& dc() { return *dc_; }
  // The current card's box, framed while the binder has the keyboard focus.
  void SetFocusBox(const QRect& box);
  // Everything is drawn in the binder's own coordinates and shown `scale`
  // times as large, through the painter's transform (so text and lines stay
  // sharp); `content` is the size of what is drawn, in those coordinates.
  void SetScale(double scale, const QSize& content);
  double scale() const { return scale_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void keyPressEvent(QKeyEvent* e) override;
  void contextMenuEvent(QContextMenuEvent* e) override;
  void focusInEvent(QFocusEvent* e) override;
  void focusOutEvent(QFocusEvent* e) override;
  void resizeEvent(QResizeEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  WindowEvents& events_;
  QImage image_;
  std::unique_ptr<ImageDrawContext> dc_;
  QRect focus_box_;
  double scale_ = 1.0;
};

class MainWindow : public QMainWindow {
 public:
  MainWindow(WindowEvents& events, const std::vector<MenuPopup>& menu, const std::vector<Accelerator>& keys);
  ~MainWindow() override;

  Canvas& canvas() { return *canvas_; }
  QScrollArea& scroll_area() { return *scroll_; }
  void EnableCommand(int id, bool enabled);
  bool CommandEnabled(int id) const;
  QAction* Action(int id) const;
  // Asks for a repaint of the client area (the program's paint request).
  void Invalidate();

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void resizeEvent(QResizeEvent* e) override;

  WindowEvents& events_;
  Canvas* canvas_;
  QScrollArea* scroll_;
  std::map<int, QAction*> actions_;
  std::vector<QKeySequence> accelerator_keys_;
};

}  // namespace vantry
