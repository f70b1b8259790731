#include "tessaview/qt/internal/list_cell_delegate.hpp"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetricsF>
#include <QStyle>
#include <cmath>

#include "tessaview/qt/internal/visible_text.hpp"

namespace tessaview {
namespace {

std::u16string_view viewOf(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

}  // namespace

bool isNumberText(const QString& text) {
  qsizetype first = text.startsWith(u'-') ? 1 : 0;
  if (first >= text.size()) return false;
  for (qsizetype i = first; i < text.size(); ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
  }
  return true;
}

ListCellDelegate::ListCellDelegate(QAbstractItemView& view) : RowFocusDelegate(view) {}

QString ListCellDelegate::fullText(const QModelIndex& index) const {
  return visibleText(viewOf(index.data(Qt::DisplayRole).toString()));
}

bool ListCellDelegate::fits(const QStyleOptionViewItem& option, const QString& text) const {
  const QWidget* widget = option.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  // The style draws the text inside its text rectangle less a focus margin on either side.
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  const int room =
      style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget).width() - 2 * margin;
  // Rounded up, so that a text the style would cut by a fraction of a pixel counts as cut.
  return std::ceil(QFontMetricsF(option.font).horizontalAdvance(text)) <= room;
}

bool ListCellDelegate::isCut(const QStyleOptionViewItem& option, const QModelIndex& index) const {
  QStyleOptionViewItem cell = option;
  QStyledItemDelegate::initStyleOption(&cell, index);
  cell.text = fullText(index);
  // Blanks (the flags of a file that has none) show nothing to read, cut or not.
  if (cell.text.trimmed().isEmpty()) return false;
  return !fits(cell, cell.text);
}

void ListCellDelegate::initStyleOption(QStyleOptionViewItem* option,
                                       const QModelIndex& index) const {
  RowFocusDelegate::initStyleOption(option, index);
  // From the model, not the delegate's display text, which turns a newline into a line break.
  option->text = fullText(index);
  if (isNumberText(option->text) && !fits(*option, option->text))
    option->text = QString::fromUtf16(kNumberTooWide);
  option->text = inItsOwnOrder(option->text, option->direction);
}

}  // namespace tessaview
