// The list view widget over the real control on a real site, driven by QTest input:
//
//   folder/
//     apple.txt    100 bytes
//     banana.txt     9 bytes
//     cherry.txt    10 bytes
//
// The control lists names greatest first: cherry, banana, apple.
#include "tessaview/qt/list_view_widget.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "tessaview/base/text.hpp"
#include "tessaview/control/tessaview.hpp"
#include "tessaview/qt/control_site.hpp"
#include "tessaview/qt/list_view_item_model.hpp"
#include "tessaview/qt/run_time_error_report.hpp"
#include "tests/support/dark_application_palette.hpp"
#include "tests/support/temp_folder.hpp"

namespace tessaview {
namespace {

// Builds a new control over its own temporary folder for each test. The members depend on their
// order: site_ is given errors_ by reference to report to, so errors_ is declared first and is
// destroyed after it.
class ListViewWidgetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.addFile("apple.txt", 100);
    folder_.addFile("banana.txt", 9);
    folder_.addFile("cherry.txt", 10);
    site_ = std::make_unique<ControlSite>(errors_, Font::create(u"Sans Serif", 9.0, 400, 0));
    site_->createTessaview(nullptr);
    site_->resize(420, 300);
    site_->show();
    // Tests click and type at real positions, so the window must be on screen first. A failed
    // ASSERT in SetUp keeps the test body from running.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(site_.get()));
    control().setPath(decodeFileName(folder_.path()));
  }

  // These accessors look through site_ at the moment of the call, so after a test puts a new site
  // in site_ they reach the new control. A reference kept from before would dangle.
  Tessaview& control() const { return site_->control(); }
  ListViewWidget& widget() const { return site_->listViewWidget(); }
  // The viewport holds the rows without header or frame, and mouse events on rows go to it rather
  // than to the widget. Its coordinates therefore start below the header.
  QWidget* rowsArea() const { return widget().viewport(); }

  // The texts of a column as the widget's model gives them to be drawn, in view order.
  std::string shown(int column = 0) const {
    const ListViewItemModel& model = widget().itemModel();
    std::string texts;
    for (int row = 0; row < model.rowCount(); ++row) {
      if (row > 0) texts += "|";
      texts += model.data(model.index(row, column)).toString().toStdString();
    }
    return texts;
  }

  // "(none)" tells a list without a current row apart from a current row whose text is empty.
  std::string currentName() const {
    return widget().currentIndex().isValid()
               ? widget().itemModel().data(widget().currentIndex()).toString().toStdString()
               : std::string("(none)");
  }

  // visualRect answers in viewport coordinates, so the point is for events sent to rowsArea(), not
  // to the widget.
  QPoint centreOfRow(int row) const {
    return widget().visualRect(widget().itemModel().index(row, 0)).center();
  }

