// What a user sees and does in the list view widget beyond its rows: tooltips of cut-off cells,
// numbers too wide for their cells, visible control characters, the sort indicator, keyboard
// focus, F5 and Ctrl+C. The real control on a real site, driven by QTest input:
//
//   folder/
//     a.txt                 1 byte
//     big.txt               5368709120 bytes (sparse)
//     line<LF>break.txt     a newline in its name
//     <0xFF>.txt            a name that is not UTF-8
//     the-name-of-this-file-is-far-too-long-for-its-column.txt
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QProxyStyle>
#include <QStyleOptionViewItem>
#include <QTest>
#include <QTextLayout>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tessaview/base/text.hpp"
#include "tessaview/control/tessaview.hpp"
#include "tessaview/qt/control_site.hpp"
#include "tessaview/qt/internal/list_cell_delegate.hpp"
#include "tessaview/qt/internal/list_header_view.hpp"
#include "tessaview/qt/internal/visible_text.hpp"
#include "tessaview/qt/list_view_item_model.hpp"
#include "tessaview/qt/list_view_widget.hpp"
#include "tessaview/qt/qt_font.hpp"
#include "tessaview/qt/run_time_error_report.hpp"
#include "tests/support/temp_folder.hpp"

namespace tessaview {
namespace {

constexpr const char* kLongName = "the-name-of-this-file-is-far-too-long-for-its-column.txt";

// A style that keeps what it is asked to draw for one widget: each item cell's option, and each
// focus rectangle.
class RecordingStyle : public QProxyStyle {
 public:
  struct Cell {
    int row;
    int column;
    QString text;
    QStyle::State state;
    QPalette::ColorGroup colours;
  };

  RecordingStyle() : QProxyStyle(QStringLiteral("Fusion")) {}

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override {
    if (element == CE_Header) {
      headerIndicators.push_back(
          qstyleoption_cast<const QStyleOptionHeader*>(option)->sortIndicator);
      headerTexts.push_back(qstyleoption_cast<const QStyleOptionHeader*>(option)->text);
    }
    if (element == CE_ItemViewItem) {
      const auto* item = qstyleoption_cast<const QStyleOptionViewItem*>(option);
      cells.push_back({item->index.row(), item->index.column(), item->text, item->state,
                       item->palette.currentColorGroup()});
    }
    QProxyStyle::drawControl(element, option, painter, widget);
  }

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
    if (element == PE_FrameFocusRect) focusRects.push_back({option->rect, option->state});
    QProxyStyle::drawPrimitive(element, option, painter, widget);
  }

  const Cell* cellAt(int row, int column) const {
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
      if (it->row == row && it->column == column) return &*it;
    }
    return nullptr;
  }

  void clear() {
    headerIndicators.clear();
    headerTexts.clear();
    cells.clear();
    focusRects.clear();
  }

  mutable std::vector<QStyleOptionHeader::SortIndicator> headerIndicators;
  mutable std::vector<QString> headerTexts;
  mutable std::vector<Cell> cells;
  mutable std::vector<std::pair<QRect, QStyle::State>> focusRects;
};

class ListViewWidgetDisplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.addFile("a.txt", 1);
    folder_.addFile("big.txt", 5'368'709'120);
    folder_.addFile("line\nbreak.txt", 2);
    folder_.addFile("\xff.txt", 3);
    folder_.addFile(kLongName, 4);
    window_.resize(700, 320);
    site_ = new ControlSite(errors_, Font::create(u"Sans Serif", 9.0, 400, 0), &window_);
    site_->createTessaview(nullptr);
    site_->setGeometry(0, 0, 600, 300);
    other_ = new QLineEdit(&window_);
    other_->setGeometry(610, 0, 80, 24);
    widget().setStyle(&style_);
    widget().header()->setStyle(&style_);
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    control().setPath(decodeFileName(folder_.path()));
    // Names greatest first: the long name, line<LF>break.txt, big.txt, a.txt, <0xFF>.txt.
  }

  Tessaview& control() const { return site_->control(); }
  ListViewWidget& widget() const { return site_->listViewWidget(); }
  QWidget* rowsArea() const { return widget().viewport(); }

  int rowOf(const std::u16string& name) const {
    for (int row = 0; row < widget().itemModel().rowCount(); ++row) {
      if (widget().itemModel().itemAt(row).Text() == name) return row;
    }
    ADD_FAILURE() << "no row " << toDisplayUtf8(name);
    return -1;
  }

  QPoint centreOf(int row, int column) const {
    return widget().visualRect(widget().itemModel().index(row, column)).center();
  }

  // The tooltip shown after a help event over a cell, "" for none.
  QString toolTipAt(int row, int column) const {
    // A tooltip told to hide goes after a while; its label is hidden at once instead.
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->inherits("QTipLabel")) window->hide();
    }
    const QPoint at = centreOf(row, column);
    QHelpEvent help(QEvent::ToolTip, at, rowsArea()->mapToGlobal(at));
    QApplication::sendEvent(rowsArea(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  }

  // The text the style was given to draw for a cell, after one paint of the rows.
  QString drawnText(int row, int column) {
    style_.clear();
    rowsArea()->repaint();
    const RecordingStyle::Cell* cell = style_.cellAt(row, column);
    if (cell == nullptr) return QStringLiteral("(not drawn)");
    if (!cell->text.isEmpty()) return cell->text;
    // A text with escapes is drawn by the list's delegate in two fonts, the cell by the style.
    const QModelIndex index = widget().itemModel().index(row, column);
    QStyleOptionViewItem option;
    option.initFrom(rowsArea());
    option.widget = &widget();
    option.font = widget().font();
    option.fontMetrics = QFontMetrics(option.font);
    option.textElideMode = widget().textElideMode();
    option.rect = widget().visualRect(index);
    return static_cast<const ListCellDelegate*>(widget().itemDelegate())->shownText(option, index);
  }

  // The lowest row of ink, from the cell's top, in the last `width` pixels of a cell's ink; -1
  // for none.
  int lowestInkInTail(const QImage& image, const QRect& cell, int width) const {
    const QColor base = image.pixelColor(cell.right(), cell.center().y());
    const auto inked = [&](int x, int y) {
      const QColor colour = image.pixelColor(x, y);
      return std::abs(colour.lightness() - base.lightness()) > 96;
    };
    int right = -1;
    for (int x = cell.right(); x >= cell.left() && right < 0; --x) {
      for (int y = cell.top(); y <= cell.bottom(); ++y) {
        if (inked(x, y)) right = x;
      }
    }
    int lowest = -1;
    for (int x = std::max(cell.left(), right - width + 1); x <= right; ++x) {
      for (int y = cell.top(); y <= cell.bottom(); ++y) {
        if (inked(x, y)) lowest = std::max(lowest, y - cell.top());
      }
    }
    return lowest;
  }

  // The colour of the rows' area at its left edge, half way down, below the last row.
  QColor edgeColour() const {
    const QImage image = rowsArea()->grab().toImage();
    return image.pixelColor(0, image.height() - 2);
  }

  void focusOn(QWidget* target) {
    target->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(QTest::qWaitFor([target] { return target->hasFocus(); }));
  }

  test::TempFolder folder_;
  RunTimeErrorReport errors_;
  RecordingStyle style_;
  QWidget window_;
  ControlSite* site_ = nullptr;
  QLineEdit* other_ = nullptr;
};

