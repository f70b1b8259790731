/*
 * Shows in an item view whether it has the keyboard, by muting the selection when it does not and
 * by drawing a row rectangle and a viewport frame when it does. The state is read from the view's
 * hasFocus() at each call, so nothing here has to be told of a focus change, but the view must be
 * repainted after one. Cells go through RowFocusDelegate, which takes the focus mark off each cell
 * so that drawRowFocus can outline the row as a whole.
 */
#include "tessaview/qt/internal/keyboard_focus.hpp"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <algorithm>
#include <cmath>
#include <utility>

#include "tessaview/qt/internal/visible_text.hpp"

namespace tessaview {
namespace {

// The midpoint of each channel; the result is opaque, whatever the alpha of the two colours.
QColor blended(const QColor& a, const QColor& b) {
  return QColor::fromRgbF((a.redF() + b.redF()) / 2, (a.greenF() + b.greenF()) / 2,
                          (a.blueF() + b.blueF()) / 2);
}

void drawFocusRect(const QAbstractItemView& view, QPainter& painter, const QRect& rect,
                   const QColor& background, QStyle::State extra) {
  QStyleOptionFocusRect focus;
  // initFrom sets the option's rectangle and state from the whole view, so the row's own values
  // must be put in after it.
  focus.initFrom(&view);
  focus.rect = rect;
  // The style draws a focus rectangle only after a keyboard focus change unless told so; a list
  // that has the keyboard shows it whichever way it got it.
  focus.state |= QStyle::State_HasFocus | QStyle::State_KeyboardFocusChange | extra;
  focus.backgroundColor = background;
  view.style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, &view);
}

}  // namespace

QPalette withInactiveSelection(const QPalette& palette) {
  QPalette result = palette;
  // A palette that already tells the two groups apart is returned as it came. Otherwise a
  // highlight of (0, 0, 200) on a white base becomes about (128, 128, 228), and the text colour
  // changes with it because the highlighted text was chosen for the full colour.
  if (palette.color(QPalette::Inactive, QPalette::Highlight) ==
      palette.color(QPalette::Active, QPalette::Highlight)) {
    result.setColor(QPalette::Inactive, QPalette::Highlight,
                    blended(palette.color(QPalette::Active, QPalette::Highlight),
                            palette.color(QPalette::Active, QPalette::Base)));
    result.setColor(QPalette::Inactive, QPalette::HighlightedText,
                    palette.color(QPalette::Active, QPalette::Text));
  }
  return result;
}

void showKeyboardFocus(const QAbstractItemView& view, QStyleOptionViewItem& option) {
  if (view.hasFocus()) return;
  // Both the state flag and the colour group are changed, since a style may pick its colours by
  // either. A disabled group is kept, so disabled cells still look disabled.
  option.state &= ~QStyle::State_Active;
  if (option.palette.currentColorGroup() == QPalette::Active)
    option.palette.setCurrentColorGroup(QPalette::Inactive);
}

void drawSelectionBesideCells(const QAbstractItemView& view, QPainter& painter,
                              const QStyleOptionViewItem& row, const QModelIndex& index,
                              int cellsLeft, int cellsRight) {
  QStyleOptionViewItem rest = row;
  rest.state |= QStyle::State_Selected;
  // Text, icon and features are removed so that the strips carry just the selection background.
  rest.features = QStyleOptionViewItem::None;
  rest.text.clear();
  rest.icon = QIcon();
  rest.index = index;
  const int width = view.viewport()->width();
  // Cells from 10 to 250 in a viewport 400 wide leave the strips 0 to 10 and 250 to 400. Cells
  // scrolled past an edge make from reach or pass to, and that side is skipped.
  for (const auto& [from, to] : {std::pair{0, cellsLeft}, std::pair{cellsRight, width}}) {
    if (from >= to) continue;
    rest.rect = QRect(from, row.rect.top(), to - from, row.rect.height());
    view.style()->drawPrimitive(QStyle::PE_PanelItemViewItem, &rest, &painter, &view);
  }
}

void drawRowFocus(const QAbstractItemView& view, QPainter& painter, const QRect& row,
                  bool selected) {
  if (!view.hasFocus()) return;
  const QPalette& palette = view.palette();
  // The colour passed is the one behind the row, against which a style can choose a rectangle that
  // stands out.
  drawFocusRect(view, painter, row,
                palette.color(QPalette::Active, selected ? QPalette::Highlight : QPalette::Base),
                QStyle::State_Item | (selected ? QStyle::State_Selected : QStyle::State_None));
}

void drawFocusFrame(const QAbstractItemView& view, QPainter& painter) {
  if (!view.hasFocus()) return;
  // An outline of its own: a style's focus rectangle may tint what it surrounds, and here that
  // would be every row.
  const int width = focusFrameWidth(view);
  const QRect edge = view.viewport()->rect();
  const QColor colour = view.palette().color(QPalette::Active, QPalette::Highlight);
  painter.fillRect(edge.left(), edge.top(), edge.width(), width, colour);
  // QRect's bottom() and right() are the last pixel inside, hence the + 1: at height 100 and width
  // 2 the band starts at 98 and fills 98 and 99.
  painter.fillRect(edge.left(), edge.bottom() - width + 1, edge.width(), width, colour);
  painter.fillRect(edge.left(), edge.top(), width, edge.height(), colour);
  painter.fillRect(edge.right() - width + 1, edge.top(), width, edge.height(), colour);
}

// The view is also the QObject parent, so the delegate is deleted along with the view it refers
// to.
RowFocusDelegate::RowFocusDelegate(QAbstractItemView& view)
    : QStyledItemDelegate(&view), view_(view) {}

void RowFocusDelegate::initStyleOption(QStyleOptionViewItem* option,
                                       const QModelIndex& index) const {
  // The base call must come first, as it fills in the text that is reordered below. A subclass
  // that replaces the text afterwards has to reorder it again.
  QStyledItemDelegate::initStyleOption(option, index);
  showKeyboardFocus(view_, *option);
  option->state &= ~QStyle::State_HasFocus;
  option->text = inItsOwnOrder(option->text, option->direction);
}

int focusFrameWidth(const QAbstractItemView& view) {
  // One pixel at 96 dots per inch, two at 144 (1.5 rounds up), and at least one on coarser
  // screens.
  return std::max(1, static_cast<int>(std::lround(view.logicalDpiX() / 96.0)));
}

}  // namespace tessaview