  void clickHeader(int section) const {
    QHeaderView* header = widget().header();
    // Clicks the middle of the section, well away from the edges where a press would start a
    // resize. With widths of 100, 30 and 50, section 2 starts at 130 and is clicked at x = 155.
    const QPoint centre(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
                        header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
  }

  // Every event the control raises, as "Name(arguments)" joined by "|".
  void recordEvents() {
    // Connects a handler to every event in the control's type information, so an event that should
    // not have come shows up in events_ as well. Call it before the input under test; what was
    // raised earlier is not recorded.
    const TypeInfo& types = Tessaview::classTypeInfo();
    for (const EventInfo& event : types.events()) {
      // The name is captured by value because the handler lives on after the loop. It also
      // captures this, so it writes to the fixture's events_.
      site_->connectEvent(event.id, [this, name = toDisplayUtf8(event.name)](
                                        std::span<const ArgumentRef> arguments) {
        std::string entry = name + "(";
        for (std::size_t i = 0; i < arguments.size(); ++i) {
          if (i > 0) entry += ",";
          // The arguments come as pointers of differing types. QString::number prints a whole
          // value without decimals even when it is floating point, so 40.0 becomes "40" and
          // matches std::to_string of an int in the expectations.
          std::visit([&entry](auto* value) { entry += QString::number(*value).toStdString(); },
                     arguments[i]);
        }
        events_ += (events_.empty() ? "" : "|") + entry + ")";
      });
    }
  }

  test::TempFolder folder_;
  RunTimeErrorReport errors_;
  std::unique_ptr<ControlSite> site_;
  // Filled only after recordEvents(). Tests with several steps clear it between them, so that an
  // expectation covers one step alone.
  std::string events_;
};

TEST_F(ListViewWidgetTest, DrawsTheListViewRowsAndColumns) {
  EXPECT_EQ(shown(0), "cherry.txt|banana.txt|apple.txt");
  // Column 2 holds the sizes in the order of the names: cherry 10, banana 9, apple 100.
  EXPECT_EQ(shown(2), "10|9|100");
  const ListViewItemModel& model = widget().itemModel();
  ASSERT_EQ(model.columnCount(), 5);
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral(u"ファイル名"));
  // The alignment role carries vertical and horizontal flags in one number; the mask leaves the
  // horizontal part to compare.
  EXPECT_EQ(
      model.headerData(2, Qt::Horizontal, Qt::TextAlignmentRole).toInt() & Qt::AlignHorizontal_Mask,
      static_cast<int>(Qt::AlignRight));
  // Column widths are the headers' pixels at 96 dots per inch.
  EXPECT_EQ(widget().header()->sectionSize(0), 100);
  EXPECT_EQ(widget().header()->sectionSize(1), 30);
  EXPECT_EQ(widget().header()->sectionSize(2), 50);
}

TEST_F(ListViewWidgetTest, TheWidgetReadsRowsFromTheModelAndAListingIsOneReset) {
  // The spies start after SetUp has listed the folder, so they count only what the Refresh below
  // causes.
  QSignalSpy resets(&widget().itemModel(), &QAbstractItemModel::modelReset);
  QSignalSpy insertions(&widget().itemModel(), &QAbstractItemModel::rowsInserted);
  folder_.addFile("date.txt", 1);
  control().Refresh();
  EXPECT_EQ(resets.count(), 1);
  EXPECT_EQ(insertions.count(), 0);
  EXPECT_EQ(shown(), "date.txt|cherry.txt|banana.txt|apple.txt");

  // A row's text changed in the model is what the widget shows next: it keeps no copy.
  control().ListItems()->Item(2).setText(u"renamed");
  // ListItems counts from 1 while model rows count from 0: Item(2) is cherry.txt in row 1, now
  // that date.txt stands first.
  EXPECT_EQ(shown(), "date.txt|renamed|banana.txt|apple.txt");
}

TEST_F(ListViewWidgetTest, HeaderClickSortsSizesByValueAndASecondClickReverses) {
  // The sizes are chosen to tell the two orders apart. As text they would sort "10", "100", "9"
  // and give cherry, apple, banana; by value 9, 10, 100 gives banana, cherry, apple.
  clickHeader(2);
  EXPECT_EQ(shown(), "banana.txt|cherry.txt|apple.txt");
  EXPECT_EQ(shown(2), "9|10|100");
  EXPECT_TRUE(widget().header()->isSortIndicatorShown());
  EXPECT_EQ(widget().header()->sortIndicatorSection(), 2);
  EXPECT_EQ(widget().header()->sortIndicatorOrder(), Qt::AscendingOrder);

  clickHeader(2);
  EXPECT_EQ(shown(), "apple.txt|cherry.txt|banana.txt");
  EXPECT_EQ(widget().header()->sortIndicatorOrder(), Qt::DescendingOrder);

  // Another column sorts ascending by that column.
  clickHeader(0);
  // The size column was left descending, so this also shows that the direction is not carried over
  // to a newly clicked column.
  EXPECT_EQ(shown(), "apple.txt|banana.txt|cherry.txt");
  EXPECT_EQ(widget().header()->sortIndicatorSection(), 0);
  EXPECT_EQ(widget().header()->sortIndicatorOrder(), Qt::AscendingOrder);
}