TEST_F(ListViewWidgetDisplayTest, CutOffCellsGiveTheirFullTextAsATooltipAndOthersNone) {
  ASSERT_EQ(::chmod(folder_.pathOf("a.txt").c_str(), 0444), 0);  // read-only: a flag to show
  control().Refresh();
  widget().header()->resizeSection(3, 70);  // the date column, too narrow for a whole date
  // The flags' column, too narrow for any: below the header's least section width, which a
  // few flags fit.
  widget().header()->setMinimumSectionSize(1);
  widget().header()->resizeSection(4, 6);
  const int longRow = rowOf(fromUtf8(kLongName));
  const int bigRow = rowOf(u"big.txt");
  const int shortRow = rowOf(u"a.txt");
  struct Case {
    const char* name;
    int row;
    int column;
    QString expected;
  } cases[] = {
      {"a cut name", longRow, 0, QString::fromUtf8(kLongName)},
      {"a name that fits", shortRow, 0, QString()},
      {"a size too wide", bigRow, 2, QStringLiteral("5368709120")},
      {"a size that fits", shortRow, 2, QString()},
      {"a cut date", shortRow, 3,
       QString::fromStdU16String(control().ListItems()->Item(shortRow + 1).SubItems(3))},
      {"an extension that fits", shortRow, 1, QString()},
      {"cut flags", shortRow, 4,
       QString::fromStdU16String(control().ListItems()->Item(shortRow + 1).SubItems(4))},
      {"no flags", bigRow, 4, QString()},
  };
  ASSERT_TRUE(control().ListItems()->Item(shortRow + 1).SubItems(4).starts_with(u'r'));
  for (const Case& test : cases)
    EXPECT_EQ(toolTipAt(test.row, test.column), test.expected) << test.name;
}

TEST_F(ListViewWidgetDisplayTest, ACutOffCaptionGivesTheWholeCaptionAsATooltipAndOthersNone) {
  QHeaderView* header = widget().header();
  header->resizeSection(1, 30);   // the extension column at its design width: its caption is cut
  header->resizeSection(0, 200);  // the name column, wide enough for its caption
  const auto toolTipOver = [&](int section) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
      if (window->inherits("QTipLabel")) window->hide();
    }
    const QPoint at(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                    header->height() / 2);
    QHelpEvent help(QEvent::ToolTip, at, header->viewport()->mapToGlobal(at));
    QApplication::sendEvent(header->viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
  };
  const QString extension = QString::fromStdU16String(control().ColumnHeaders()->Item(2)->Text());
  EXPECT_EQ(toolTipOver(1), extension);
  EXPECT_EQ(toolTipOver(0), QString());
  header->resizeSection(1, 200);
  EXPECT_EQ(toolTipOver(1), QString());
}

TEST_F(ListViewWidgetDisplayTest, ANumberTooWideForItsCellShowsMarksAndItsDigitsOnceItFits) {
  const int bigRow = rowOf(u"big.txt");
  EXPECT_EQ(drawnText(bigRow, 2), QStringLiteral("###"));
  EXPECT_EQ(drawnText(rowOf(u"a.txt"), 2), QStringLiteral("1"));

  widget().header()->resizeSection(2, 200);
  EXPECT_EQ(drawnText(bigRow, 2), QStringLiteral("5368709120"));
  EXPECT_EQ(toolTipAt(bigRow, 2), QString());

  // A date is cut from the right by the style, never turned into marks.
  widget().header()->resizeSection(3, 60);
  const QString date =
      QString::fromStdU16String(control().ListItems()->Item(bigRow + 1).SubItems(3));
  EXPECT_EQ(drawnText(bigRow, 3), date);
}

TEST_F(ListViewWidgetDisplayTest, ControlCharactersAndBytesThatAreNotUtf8AreDrawnVisibly) {
  const int newlineRow = rowOf(u"line\nbreak.txt");
  const int byteRow = rowOf(decodeFileName("\xff.txt"));
  EXPECT_EQ(drawnText(newlineRow, 0), QStringLiteral(u"line\u240Abreak.txt"));
  EXPECT_EQ(drawnText(byteRow, 0), QStringLiteral(u"\\xFF.txt"));
  // The row itself keeps the exact name.
  EXPECT_EQ(encodeFileName(control().ListItems()->Item(byteRow + 1).Text()), "\xff.txt");

  widget().header()->resizeSection(0, 30);
  EXPECT_EQ(toolTipAt(newlineRow, 0), QStringLiteral(u"line\u240Abreak.txt"));
  EXPECT_EQ(toolTipAt(byteRow, 0), QStringLiteral(u"\\xFF.txt"));
}

