/*
 * Draws a dashed band with eight grab squares around a rectangle and turns mouse drags and arrow
 * keys on it into signals. A press records the grabbed handle, the pointer's position and the
 * rectangle, and moves emit a new rectangle worked out from those. The drag itself moves nothing:
 * the frame follows when frame() is called with the new rectangle. Painting and hit testing share
 * handleSquare(), so the two agree.
 */
#include "tessaview/forms/designer/selection_frame.hpp"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <algorithm>
#include <array>

namespace tessaview {
namespace {

constexpr int kHandleSize = SelectionFrame::kBand;

// kEdges is indexed by the Handle value, so its rows must keep the enum's order.
struct HandleEdges {
  bool left, top, right, bottom;
};

// Which of the control's edges each handle drags.
constexpr std::array<HandleEdges, 8> kEdges{{
    {true, true, false, false},   // TopLeft
    {false, true, false, false},  // Top
    {false, true, true, false},   // TopRight
    {false, false, true, false},  // Right
    {false, false, true, true},   // BottomRight
    {false, false, false, true},  // Bottom
    {true, false, false, true},   // BottomLeft
    {true, false, false, false},  // Left
}};

Qt::CursorShape cursorFor(SelectionFrame::Handle handle) {
  switch (handle) {
    case SelectionFrame::TopLeft:
    case SelectionFrame::BottomRight:
      return Qt::SizeFDiagCursor;
    case SelectionFrame::TopRight:
    case SelectionFrame::BottomLeft:
      return Qt::SizeBDiagCursor;
    case SelectionFrame::Top:
    case SelectionFrame::Bottom:
      return Qt::SizeVerCursor;
    case SelectionFrame::Left:
    case SelectionFrame::Right:
      return Qt::SizeHorCursor;
  }
  return Qt::ArrowCursor;
}

}  // namespace

SelectionFrame::SelectionFrame(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, Qt sends moves only while a button is down, and hovering would not change
  // the cursor.
  setMouseTracking(true);
  setToolTip(tr("Drag the handles to resize, the frame to move; arrow keys move by a grid step"));
  hide();
}

void SelectionFrame::frame(const QRect& controlRect) {
  controlRect_ = controlRect;
  // A control at (100, 50) of 80 x 20 gets a frame at (93, 43) of 94 x 34.
  const QRect outer = controlRect.adjusted(-kBand, -kBand, kBand, kBand);
  setGeometry(outer);
  // Only the band takes the mouse; the control inside keeps its own input.
  const QRect inner = QRect(QPoint(kBand, kBand), controlRect.size());
  // rect() must already have the new size, so this follows setGeometry().
  setMask(QRegion(rect()).subtracted(QRegion(inner)));
  raise();
  show();
  update();
}

QPoint SelectionFrame::handleCentre(Handle handle) const { return handleSquare(handle).center(); }

// The origins stand in the enum's order, since the handle indexes them. A frame 94 wide has its
// squares at x = 0, 43 and 87.
QRect SelectionFrame::handleSquare(Handle handle) const {
  const int left = 0;
  const int right = width() - kHandleSize;
  const int middleX = (width() - kHandleSize) / 2;
  const int top = 0;
  const int bottom = height() - kHandleSize;
  const int middleY = (height() - kHandleSize) / 2;
  const std::array<QPoint, 8> corners{{{left, top},
                                       {middleX, top},
                                       {right, top},
                                       {right, middleY},
                                       {right, bottom},
                                       {middleX, bottom},
                                       {left, bottom},
                                       {left, middleY}}};
  return QRect(corners[handle], QSize(kHandleSize, kHandleSize));
}

// Where squares overlap, on a control less than 7 pixels wide or high, the earlier handle in the
// enum wins. No handle means the band.
std::optional<SelectionFrame::Handle> SelectionFrame::handleAt(QPoint position) const {
  for (int handle = TopLeft; handle <= Left; ++handle) {
    if (handleSquare(static_cast<Handle>(handle)).contains(position))
      return static_cast<Handle>(handle);
  }
  return std::nullopt;
}

// A moving edge stops at the opposite one: from x = 10 and width 30, the left handle dragged by 50
// gives left = min(60, 40) = 40 and width 0.
QRect SelectionFrame::dragged(const QRect& start, std::optional<Handle> handle, QPoint delta) {
  if (!handle) return start.translated(delta);
  const HandleEdges edges = kEdges[*handle];
  int left = start.left();
  int top = start.top();
  int right = start.left() + start.width();  // one past the last pixel
  int bottom = start.top() + start.height();
  if (edges.left) left = std::min(left + delta.x(), right);
  if (edges.right) right = std::max(right + delta.x(), left);
  if (edges.top) top = std::min(top + delta.y(), bottom);
  if (edges.bottom) bottom = std::max(bottom + delta.y(), top);
  return QRect(left, top, right - left, bottom - top);
}

void SelectionFrame::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QColor ink = palette().color(QPalette::Highlight);
  QPen band(ink, 1, Qt::DashLine);
  painter.setPen(band);
  // drawRect() with a one-pixel pen covers one pixel more than the rectangle's size, hence the
  // extra -1 that centres the line in the band.
  painter.drawRect(rect().adjusted(kBand / 2, kBand / 2, -kBand / 2 - 1, -kBand / 2 - 1));
  painter.setPen(QPen(palette().color(QPalette::Base)));
  for (int handle = TopLeft; handle <= Left; ++handle) {
    const QRect square = handleSquare(static_cast<Handle>(handle)).adjusted(0, 0, -1, -1);
    painter.fillRect(square, hasFocus() ? ink : ink.lighter(130));
    painter.drawRect(square);
  }
}

void SelectionFrame::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  setFocus(Qt::MouseFocusReason);
  dragging_ = true;
  dragHandle_ = handleAt(event->position().toPoint());
  // Global, because the frame may move under the pointer during the drag, which would shift local
  // positions.
  dragStartGlobal_ = event->globalPosition().toPoint();
  // Deltas count from this rectangle, so an edge stopped at zero size comes back as the pointer
  // returns.
  dragStartRect_ = controlRect_;
}

void SelectionFrame::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_) {
    updateCursor(event->position().toPoint());
    return;
  }
  const QPoint delta = event->globalPosition().toPoint() - dragStartGlobal_;
  const QRect next = dragged(dragStartRect_, dragHandle_, delta);
  if (next != controlRect_) emit dragMoved(next);
}

// A click without movement also emits dragFinished().
void SelectionFrame::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_) return;
  dragging_ = false;
  emit dragFinished();
}

void SelectionFrame::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Left:
      emit stepRequested(-1, 0);
      return;
    case Qt::Key_Right:
      emit stepRequested(1, 0);
      return;
    case Qt::Key_Up:
      emit stepRequested(0, -1);
      return;
    case Qt::Key_Down:
      emit stepRequested(0, 1);
      return;
    default:
      // The base class ignores the event, so other keys can go on to the parent.
      QWidget::keyPressEvent(event);
  }
}

void SelectionFrame::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();  // the handles show whether the arrow keys move the control
}

void SelectionFrame::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

// Not called during a drag, so the grabbed handle's cursor stays when the pointer leaves its
// square.
void SelectionFrame::updateCursor(QPoint position) {
  const std::optional<Handle> handle = handleAt(position);
  setCursor(handle ? cursorFor(*handle) : Qt::SizeAllCursor);
}

}  // namespace tessaview
