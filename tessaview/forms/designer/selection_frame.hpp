#pragma once

#include <QPoint>
#include <QRect>
#include <QWidget>
#include <optional>

#include "tessaview/tessaview_forms_export.hpp"

namespace tessaview {

// The frame around the selected control on the design surface: eight grab handles that resize
// it and a band between them that moves it. It lies over the control's edges only (the control
// inside stays reachable by the mouse), so the control's own input and events go on as usual.
// With the keyboard focus, the arrow keys move the control by one grid step.
class TESSAVIEW_FORMS_EXPORT SelectionFrame : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kBand = 7;  // pixels outside the control's rectangle

  // The handles in clockwise order from the top left corner.
  enum Handle { TopLeft, Top, TopRight, Right, BottomRight, Bottom, BottomLeft, Left };

  explicit SelectionFrame(QWidget* parent);

  // Frames the rectangle (in the parent's coordinates) of the selected control.
  void frame(const QRect& controlRect);
  QRect controlRect() const { return controlRect_; }
  // Where a handle sits, in the frame's own coordinates (the centre of its square).
  QPoint handleCentre(Handle handle) const;
  // The rectangle a drag of the handle (or of the band, for none) by delta pixels gives the
  // control, from the rectangle it had when the drag began; width and height stay at least 0.
  static QRect dragged(const QRect& start, std::optional<Handle> handle, QPoint delta);

 signals:
  // During a drag, on every move: the control's new rectangle in the parent's coordinates.
  void dragMoved(const QRect& controlRect);
  void dragFinished();
  // An arrow key: the grid steps to move by, -1, 0 or 1 in each direction.
  void stepRequested(int dx, int dy);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  QRect handleSquare(Handle handle) const;
  std::optional<Handle> handleAt(QPoint position) const;
  void updateCursor(QPoint position);

  QRect controlRect_;
  bool dragging_ = false;
  std::optional<Handle> dragHandle_;
  QPoint dragStartGlobal_;
  QRect dragStartRect_;
};

}  // namespace tessaview