// Characters drawn as nothing that would turn the name around, cut it or run its parts together
// (the bidirectional overrides, embeddings and isolates, the C1 controls, the line and paragraph
// separators, the spaces and hyphens of no width) are drawn as "\uHHHH", as escapes:
// "evil<U+202E>txt.exe" is not drawn as "evilexe.txt".
TEST_F(ListViewWidgetDisplayTest, CharactersThatReorderOrHideANameAreDrawnAsEscapes) {
  struct Case {
    std::u16string name;
    QString drawn;
  };
  const Case cases[] = {
      {u"evil\u202Etxt.exe", QStringLiteral(u"evil\\u202Etxt.exe")},
      {u"\u202Aa\u202Bb\u202Cc\u202Dd.txt",
       QStringLiteral(u"\\u202Aa\\u202Bb\\u202Cc\\u202Dd.txt")},
      {u"\u2066iso\u2067late\u2068d\u2069.txt",
       QStringLiteral(u"\\u2066iso\\u2067late\\u2068d\\u2069.txt")},
      {u"next\u0085line\u009b.txt", QStringLiteral(u"next\\u0085line\\u009B.txt")},
      // The separators would break the cell's line and cut the name; the spaces and hyphens of
      // no width would run its parts together.
      {u"line\u2028sep\u2029.txt", QStringLiteral(u"line\\u2028sep\\u2029.txt")},
      {u"zero\u200Bwidth\u00ADsoft\u2060joined\uFEFF.txt",
       QStringLiteral(u"zero\\u200Bwidth\\u00ADsoft\\u2060joined\\uFEFF.txt")},
      // What emoji are made with is kept: a family joined by U+200D, a heart with its
      // variation selector.
      {u"\U0001F468\u200D\U0001F469\u2764\uFE0F.txt",
       QStringLiteral(u"\U0001F468\u200D\U0001F469\u2764\uFE0F.txt")},
      // Right-to-left letters and the marks are the name's own: kept.
      {u"\u05E9\u05DC\u05D5\u05DD\u200F.txt",
       QStringLiteral(u"\u05E9\u05DC\u05D5\u05DD\u200F.txt")},
  };
  for (const Case& test : cases) folder_.addFile(encodeFileName(test.name));
  control().Refresh();
  widget().header()->resizeSection(0, 400);
  for (const Case& test : cases) {
    SCOPED_TRACE(toDisplayUtf8(test.name));
    const int row = rowOf(test.name);
    ASSERT_GE(row, 0);
    EXPECT_EQ(drawnText(row, 0), test.drawn);
    // The row keeps the exact name.
    EXPECT_EQ(control().ListItems()->Item(row + 1).Text(), test.name);
  }
  std::vector<EscapeRange> escapes;
  EXPECT_EQ(visibleText(u"evil\u202Etxt.exe", escapes), QStringLiteral(u"evil\\u202Etxt.exe"));
  ASSERT_EQ(escapes.size(), 1u);
  EXPECT_EQ(escapes[0].start, 4);
  EXPECT_EQ(escapes[0].length, 6);
}

// A Japanese face draws a backslash as a yen sign: the escapes and control pictures are drawn in
// a face where they read as meant, at the text's size, and the row's text keeps its baseline.
TEST_F(ListViewWidgetDisplayTest, EscapesAreDrawnInAFaceOfTheirOwnOnTheRowsBaseline) {
  registerFontSubstitutions();
  for (const double points : {9.0, 16.0}) {
    SCOPED_TRACE(points);
    control().setFont(Font::create(u"ＭＳ Ｐゴシック", points, 400, 128));
    widget().header()->resizeSection(0, 400);
    const QFont font = widget().font();
    const QFont escape = escapeFont(font);
    EXPECT_NE(QFontInfo(escape).family(), QFontInfo(font).family());
    EXPECT_EQ(QFontInfo(escape).pointSizeF(), QFontInfo(font).pointSizeF());

    const int byteRow = rowOf(decodeFileName("\xff.txt"));
    const int newlineRow = rowOf(u"line\nbreak.txt");
    const int plainRow = rowOf(u"a.txt");
    EXPECT_EQ(drawnText(byteRow, 0), QStringLiteral(u"\\xFF.txt"));
    EXPECT_EQ(drawnText(newlineRow, 0), QStringLiteral(u"line\u240Abreak.txt"));
    const QImage image = rowsArea()->grab().toImage();
    // Inside the focus rectangle that the current row may have.
    const auto cellOf = [&](int row) {
      return widget().visualRect(widget().itemModel().index(row, 0)).adjusted(2, 2, -2, -2);
    };
    // ".txt" ends each name: its ink ends on the same line of the row in all three.
    const int tail = QFontMetrics(font).horizontalAdvance(QStringLiteral("txt"));
    const int plain = lowestInkInTail(image, cellOf(plainRow), tail);
    ASSERT_GT(plain, 0);
    EXPECT_EQ(lowestInkInTail(image, cellOf(byteRow), tail), plain);
    EXPECT_EQ(lowestInkInTail(image, cellOf(newlineRow), tail), plain);
  }
}