TEST_F(ListViewWidgetTest, AHeaderClickRaisesNoEventOfTheControl) {
  recordEvents();
  // The list has just been sorted by the click, yet not even a MouseDown or Click may be recorded:
  // those belong to the rows.
  clickHeader(2);
  EXPECT_EQ(events_, "");
}

// One row of the key table. startRow is the model row, from 0, made current before the key is
// sent. A handler given as nullptr becomes an empty std::function and is not connected.
struct KeyCase {
  const char* name;
  int startRow;
  Qt::Key key;
  std::function<void(std::span<const ArgumentRef>)> onKeyDown;
  std::function<void(std::span<const ArgumentRef>)> onKeyPress;
  const char* expectedCurrent;
};

// Gives a handler a reference to the argument itself, so that assigning to it changes what the
// control reads after the handler returns. std::get throws if the argument is not an int16_t, and
// the index is not checked against the span.
int16_t& argument(std::span<const ArgumentRef> arguments, std::size_t index) {
  return *std::get<int16_t*>(arguments[index]);
}

TEST_F(ListViewWidgetTest, HandlersDecideWhatTheListDoesWithAKey) {
  // Rows 0, 1 and 2 are cherry, banana and apple. Start rows and results are picked so that a
  // wrong outcome ends elsewhere: typing b from apple would reach banana, so ending on cherry
  // proves that the replaced character was searched for, and staying on apple that the key was
  // stopped.
  const KeyCase cases[] = {
      {"type-ahead moves to the row", 2, Qt::Key_B, nullptr, nullptr, "banana.txt"},
      {"KeyAscii set to 0 stops the type-ahead", 2, Qt::Key_B, nullptr,
       [](auto arguments) { argument(arguments, 0) = 0; }, "apple.txt"},
      {"a changed KeyAscii is what the list searches for", 2, Qt::Key_B, nullptr,
       [](auto arguments) { argument(arguments, 0) = 'c'; }, "cherry.txt"},
      {"KeyCode set to 0 stops the key", 0, Qt::Key_Down,
       [](auto arguments) { argument(arguments, 0) = 0; }, nullptr, "cherry.txt"},
      {"KeyCode set to 0 stops the character too", 2, Qt::Key_B,
       [](auto arguments) { argument(arguments, 0) = 0; }, nullptr, "apple.txt"},
      {"a changed KeyCode is the key the list acts on", 0, Qt::Key_Down,
       [](auto arguments) { argument(arguments, 0) = 35; }, nullptr, "apple.txt"},
      {"arrow keys move without a handler", 0, Qt::Key_Down, nullptr, nullptr, "banana.txt"},
  };
  for (const KeyCase& test : cases) {
    // A new site for each case, since connected handlers and characters already typed for the
    // search would otherwise carry over into the next one.
    site_ = std::make_unique<ControlSite>(errors_, Font::create(u"Sans Serif", 9.0, 400, 0));
    site_->createTessaview(nullptr);
    site_->resize(420, 300);
    site_->show();
    control().setPath(decodeFileName(folder_.path()));
    // Testing the std::function for emptiness matters: calling an empty one throws
    // std::bad_function_call.
    if (test.onKeyDown) site_->connectEvent(u"KeyDown", test.onKeyDown);
    if (test.onKeyPress) site_->connectEvent(u"KeyPress", test.onKeyPress);
    widget().setCurrentIndex(widget().itemModel().index(test.startRow, 0));
    widget().setFocus();
    QTest::keyClick(&widget(), test.key);
    EXPECT_EQ(currentName(), test.expectedCurrent) << test.name;
  }
}

