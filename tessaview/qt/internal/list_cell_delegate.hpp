#pragma once

// Internal to the Qt widgets: how the list view widget draws a cell.

#include "tessaview/qt/internal/keyboard_focus.hpp"

class QAbstractItemView;
class QTextLayout;

namespace tessaview {

// Draws a cell of the list view widget:
//   - its text with every character visible (visibleText), the escapes and control pictures
//     in a face where they read as meant (escapeFont), at the text's size and on its baseline;
//   - a number that is wider than its cell as "###", never cut to digits that read as another
//     number; other texts are cut from the right as the view's elide mode says;
//   - as RowFocusDelegate does: in the inactive colours while the view does not have the
//     keyboard, so that a selection shows which control has it.
// It also tells the view whether a cell's text is cut, and the full text for its tooltip.
class ListCellDelegate : public RowFocusDelegate {
  Q_OBJECT

 public:
  static constexpr const char16_t* kNumberTooWide = u"###";

  explicit ListCellDelegate(QAbstractItemView& view);

  // The whole text of the cell, as it is drawn where it has room.
  QString fullText(const QModelIndex& index) const;
  // Whether the cell, laid out by option (the view's option for the cell, with its rectangle),
  // has too little room for its full text.
  bool isCut(const QStyleOptionViewItem& option, const QModelIndex& index) const;
  // The text the cell is drawn from in the cell that option lays out ("###" for a number too
  // wide), before it is cut to its room.
  QString shownText(const QStyleOptionViewItem& option, const QModelIndex& index) const;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  bool fits(const QStyleOptionViewItem& option, const QString& text) const;
  int textRoom(const QStyleOptionViewItem& option, QRect* area = nullptr) const;
  // A cell's text laid out in its fonts, cut to room with an ellipsis where it is wider.
  void layOut(QTextLayout& layout, const QStyleOptionViewItem& cell, int room) const;
};

// True when text is a whole number: digits, with a "-" before them or not.
bool isNumberText(const QString& text);

}  // namespace tessaview