// Where a text's characters go when it is laid out in direction: the x of the cursor before
// each of the characters at positions first and second.
std::pair<qreal, qreal> placesOf(const QString& text, Qt::LayoutDirection direction, int first,
                                 int second) {
  QTextLayout layout(text);
  QTextOption option;
  option.setTextDirection(direction);
  layout.setTextOption(option);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  line.setLineWidth(1000);
  layout.endLayout();
  return {line.cursorToX(first), line.cursorToX(second)};
}

TEST_F(ListViewWidgetDisplayTest, InALayoutRightToLeftANameReadsInItsOwnOrder) {
  widget().setLayoutDirection(Qt::RightToLeft);
  const int byteRow = rowOf(decodeFileName("\xff.txt"));
  const QString drawn = drawnText(byteRow, 0);
  ASSERT_TRUE(drawn.endsWith(QStringLiteral(u"\\xFF.txt"))) << drawn.toStdString();
  // Laid out right to left as the style lays it out: the escape's backslash comes before (left
  // of) the dot, as in "\xFF.txt", not at the far end as in "xFF.txt\".
  const int backslash = static_cast<int>(drawn.indexOf(u'\\'));
  const int dot = static_cast<int>(drawn.indexOf(u'.'));
  const auto [backslashX, dotX] = placesOf(drawn, Qt::RightToLeft, backslash, dot);
  EXPECT_LT(backslashX, dotX);

  // The tooltip of the cut name reads the same way.
  widget().header()->resizeSection(0, 20);
  const QString tip = toolTipAt(byteRow, 0);
  ASSERT_TRUE(tip.endsWith(QStringLiteral(u"\\xFF.txt"))) << tip.toStdString();
  const auto [tipBackslashX, tipDotX] =
      placesOf(tip, Qt::RightToLeft, static_cast<int>(tip.indexOf(u'\\')),
               static_cast<int>(tip.indexOf(u'.')));
  EXPECT_LT(tipBackslashX, tipDotX);
}

// Counts the painted (dark) pixels of one row of an image region.
int darkPixels(const QImage& image, const QRect& area, int y) {
  int count = 0;
  for (int x = area.left(); x <= area.right(); ++x) {
    if (qGray(image.pixel(x, y)) < 100) ++count;
  }
  return count;
}

TEST_F(ListViewWidgetDisplayTest, TheSortIndicatorSitsAboveTheCaptionAndPointsUpForAscending) {
  QHeaderView* header = widget().header();
  header->resizeSection(1, 30);  // the extension column at its design width
  const QPoint centre(header->sectionViewportPosition(1) + 15, header->height() / 2 + 4);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
  ASSERT_TRUE(header->isSortIndicatorShown());
  ASSERT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);

  const auto arrowShape = [&] {
    const QImage image = header->grab().toImage();
    const QRect arrow = dynamic_cast<ListHeaderView&>(*header).sortIndicatorRect(1);
    const double ratio = image.devicePixelRatio();
    const QRect inImage(arrow.topLeft() * ratio, arrow.size() * ratio);
    return std::pair{darkPixels(image, inImage, inImage.top()),
                     darkPixels(image, inImage, inImage.bottom())};
  };
  // Ascending: the apex at the top, the base at the bottom.
  auto [top, bottom] = arrowShape();
  EXPECT_LT(top, bottom);
  EXPECT_GT(bottom, 2);

  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
  ASSERT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  std::tie(top, bottom) = arrowShape();
  EXPECT_GT(top, bottom);

  // The caption keeps the whole section: the style is asked for no indicator beside it.
  style_.clear();
  header->viewport()->repaint();
  ASSERT_FALSE(style_.headerIndicators.empty());
  for (const auto indicator : style_.headerIndicators)
    EXPECT_EQ(indicator, QStyleOptionHeader::None);
}

