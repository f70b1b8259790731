#pragma once

// Internal to the Qt widgets: how a list shows that it has the keyboard, shared by the list view
// widget and the directory list box so that a user sees which of them has it.

#include <QPalette>
#include <QStyleOptionViewItem>
#include <QStyledItemDelegate>

class QAbstractItemView;
class QPainter;
class QRect;

namespace tessaview {

// palette with selection colours of its own for the inactive group: where the inactive
// highlight is the active one (as in many palettes), it becomes the highlight half blended into
// the base, with the text colour on it, so that a selection without the keyboard looks muted in
// light and dark palettes alike.
QPalette withInactiveSelection(const QPalette& palette);

// A cell's option as it is drawn: in the inactive colour group while view does not have the
// keyboard (its window active or not).
void showKeyboardFocus(const QAbstractItemView& view, QStyleOptionViewItem& option);

// The highlight of a selected row beyond its cells, which lie from cellsLeft to cellsRight in
// view's viewport: on to either edge the cells leave free, in row's colours.
void drawSelectionBesideCells(const QAbstractItemView& view, QPainter& painter,
                              const QStyleOptionViewItem& row, const QModelIndex& index,
                              int cellsLeft, int cellsRight);

// The focus rectangle of view's current row, drawn whatever input gave the view the keyboard.
void drawRowFocus(const QAbstractItemView& view, QPainter& painter, const QRect& row,
                  bool selected);

// The focus frame of a view that has the keyboard: an outline in the highlight colour along the
// edge of its viewport, focusFrameWidth pixels wide; drawn by a paint of the viewport.
void drawFocusFrame(const QAbstractItemView& view, QPainter& painter);
int focusFrameWidth(const QAbstractItemView& view);

// Draws a view's cells in the inactive colours while the view does not have the keyboard, and
// without a focus rectangle of their own: the view draws one over its whole current row.
class RowFocusDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit RowFocusDelegate(QAbstractItemView& view);

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  QAbstractItemView& view_;
};

}  // namespace tessaview
