#include "platform/qt/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTextOption>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPaintEvent>
#include <cmath>

#include "platform/qt/qt_text.h"

namespace vantry {
namespace {

constexpr QRgb kWindowGrey = qRgb(192, 192, 192);

}  // namespace

// ---- drawing context ----

ImageDrawContext::~ImageDrawContext() { Flush(); }

QPainter& ImageDrawContext::Painter() {
  if (!painter_) {
    painter_ = std::make_unique<QPainter>(&canvas_.image());
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setRenderHint(QPainter::TextAntialiasing, true);
    if (canvas_.scale() != 1.0) painter_->scale(canvas_.scale(), canvas_.scale());
    if (!clip_.isEmpty()) painter_->setClipRegion(clip_);
  }
  canvas_.update();
  return *painter_;
}

double ImageDrawContext::DeviceScale() const { return canvas_.scale(); }

void ImageDrawContext::Flush() { painter_.reset(); }

void ImageDrawContext::ClipToRows(int left, int top, int right, int pitch, int band_height, int rows) {
  clip_ = QRegion();
  for (int k = 0; k < rows; ++k) clip_ += QRect(left, top + pitch * k, right - left, band_height);
  // A fresh painter takes the clip: after setClipping(false) the raster
  // engine here ignores a clip region set again on the same painter.
  painter_.reset();
}

void ImageDrawContext::ResetClip() {
  clip_ = QRegion();
  painter_.reset();
}

// ---- canvas ----

Canvas::Canvas(WindowEvents& events, QWidget* parent) : QWidget(parent), events_(events) {
  image_ = QImage(1024, 768, QImage::Format_RGB32);
  image_.fill(kWindowGrey);
  dc_ = std::make_unique<ImageDrawContext>(*this);
  setAttribute(Qt::WA_OpaquePaintEvent);
  setFocusPolicy(Qt::StrongFocus);  // Tab reaches the binder; the keys then move through the cards
}

void Canvas::SetScale(double scale, const QSize& content) {
  dc_->Flush();
  scale_ = scale;
  const QSize shown(static_cast<int>(content.width() * scale + 0.5), static_cast<int>(content.height() * scale + 0.5));
  setMinimumSize(shown);
  // A new picture at the new size; the program paints it again at once.
  image_ = QImage(std::max(shown.width(), width()), std::max(shown.height(), height()), QImage::Format_RGB32);
  image_.fill(kWindowGrey);
  update();
}

void Canvas::SetFocusBox(const QRect& box) {
  if (box == focus_box_) return;
  focus_box_ = box;
  update();
}

void Canvas::paintEvent(QPaintEvent* e) {
  dc_->Flush();
  QPainter p(this);
  p.drawImage(e->rect().topLeft(), image_, e->rect());
  // The focus mark is drawn on the screen only, never into the binder's picture.
  if (hasFocus() && !focus_box_.isEmpty()) {
    QPen pen(Qt::black, 1, Qt::DotLine);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRect box = focus_box_.adjusted(-2, -2, 1, 1);
    p.drawRect(QRect(static_cast<int>(box.left() * scale_), static_cast<int>(box.top() * scale_),
                     static_cast<int>(box.width() * scale_), static_cast<int>(box.height() * scale_)));
  }
}

void Canvas::keyPressEvent(QKeyEvent* e) {
  if (!events_.OnKey(*e)) QWidget::keyPressEvent(e);
}

void Canvas::contextMenuEvent(QContextMenuEvent* e) {
  events_.OnContextMenu(e->globalPos(), e->reason() == QContextMenuEvent::Keyboard);
}

void Canvas::focusInEvent(QFocusEvent* e) {
  QWidget::focusInEvent(e);
  update();
}

void Canvas::focusOutEvent(QFocusEvent* e) {
  QWidget::focusOutEvent(e);
  update();
}

void Canvas::resizeEvent(QResizeEvent*) {
  if (width() <= image_.width() && height() <= image_.height()) return;
  dc_->Flush();
  QImage bigger(std::max(width(), image_.width()), std::max(height(), image_.height()), QImage::Format_RGB32);
  bigger.fill(kWindowGrey);
  QPainter(&bigger).drawImage(0, 0, image_);
  image_ = bigger;
}

void Canvas::mouseReleaseEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint p = (e->position() / scale_).toPoint();
  events_.OnLButtonUp(p.x(), p.y(), e->modifiers() & Qt::ShiftModifier, e->modifiers() & Qt::ControlModifier);
}