TEST_F(ListViewWidgetDisplayTest, TheListShowsWhetherItHasTheKeyboard) {
  const int row = rowOf(u"a.txt");
  QTest::mouseClick(rowsArea(), Qt::LeftButton, Qt::NoModifier, centreOf(row, 0));
  focusOn(&widget());

  // With the keyboard: a frame round the rows, a focus rectangle on the whole current row, the
  // selection in the active colours.
  style_.clear();
  rowsArea()->repaint();
  const QRect rowRect = widget().visualRect(widget().itemModel().index(row, 0));
  bool rowFocus = false;
  for (const auto& [rect, state] : style_.focusRects) {
    rowFocus = rowFocus || (rect.top() == rowRect.top() && rect.left() == 0 &&
                            rect.width() >= rowsArea()->width() && (state & QStyle::State_Item));
  }
  const QColor highlight = widget().palette().color(QPalette::Active, QPalette::Highlight);
  EXPECT_EQ(edgeColour(), highlight);
  EXPECT_TRUE(rowFocus);
  ASSERT_NE(style_.cellAt(row, 0), nullptr);
  EXPECT_TRUE(style_.cellAt(row, 0)->state & QStyle::State_Selected);
  EXPECT_EQ(style_.cellAt(row, 0)->colours, QPalette::Active);

  // Without it (another control of the same active window has it): no focus marks, and the
  // selection in inactive colours that differ from the active ones.
  focusOn(other_);
  style_.clear();
  rowsArea()->repaint();
  EXPECT_TRUE(style_.focusRects.empty());
  EXPECT_NE(edgeColour(), highlight);
  ASSERT_NE(style_.cellAt(row, 0), nullptr);
  EXPECT_TRUE(style_.cellAt(row, 0)->state & QStyle::State_Selected);
  EXPECT_EQ(style_.cellAt(row, 0)->colours, QPalette::Inactive);
  EXPECT_FALSE(style_.cellAt(row, 0)->state & QStyle::State_Active);
  EXPECT_NE(widget().palette().color(QPalette::Inactive, QPalette::Highlight),
            widget().palette().color(QPalette::Active, QPalette::Highlight));
}

TEST_F(ListViewWidgetDisplayTest, ASelectionHighlightSpansTheWholeRowAndKeepsItsTexts) {
  const int row = rowOf(u"a.txt");  // a file with no flags: its flags cell is blank
  for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
    SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
    widget().setLayoutDirection(direction);
    QTest::mouseClick(rowsArea(), Qt::LeftButton, Qt::NoModifier, centreOf(row, 0));
    focusOn(&widget());
    ASSERT_TRUE(widget().selectionModel()->isRowSelected(row));
    const QImage image = rowsArea()->grab().toImage();
    const double ratio = image.devicePixelRatio();
    const auto pixel = [&](int x, int y) {
      return QColor(image.pixel(static_cast<int>(x * ratio), static_cast<int>(y * ratio)));
    };
    // The cells' extent; the free part of a row is on the side the layout ends on.
    const QHeaderView* header = widget().header();
    const int nameLeft = header->sectionViewportPosition(0);
    const int flagsLeft = header->sectionViewportPosition(4);
    const int cellsLeft = std::min(nameLeft, flagsLeft);
    const int cellsRight =
        std::max(nameLeft + header->sectionSize(0), flagsLeft + header->sectionSize(4));
    ASSERT_TRUE(cellsLeft > 20 || cellsRight + 20 < rowsArea()->width());
    const int pastTheColumns = direction == Qt::LeftToRight ? cellsRight + 10 : cellsLeft - 10;
    const int inTheBlankFlags = centreOf(row, 4).x();
    const int selectedY = centreOf(row, 0).y();
    const int otherY = selectedY + widget().visualRect(widget().itemModel().index(row, 0)).height();
    // Past the last column a row looks as its cells do where they have no text: highlighted when
    // selected, the list's background when not.
    EXPECT_EQ(pixel(pastTheColumns, selectedY), pixel(inTheBlankFlags, selectedY));
    EXPECT_NE(pixel(pastTheColumns, selectedY), pixel(pastTheColumns, otherY));
    EXPECT_EQ(pixel(pastTheColumns, otherY), pixel(inTheBlankFlags, otherY));
    // The highlight is beneath the texts: the selected name is drawn, in other colours than the
    // highlight's.
    const QRect name = widget().visualRect(widget().itemModel().index(row, 0));
    const QColor highlight = pixel(inTheBlankFlags, selectedY);
    int textPixels = 0;
    for (int x = name.left(); x <= name.right(); ++x) {
      if (pixel(x, selectedY) != highlight) ++textPixels;
    }
    EXPECT_GT(textPixels, 3);
  }
}