TEST_F(ListViewWidgetTest, KeyEventsCarryTheKeyCodeShiftMaskAndCharacter) {
  recordEvents();
  widget().setFocus();
  // The key code is 66 with or without Shift, while the character differs: 98 for b here, 66 for B
  // in the next click.
  QTest::keyClick(&widget(), Qt::Key_B);
  QTest::keyClick(&widget(), 'B', Qt::ShiftModifier);
  // The mask adds 2 for Control and 4 for Alt, so both held give 6. A modifier is counted in its
  // own KeyDown but no longer in its own KeyUp. F1 yields no character and hence no KeyPress.
  QTest::keyClick(&widget(), Qt::Key_F1, Qt::ControlModifier | Qt::AltModifier);
  // Modifier keys are keys too: each has its own KeyDown and KeyUp.
  EXPECT_EQ(events_,
            "KeyDown(66,0)|KeyPress(98)|KeyUp(66,0)|"
            "KeyDown(16,1)|KeyDown(66,1)|KeyPress(66)|KeyUp(66,1)|KeyUp(16,0)|"
            "KeyDown(17,2)|KeyDown(18,6)|KeyDown(112,6)|KeyUp(112,6)|KeyUp(18,2)|KeyUp(17,0)");
}

TEST_F(ListViewWidgetTest, MouseEventsArriveWithButtonShiftXAndYFromTheListsCorner) {
  recordEvents();
  const QPoint inRows(40, 5);
  // The events report positions from the widget's corner, header and frame included, so the point
  // in the rows is mapped before it is expected.
  const QPoint fromCorner = rowsArea()->mapTo(&widget(), inRows);
  const std::string at = std::to_string(fromCorner.x()) + "," + std::to_string(fromCorner.y());
  ASSERT_GT(fromCorner.y(), inRows.y());  // below the header

  // Sent as a plain event: QTest's mouse moves take the modifiers its earlier key clicks left.
  const QPointF movedTo = inRows + QPoint(3, 4);
  QMouseEvent move(QEvent::MouseMove, movedTo, rowsArea()->mapToGlobal(movedTo), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(rowsArea(), &move);
  EXPECT_EQ(events_, "MouseMove(0,0," + std::to_string(fromCorner.x() + 3) + "," +
                         std::to_string(fromCorner.y() + 4) + ")");

  events_.clear();
  // The right button is reported as 2 and Shift as 1. The release is followed by no Click, unlike
  // the left button's below.
  QTest::mousePress(rowsArea(), Qt::RightButton, Qt::ShiftModifier, inRows);
  QTest::mouseRelease(rowsArea(), Qt::RightButton, Qt::ShiftModifier, inRows);
  EXPECT_EQ(events_, "MouseDown(2,1," + at + ")|MouseUp(2,1," + at + ")");

  events_.clear();
  QTest::mouseClick(rowsArea(), Qt::LeftButton, Qt::ControlModifier, inRows);
  EXPECT_EQ(events_, "MouseDown(1,2," + at + ")|MouseUp(1,2," + at + ")|Click()");
}

TEST_F(ListViewWidgetTest, ADoubleClickRaisesDblClickInPlaceOfItsSecondMouseDown) {
  recordEvents();
  const QPoint inRows = centreOfRow(1);
  // As in the mouse test above, input goes in by viewport position and is expected back from the
  // widget's corner.
  const QPoint fromCorner = rowsArea()->mapTo(&widget(), inRows);
  const std::string at = std::to_string(fromCorner.x()) + "," + std::to_string(fromCorner.y());
  // The platform's order of a double-click: press, release, double-click press, release.
  QTest::mouseClick(rowsArea(), Qt::LeftButton, Qt::NoModifier, inRows);
  // Sent by hand to keep the sequence exact: the first click gives MouseDown, MouseUp and Click,
  // this event gives DblClick alone, and the release after it gives a MouseUp without a second
  // Click.
  QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(inRows),
                     rowsArea()->mapToGlobal(QPointF(inRows)), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
  QApplication::sendEvent(rowsArea(), &second);
  QTest::mouseRelease(rowsArea(), Qt::LeftButton, Qt::NoModifier, inRows);
  EXPECT_EQ(events_, "MouseDown(1,0," + at + ")|MouseUp(1,0," + at +
                         ")|Click()|DblClick()|MouseUp(1,0," + at + ")");
}

TEST_F(ListViewWidgetTest, SelectedItemFollowsTheCurrentRowBothWays) {
  QTest::mouseClick(rowsArea(), Qt::LeftButton, Qt::NoModifier, centreOfRow(1));
  ASSERT_FALSE(control().SelectedItem().isNone());
  EXPECT_EQ(toDisplayUtf8(control().SelectedItem().Text()), "banana.txt");

  // Item(3) counts from 1, so it is apple.txt in row 2. The selection must move with the current
  // row, leaving one row selected rather than banana.txt as well.
  control().setSelectedItem(control().ListItems()->Item(3));
  EXPECT_EQ(currentName(), "apple.txt");
  EXPECT_EQ(widget().selectionModel()->selectedRows().size(), 1);

  // An empty ListItem clears both the current row and the selection; clearing one does not imply
  // the other in Qt, so both are checked.
  control().setSelectedItem(ListItem{});
  EXPECT_EQ(currentName(), "(none)");
  EXPECT_TRUE(widget().selectionModel()->selectedRows().isEmpty());
}

std::string selectedNames(const ListViewWidget& widget) {
  // selectedRows() gives no promise of view order. Indexes compare by row first, so sorting them
  // makes the result independent of the order of the clicks.
  QModelIndexList rows = widget.selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end());
  std::string names;
  for (const QModelIndex& row : rows) {
    names += (names.empty() ? "" : "|") + row.data().toString().toStdString();
  }
  return names;
}

