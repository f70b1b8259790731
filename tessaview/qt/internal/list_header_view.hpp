#pragma once

// Internal to the Qt widgets: the column headers of the list view widget.

#include <QHeaderView>

namespace tessaview {

// Column headers whose sort indicator never takes room from a caption: the caption is laid out
// over the whole section, and the indicator is drawn in a strip above it, pointing up for an
// ascending sort and down for a descending one. The sort state is Qt's own
// (sortIndicatorSection, sortIndicatorOrder, isSortIndicatorShown). The header is at least a
// line of its font high; a caption cut off by its section's width ends in an ellipsis and gives
// the whole caption as a tooltip; one that fits gives none.
// Exported from a shared library only so that the tests reach it.
class ListHeaderView : public QHeaderView {
  Q_OBJECT

 public:
  explicit ListHeaderView(QWidget* parent = nullptr);

  QSize sizeHint() const override;
  // Where the indicator of a section is drawn, in the header's coordinates.
  QRect sortIndicatorRect(int logicalIndex) const;
  // Whether the section's caption is cut off by the section's width.
  bool isCaptionCut(int logicalIndex) const;

 protected:
  void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;
  void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
  bool viewportEvent(QEvent* event) override;

 private:
  int indicatorStrip() const;
  // Where the style lays out the caption of a section.
  QRect captionRect(const QStyleOptionHeader& option, int logicalIndex) const;
};

}  // namespace tessaview