TEST_F(ListViewWidgetDisplayTest, F5RefreshesKeepingTheSelectionByName) {
  control().setMultiSelect(true);
  QTest::mouseClick(rowsArea(), Qt::LeftButton, Qt::NoModifier, centreOf(rowOf(u"a.txt"), 0));
  QTest::mouseClick(rowsArea(), Qt::LeftButton, Qt::ControlModifier,
                    centreOf(rowOf(u"big.txt"), 0));
  folder_.addFile("c.txt", 5);
  focusOn(&widget());
  QTest::keyClick(&widget(), Qt::Key_F5);
  ASSERT_EQ(control().ListItems()->Count(), 6);
  EXPECT_GE(rowOf(u"c.txt"), 0);
  QStringList selected;
  for (const QModelIndex& index : widget().selectionModel()->selectedRows())
    selected << index.data().toString();
  selected.sort();
  EXPECT_EQ(selected.join(u'|'), QStringLiteral("a.txt|big.txt"));
  EXPECT_EQ(widget().currentIndex().data().toString(), QStringLiteral("big.txt"));
  EXPECT_EQ(toDisplayUtf8(control().SelectedItem().Text()), "big.txt");
}

// Names kept by their exact units: one that differs only in case or in a byte that is not UTF-8
// (both drawn alike) is another file, in a list sorted by a column as well as by name.
TEST_F(ListViewWidgetDisplayTest, F5KeepsTheSelectionByExactNameInAListSortedBySize) {
  folder_.addFile("A.txt", 6);
  folder_.addFile("\xfe.txt", 3);
  control().Refresh();
  control().setMultiSelect(true);
  QHeaderView* header = widget().header();
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                    QPoint(header->sectionViewportPosition(2) + 5, header->height() / 2));
  ASSERT_EQ(toDisplayUtf8(control().ListItems()->Item(1).Text()), "a.txt");
  const std::u16string fe = decodeFileName("\xfe.txt");
  QTest::mouseClick(rowsArea(), Qt::LeftButton, Qt::NoModifier, centreOf(rowOf(u"A.txt"), 0));
  QTest::mouseClick(rowsArea(), Qt::LeftButton, Qt::ControlModifier, centreOf(rowOf(fe), 0));
  folder_.addFile("c.txt", 0);  // the smallest: every other row moves down one
  focusOn(&widget());
  QTest::keyClick(&widget(), Qt::Key_F5);

  ASSERT_EQ(control().ListItems()->Count(), 8);
  ASSERT_EQ(toDisplayUtf8(control().ListItems()->Item(1).Text()), "c.txt");
  std::vector<std::u16string> selected;
  for (const QModelIndex& index : widget().selectionModel()->selectedRows())
    selected.push_back(widget().itemModel().itemAt(index.row()).Text());
  std::sort(selected.begin(), selected.end());
  EXPECT_EQ(selected, (std::vector<std::u16string>{u"A.txt", fe}));
  EXPECT_EQ(widget().itemModel().itemAt(widget().currentIndex().row()).Text(), fe);
  EXPECT_EQ(control().SelectedItem().Text(), fe);
}