TEST_F(ListViewWidgetTest, MultiSelectChoosesExtendedOrSingleSelection) {
  control().setMultiSelect(true);
  EXPECT_EQ(widget().selectionMode(), QAbstractItemView::ExtendedSelection);
  QTest::mouseClick(rowsArea(), Qt::LeftButton, Qt::NoModifier, centreOfRow(0));
  // Control adds row 2 to the selection and makes it current, which is why SelectedItem is
  // apple.txt further down.
  QTest::mouseClick(rowsArea(), Qt::LeftButton, Qt::ControlModifier, centreOfRow(2));
  EXPECT_EQ(selectedNames(widget()), "cherry.txt|apple.txt");

  // A sort keeps the same rows selected at their new places.
  clickHeader(2);
  EXPECT_EQ(shown(), "banana.txt|cherry.txt|apple.txt");
  // Had the selection stayed with row numbers 0 and 2, it would now be banana and apple. It
  // follows the items instead, which stand in rows 1 and 2.
  EXPECT_EQ(selectedNames(widget()), "cherry.txt|apple.txt");
  EXPECT_EQ(toDisplayUtf8(control().SelectedItem().Text()), "apple.txt");
  EXPECT_EQ(currentName(), "apple.txt");

  control().setMultiSelect(false);
  EXPECT_EQ(widget().selectionMode(), QAbstractItemView::SingleSelection);
  // The list is still sorted by size, so row 0 is banana.txt and row 1 cherry.txt. In single
  // selection the Control click replaces the first choice instead of adding to it.
  QTest::mouseClick(rowsArea(), Qt::LeftButton, Qt::NoModifier, centreOfRow(0));
  QTest::mouseClick(rowsArea(), Qt::LeftButton, Qt::ControlModifier, centreOfRow(1));
  EXPECT_EQ(selectedNames(widget()), "cherry.txt");
}