void Canvas::mouseDoubleClickEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton) return;
  const QPoint p = (e->position() / scale_).toPoint();
  events_.OnLButtonDblClk(p.x(), p.y());
}

// ---- main window ----

MainWindow::MainWindow(WindowEvents& events, const std::vector<MenuPopup>& menu, const std::vector<Accelerator>& keys)
    : events_(events) {
  // The binder scrolls when the window is smaller than it.
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  canvas_ = new Canvas(events, scroll_);
  scroll_->setWidget(canvas_);
  setCentralWidget(scroll_);
  std::map<int, QList<QKeySequence>> shortcut;  // a command may have more than one key (Redo)
  for (const Accelerator& a : keys) {
    const QKeySequence seq(QString::fromLatin1(a.keys.data(), static_cast<qsizetype>(a.keys.size())));
    shortcut[a.id].push_back(seq);
    accelerator_keys_.push_back(seq);
  }
  for (const MenuPopup& popup : menu) {
    QMenu* m = menuBar()->addMenu(ToQt(popup.title));
    for (const MenuItem& item : popup.items) {
      if (item.text.empty()) {
        m->addSeparator();
        continue;
      }
      // The key hint after "\t" is shown by the shortcut itself.
      const std::string_view label = item.text.substr(0, item.text.find('\t'));
      QAction* action = m->addAction(ToQt(label));
      const int id = item.id;
      if (auto it = shortcut.find(id); it != shortcut.end()) {
        action->setShortcuts(it->second);
        action->setShortcutContext(Qt::WindowShortcut);
      }
      connect(action, &QAction::triggered, this, [this, id] { events_.OnCommand(id); });
      actions_[id] = action;
    }
  }
  qApp->installEventFilter(this);
}

MainWindow::~MainWindow() { qApp->removeEventFilter(this); }

QAction* MainWindow::Action(int id) const {
  auto it = actions_.find(id);
  return it == actions_.end() ? nullptr : it->second;
}

void MainWindow::EnableCommand(int id, bool enabled) {
  if (QAction* a = Action(id)) a->setEnabled(enabled);
}

bool MainWindow::CommandEnabled(int id) const {
  QAction* a = Action(id);
  return a && a->isEnabled();
}

void MainWindow::Invalidate() {
  events_.OnPaint();
  canvas_->update();
}

void MainWindow::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  events_.OnResize();
}

void MainWindow::closeEvent(QCloseEvent* e) {
  if (events_.OnClose()) e->accept();
  else e->ignore();
}

namespace {

// Keys that edit text: in a text field they act on the text, as in every
// program, and not on the book.
bool IsTextEditingKey(const QKeyEvent* key) {
  const QKeySequence pressed(key->keyCombination());
  for (QKeySequence::StandardKey k : {QKeySequence::Delete, QKeySequence::Backspace, QKeySequence::SelectAll,
                                      QKeySequence::Copy, QKeySequence::Paste, QKeySequence::Cut, QKeySequence::Undo,
                                      QKeySequence::Redo})
    if (QKeySequence::keyBindings(k).contains(pressed)) return true;
  return key->key() == Qt::Key_Delete || key->key() == Qt::Key_Backspace;
}

// Read-only fields count too: Ctrl+A selects and Delete does nothing there,
// and neither adds or deletes a card.
bool IsTextField(const QWidget* widget) {
  return qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget) ||
         qobject_cast<const QTextEdit*>(widget);
}

}  // namespace

// The accelerators come before the keys of the panel inside the window, as
// the program's keyboard model has it, except the keys that edit text while
// a text field has the focus (Delete in the name field deletes a letter, not
// a card).
bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && widget->window() == this && widget != this) {
      auto* key = static_cast<QKeyEvent*>(event);
      if (IsTextField(widget) && IsTextEditingKey(key)) return QMainWindow::eventFilter(watched, event);
      const QKeySequence pressed(key->keyCombination());
      for (const QKeySequence& seq : accelerator_keys_) {
        if (seq == pressed) {
          event->ignore();
          return true;
        }
      }
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace vantry
