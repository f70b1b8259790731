#include "tessaview/qt/internal/list_cell_delegate.hpp"

#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyle>
#include <QTextLayout>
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

int ListCellDelegate::textRoom(const QStyleOptionViewItem& option, QRect* area) const {
  const QWidget* widget = option.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  // The style draws the text inside its text rectangle less a focus margin on either side.
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  const QRect text = style->subElementRect(QStyle::SE_ItemViewItemText, &option, widget);
  if (area != nullptr) *area = text.adjusted(margin, 0, -margin, 0);
  return text.width() - 2 * margin;
}

bool ListCellDelegate::fits(const QStyleOptionViewItem& option, const QString& text) const {
  // Rounded up, so that a text the style would cut by a fraction of a pixel counts as cut.
  return std::ceil(QFontMetricsF(option.font).horizontalAdvance(text)) <= textRoom(option);
}

namespace {

// The escapes of a cell's shown text: those of its full text, moved past a mark put before it.
std::vector<EscapeRange> escapesOf(const QModelIndex& index, const QString& shown) {
  std::vector<EscapeRange> escapes;
  const QString full = visibleText(viewOf(index.data(Qt::DisplayRole).toString()), escapes);
  const qsizetype offset = shown.size() - full.size();
  if (offset < 0 || !shown.endsWith(full)) return {};  // "###": no escapes
  for (EscapeRange& escape : escapes) escape.start += offset;
  return escapes;
}

void setUp(QTextLayout& layout, const QString& text, const QStyleOptionViewItem& cell,
           const std::vector<EscapeRange>& escapes) {
  layout.clearLayout();
  layout.setText(text);
  layout.setFont(cell.font);
  QTextOption options;
  options.setTextDirection(cell.direction);
  options.setWrapMode(QTextOption::NoWrap);
  layout.setTextOption(options);
  QList<QTextLayout::FormatRange> formats;
  QTextCharFormat escape;
  escape.setFont(escapeFont(cell.font), QTextCharFormat::FontPropertiesAll);
  for (const EscapeRange& range : escapes) {
    if (range.start >= text.size()) break;
    formats.append({static_cast<int>(range.start),
                    static_cast<int>(std::min(range.length, text.size() - range.start)), escape});
  }
  layout.setFormats(formats);
  layout.beginLayout();
  layout.createLine().setNumColumns(static_cast<int>(text.size()) + 1);
  layout.endLayout();
}

}  // namespace

void ListCellDelegate::layOut(QTextLayout& layout, const QStyleOptionViewItem& cell,
                              int room) const {
  const std::vector<EscapeRange> escapes = escapesOf(cell.index, cell.text);
  setUp(layout, cell.text, cell, escapes);
  if (std::ceil(layout.lineAt(0).naturalTextWidth()) <= room) return;
  // The longest start of the text that fits with an ellipsis after it, found by halving: a few
  // layouts, whatever the length of the name.
  const QString ellipsis(QChar(0x2026));
  qsizetype fitting = 0;
  qsizetype tooLong = cell.text.size();
  while (tooLong - fitting > 1) {
    const qsizetype middle = (fitting + tooLong) / 2;
    setUp(layout, cell.text.left(middle) + ellipsis, cell, escapes);
    (std::ceil(layout.lineAt(0).naturalTextWidth()) <= room ? fitting : tooLong) = middle;
  }
  // Never between the halves of a surrogate pair.
  if (fitting > 0 && cell.text.at(fitting - 1).isHighSurrogate()) --fitting;
  setUp(layout, cell.text.left(fitting) + ellipsis, cell, escapes);
}

QString ListCellDelegate::shownText(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  QStyleOptionViewItem cell = option;
  initStyleOption(&cell, index);
  return cell.text;
}

void ListCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  QStyleOptionViewItem cell = option;
  initStyleOption(&cell, index);
  const QWidget* widget = cell.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  if (escapesOf(index, cell.text).empty()) {
    style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
    return;
  }
  // The style draws the cell without its text, and the text is drawn here in its two fonts, on
  // the baseline the cell's font has where the style centres a line of it: a row with escapes
  // reads on the same line as the others.
  QRect area;
  const int room = textRoom(cell, &area);
  QTextLayout layout;
  layOut(layout, cell, room);
  QStyleOptionViewItem empty = cell;
  empty.text.clear();
  style->drawControl(QStyle::CE_ItemViewItem, &empty, painter, widget);

  // As the style places a line of the font: its height rounded, centred in whole pixels.
  const QFontMetricsF metrics(cell.font);
  const int lineHeight = qRound(metrics.height());
  const qreal baseline = area.top() + (area.height() - lineHeight) / 2 + metrics.ascent();
  const QTextLine line = layout.lineAt(0);
  const Qt::Alignment alignment = QStyle::visualAlignment(cell.direction, cell.displayAlignment);
  const qreal width = line.naturalTextWidth();
  qreal left = area.left();
  if (alignment & Qt::AlignRight) {
    left = area.right() + 1 - width;
  } else if (alignment & Qt::AlignHCenter) {
    left = area.left() + (area.width() - width) / 2;
  }
  const QPalette::ColorGroup group = !(cell.state & QStyle::State_Enabled) ? QPalette::Disabled
                                     : (cell.state & QStyle::State_Active) ? QPalette::Active
                                                                           : QPalette::Inactive;
  const bool selected = (cell.state & QStyle::State_Selected) != 0;
  painter->save();
  painter->setClipRect(cell.rect, Qt::IntersectClip);
  painter->setPen(cell.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text));
  layout.draw(painter, QPointF(left - line.x(), baseline - line.ascent() - line.y()));
  painter->restore();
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