TEST_F(ListViewWidgetTest, ResizingTheControlMakesTheListCoverItExactly) {
  // Includes sizes empty in one or both directions, and a return from 0 by 0 to a real size, so a
  // list that stops following at zero would be caught.
  const QSize sizes[] = {{300, 200}, {0, 0}, {1, 480}, {640, 0}};
  for (const QSize& size : sizes) {
    site_->resize(size);
    EXPECT_EQ(control().listView().Width(), static_cast<float>(size.width()));
    EXPECT_EQ(control().listView().Height(), static_cast<float>(size.height()));
    EXPECT_EQ(widget().geometry(), QRect(QPoint(0, 0), size));
  }
}

TEST_F(ListViewWidgetTest, AppearanceFollowsTheControlsSettings) {
  const QPalette standard = QApplication::palette(&widget());
  EXPECT_EQ(widget().palette().color(QPalette::Base), standard.color(QPalette::Base));
  EXPECT_EQ(widget().palette().color(QPalette::Text), standard.color(QPalette::Text));
  // The lowest byte is red, so 0x0000FF must arrive as QColor(255, 0, 0) and not as blue.
  control().setBackColor(0x0000FF);  // 0x00BBGGRR
  control().setForeColor(0x00FF00);
  EXPECT_EQ(widget().palette().color(QPalette::Base), QColor(255, 0, 0));
  EXPECT_EQ(widget().palette().color(QPalette::Text), QColor(0, 255, 0));
  // The literal is unsigned and too large for a positive int32_t, hence the cast. With the top bit
  // set the rest is an index, 0x0D = 13, and not a colour value.
  control().setBackColor(static_cast<int32_t>(0x8000000Du));  // system colour 13, the highlight
  EXPECT_EQ(widget().palette().color(QPalette::Base), standard.color(QPalette::Highlight));

  control().setBorderStyle(0);
  EXPECT_EQ(widget().frameShape(), QFrame::NoFrame);
  control().setBorderStyle(1);
  EXPECT_NE(widget().frameShape(), QFrame::NoFrame);
  EXPECT_GT(widget().frameWidth(), 0);

  control().setEnabled(false);
  EXPECT_FALSE(widget().isEnabled());
  control().setEnabled(true);
  EXPECT_TRUE(widget().isEnabled());

  auto font = std::make_shared<Font>(u"ＭＳ Ｐゴシック", 9.0, int16_t{700}, int16_t{128}, true,
                                     true, false);
  control().setFont(font);
  // QFontInfo tells which font is really drawn with, while widget().font() holds only what was
  // asked for. The family check therefore needs IPAPGothic to be installed as the match for the
  // requested name.
  const QFontInfo drawn(widget().font());
  EXPECT_EQ(drawn.family(), QStringLiteral("IPAPGothic"));
  EXPECT_EQ(widget().font().pointSizeF(), 9.0);
  EXPECT_TRUE(drawn.bold());
  EXPECT_TRUE(drawn.italic());
  EXPECT_TRUE(drawn.underline());
  EXPECT_FALSE(drawn.strikeOut());
}

// A host changes the font as it usually does, through the object: the list is drawn anew in it.
TEST_F(ListViewWidgetTest, AChangeThroughTheFontObjectIsDrawn) {
  const std::shared_ptr<Font> font = control().Font();
  ASSERT_NE(font, nullptr);
  // No setFont call follows: the control has to notice changes made to the Font object it handed
  // out.
  font->setSize(20.0);
  font->setWeight(700);
  EXPECT_EQ(widget().font().pointSizeF(), 20.0);
  EXPECT_TRUE(QFontInfo(widget().font()).bold());
}

