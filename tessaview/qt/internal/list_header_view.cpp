#include "tessaview/qt/internal/list_header_view.hpp"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QToolTip>
#include <algorithm>

namespace tessaview {

ListHeaderView::ListHeaderView(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {}

int ListHeaderView::indicatorStrip() const {
  // Room for a small triangle and a pixel on either side of it, growing with the font.
  return std::max(6, fontMetrics().height() / 3);
}

QSize ListHeaderView::sizeHint() const {
  QSize size = QHeaderView::sizeHint();
  // Never lower than a line of the font with the style's margins, however the style measures a
  // section, so that a caption in a large or bold font is never cut at its top or bottom.
  const int line =
      fontMetrics().height() + 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
  size.setHeight(std::max(size.height(), line) + indicatorStrip());
  return size;
}

QRect ListHeaderView::captionRect(const QStyleOptionHeader& option, int logicalIndex) const {
  QStyleOptionHeader section = option;
  section.rect =
      QRect(sectionViewportPosition(logicalIndex), 0, sectionSize(logicalIndex), height());
  return style()->subElementRect(QStyle::SE_HeaderLabel, &section, this);
}

QRect ListHeaderView::sortIndicatorRect(int logicalIndex) const {
  const int strip = indicatorStrip();
  const int height = strip - 2;
  const int width = 2 * height - 1;
  const int left = sectionViewportPosition(logicalIndex) + (sectionSize(logicalIndex) - width) / 2;
  return {left, 1, width, height};
}

void ListHeaderView::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const {
  QHeaderView::initStyleOptionForIndex(option, logicalIndex);
  // The indicator is drawn above the caption, so the style leaves the caption all the room.
  option->sortIndicator = QStyleOptionHeader::None;
  // A caption wider than its section ends in an ellipsis, whatever its alignment, rather than
  // being cut through a character.
  option->text = option->fontMetrics.elidedText(option->text, Qt::ElideRight,
                                                captionRect(*option, logicalIndex).width());
}

bool ListHeaderView::isCaptionCut(int logicalIndex) const {
  QStyleOptionHeader option;
  initStyleOption(&option);
  const QString caption =
      model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
  return QFontMetrics(font()).horizontalAdvance(caption) >
         captionRect(option, logicalIndex).width();
}

bool ListHeaderView::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QHeaderView::viewportEvent(event);
  auto& help = *static_cast<QHelpEvent*>(event);
  const int section = logicalIndexAt(help.pos());
  if (section >= 0 && isCaptionCut(section)) {
    const QRect area(sectionViewportPosition(section), 0, sectionSize(section), height());
    QToolTip::showText(help.globalPos(),
                       model()->headerData(section, orientation(), Qt::DisplayRole).toString(),
                       viewport(), area);
    return true;
  }
  // A caption that fits has no tooltip, and one shown for another caption goes at once.
  QToolTip::showText(help.globalPos(), QString());
  event->ignore();
  return true;
}

void ListHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const {
  // The header is taller by the indicator's strip, so the centred caption stays clear of it.
  // The base leaves the painter clipped to nothing, so it paints on a state of its own.
  painter->save();
  QHeaderView::paintSection(painter, rect, logicalIndex);
  painter->restore();
  if (!isSortIndicatorShown() || sortIndicatorSection() != logicalIndex) return;
  const QRect arrow = sortIndicatorRect(logicalIndex).translated(0, rect.top());
  const bool ascending = sortIndicatorOrder() == Qt::AscendingOrder;
  painter->save();
  painter->setClipRect(rect);
  // Row by row, so that the triangle is crisp at any size: one pixel at its apex, the whole
  // width at its base.
  const QColor colour = palette().color(QPalette::WindowText);
  for (int row = 0; row < arrow.height(); ++row) {
    const int fromApex = ascending ? row : arrow.height() - 1 - row;
    painter->fillRect(arrow.center().x() - fromApex, arrow.top() + row, 2 * fromApex + 1, 1,
                      colour);
  }
  painter->restore();
}

}  // namespace tessaview