TEST_F(ListViewWidgetDisplayTest, CtrlCCopiesTheSelectedFilesFullPathsOneALine) {
  control().setMultiSelect(true);
  QTest::mouseClick(rowsArea(), Qt::LeftButton, Qt::NoModifier, centreOf(rowOf(u"a.txt"), 0));
  QTest::mouseClick(rowsArea(), Qt::LeftButton, Qt::ControlModifier,
                    centreOf(rowOf(decodeFileName("\xff.txt")), 0));
  QTest::mouseClick(rowsArea(), Qt::LeftButton, Qt::ControlModifier,
                    centreOf(rowOf(u"line\nbreak.txt"), 0));
  QTest::mouseClick(rowsArea(), Qt::LeftButton, Qt::ControlModifier,
                    centreOf(rowOf(u"big.txt"), 0));
  QApplication::clipboard()->clear();
  focusOn(&widget());
  QTest::keyClick(&widget(), Qt::Key_C, Qt::ControlModifier);

  const QString folder = QString::fromStdString(folder_.path());
  // In view order (greatest name first), one whole path a line: a newline and a byte that is not
  // UTF-8 are escaped as tessaview-list --tsv escapes them (\n, \xff), and exact in the
  // file URLs.
  EXPECT_EQ(QApplication::clipboard()->text(), folder + "/\\xff.txt\n" + folder +
                                                   "/line\\nbreak.txt\n" + folder + "/big.txt\n" +
                                                   folder + "/a.txt");
  const QMimeData* copied = QApplication::clipboard()->mimeData();
  ASSERT_NE(copied, nullptr);
  ASSERT_EQ(copied->urls().size(), 4);
  QStringList encoded;
  for (const QUrl& url : copied->urls()) encoded << QString::fromLatin1(url.toEncoded());
  // The same files in the same order as the text, whatever order they were selected in.
  const QString folderUrl = QString::fromLatin1(
      "file://" + QByteArray::fromStdString(folder_.path()).toPercentEncoding("/"));
  EXPECT_EQ(encoded, QStringList({folderUrl + "/%FF.txt", folderUrl + "/line%0Abreak.txt",
                                  folderUrl + "/big.txt", folderUrl + "/a.txt"}));
}

// At a large bold font the header is a line of that font high (and the indicator's strip above
// it), and a caption wider than its section ends in an ellipsis rather than being cut through a
// character; one with room is drawn whole.
TEST_F(ListViewWidgetDisplayTest,
       AtALargeBoldFontTheHeaderTakesItsHeightAndCutCaptionsEndInAnEllipsis) {
  control().setFont(Font::create(u"ＭＳ Ｐゴシック", 16.0, 700, 128));
  QHeaderView* header = widget().header();
  ASSERT_TRUE(header->font().bold());
  const QFontMetrics metrics(header->font());
  EXPECT_GE(header->height(), metrics.height() + 6);
  EXPECT_GE(widget().viewport()->y(), header->height());  // the rows start below it

  header->resizeSection(0, 400);  // the name column: room for its caption
  header->resizeSection(2, 50);   // the size column at its design width: too narrow
  style_.clear();
  header->viewport()->repaint();
  ASSERT_EQ(style_.headerTexts.size(), 5u);
  const QString name = QString::fromStdU16String(control().ColumnHeaders()->Item(1)->Text());
  const QString size = QString::fromStdU16String(control().ColumnHeaders()->Item(3)->Text());
  EXPECT_EQ(style_.headerTexts[0], name);
  const QString drawn = style_.headerTexts[2];
  EXPECT_TRUE(drawn.endsWith(QChar(0x2026))) << drawn.toStdString();
  EXPECT_TRUE(size.startsWith(drawn.chopped(1))) << drawn.toStdString();
  EXPECT_LE(metrics.horizontalAdvance(drawn), 50);
  EXPECT_TRUE(static_cast<ListHeaderView*>(header)->isCaptionCut(2));
  EXPECT_FALSE(static_cast<ListHeaderView*>(header)->isCaptionCut(0));
}

}  // namespace
}  // namespace tessaview