// A palette the application takes after the list was made (a dark one, say): the list's system
// colours (window background and text by default) follow it, and its selection without the
// keyboard keeps colours of its own.
TEST_F(ListViewWidgetTest, SystemColoursFollowAnApplicationPaletteSetLater) {
  const test::DarkApplicationPalette dark;
  const QPalette& before = dark.before();
  // Widgets learn of a new application palette through events, so the test waits until the site
  // has it before looking at the list. The result is false if the wait times out.
  const auto windowTakes = [&](const QPalette& palette) {
    return QTest::qWaitFor(
        [&] { return site_->palette().color(QPalette::Base) == palette.color(QPalette::Base); });
  };
  ASSERT_TRUE(windowTakes(dark.dark()));

  EXPECT_EQ(widget().palette().color(QPalette::Active, QPalette::Base), QColor(30, 30, 30));
  EXPECT_EQ(widget().palette().color(QPalette::Inactive, QPalette::Base), QColor(30, 30, 30));
  EXPECT_EQ(widget().palette().color(QPalette::Active, QPalette::Text), QColor(230, 230, 230));
  EXPECT_EQ(widget().palette().color(QPalette::Active, QPalette::Highlight), QColor(40, 90, 160));
  // The unfocused selection must differ from the focused one, or the user could not see where the
  // keyboard is.
  EXPECT_NE(widget().palette().color(QPalette::Inactive, QPalette::Highlight), QColor(40, 90, 160));
  // A colour of the control's own stays as it was set.
  control().setBackColor(0x0000FF);
  // With BackColor set, going back to the earlier palette must change the text colour, still a
  // system colour, and leave the background red.
  QApplication::setPalette(before);
  ASSERT_TRUE(windowTakes(before));
  EXPECT_EQ(widget().palette().color(QPalette::Active, QPalette::Base), QColor(255, 0, 0));
  EXPECT_EQ(widget().palette().color(QPalette::Active, QPalette::Text),
            before.color(QPalette::Active, QPalette::Text));
}

TEST_F(ListViewWidgetTest, TheMessageBoxShowsTheSystemsCauseBelowTheMessage) {
  site_->connectEvent(u"KeyPress", [](std::span<const ArgumentRef>) {
    throw RuntimeError::fromErrno(ELOOP, "/loop");
  });
  // The signal's first argument is the error number and its second the message.
  QSignalSpy reports(&errors_, &RunTimeErrorReport::reported);
  widget().setFocus();
  QTest::keyClick(&widget(), Qt::Key_B);
  // Reaching this line with the box still open shows that reporting does not block: keyClick
  // returns without anyone closing the box.
  ASSERT_EQ(reports.count(), 1);
  EXPECT_EQ(reports.at(0).at(1).toString(), QStringLiteral("Path/File access error: /loop"));
  ASSERT_NE(errors_.openMessageBox(), nullptr);
  // The box has three parts with blank lines between them: number, message and the system's text
  // for ELOOP. The signal's message above lacks that last part.
  EXPECT_EQ(errors_.openMessageBox()->text(),
            QStringLiteral("Run-time error 75\n\nPath/File access error: /loop\n\n"
                           "Too many levels of symbolic links"));
  errors_.openMessageBox()->close();
}

TEST_F(ListViewWidgetTest, AHandlersErrorIsReportedAndTheListKeepsWorking) {
  site_->connectEvent(u"KeyPress", [](std::span<const ArgumentRef>) {
    throw RuntimeError(error::PathNotFound, "/nowhere");
  });
  QSignalSpy reports(&errors_, &RunTimeErrorReport::reported);
  widget().setFocus();
  QTest::keyClick(&widget(), Qt::Key_B);
  ASSERT_EQ(reports.count(), 1);
  EXPECT_EQ(reports.at(0).at(0).toInt(), 76);
  ASSERT_NE(errors_.openMessageBox(), nullptr);
  EXPECT_TRUE(errors_.openMessageBox()->isVisible());
  // This error is made from a number rather than from errno, so there is no system cause and the
  // text ends after the message.
  EXPECT_EQ(errors_.openMessageBox()->text(),
            QStringLiteral("Run-time error 76\n\nPath not found: /nowhere"));
  errors_.openMessageBox()->close();

  // A sort after the box is closed shows that the exception from the handler left the list usable.
  clickHeader(2);
  EXPECT_EQ(shown(), "banana.txt|cherry.txt|apple.txt");
}

}  // namespace
}  // namespace tessaview
