// The Qt face of the control in a window of its own, driven by QTest input:
//
//   folder/
//     apple.txt    100 bytes
//     banana.txt     9 bytes
//     cherry.txt    10 bytes
//
// The control lists names greatest first: cherry, banana, apple.
#include "tessaview/qt/tessaview_widget.hpp"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>
#include <atomic>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <variant>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/control/tessaview.hpp"
#include "tessaview/qt/control_site.hpp"
#include "tessaview/qt/list_view_item_model.hpp"
#include "tests/qt/widget_window_test.hpp"

namespace tessaview {
namespace {

class TessaviewWidgetTest : public test::WidgetWindowTest {
 protected:
  void SetUp() override {
    folder_.addFile("apple.txt", 100);
    folder_.addFile("banana.txt", 9);
    folder_.addFile("cherry.txt", 10);
    showWidget();
  }

  static int openMessageBoxes() {
    int boxes = 0;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<QMessageBox*>(widget) != nullptr && widget->isVisible()) ++boxes;
    }
    return boxes;
  }
};

TEST_F(TessaviewWidgetTest, PropertiesGoThroughTheControlAndNotifyWhenTheyChange) {
  QSignalSpy paths(files_, &TessaviewWidget::pathChanged);
  QSignalSpy patterns(files_, &TessaviewWidget::patternChanged);
  QSignalSpy listings(files_, &TessaviewWidget::listingFinished);
  EXPECT_EQ(files_->rowCount(), 0);  // nothing is listed until asked
  EXPECT_EQ(files_->pattern(), QStringLiteral("*.*"));

  ASSERT_TRUE(files_->setProperty("path", folder()));
  EXPECT_EQ(files_->control().Path(), folder().toStdU16String());
  ASSERT_EQ(paths.count(), 1);
  EXPECT_EQ(paths.at(0).at(0).toString(), folder());
  ASSERT_EQ(listings.count(), 1);
  EXPECT_EQ(listings.at(0).at(0).toInt(), 3);

  // The same path lists again, as an assignment of Path does, but is no change.
  files_->setPath(folder());
  EXPECT_EQ(paths.count(), 1);
  EXPECT_EQ(listings.count(), 2);

  files_->setPattern(QStringLiteral("a*;c*"));
  ASSERT_EQ(patterns.count(), 1);
  EXPECT_EQ(patterns.at(0).at(0).toString(), QStringLiteral("a*;c*"));
  EXPECT_EQ(listings.at(2).at(0).toInt(), 2);
  EXPECT_EQ(files_->property("pattern").toString(), QStringLiteral("a*;c*"));

  folder_.addFile("avocado.txt", 1);
  files_->refresh();
  EXPECT_EQ(listings.at(3).at(0).toInt(), 3);
  EXPECT_EQ(files_->filePath(0), pathOf("cherry.txt"));

  // Assignments to the control's own surface are told as well.
  files_->control().setPattern(u"*.*");
  EXPECT_EQ(patterns.count(), 2);
  EXPECT_EQ(listings.at(4).at(0).toInt(), 4);
}

TEST_F(TessaviewWidgetTest, MultiSelectionLetsTheUserSelectRowsAndReadThemBack) {
  files_->setPath(folder());
  QSignalSpy multi(files_, &TessaviewWidget::multiSelectionChanged);
  files_->setMultiSelection(true);
  ASSERT_EQ(multi.count(), 1);
  EXPECT_TRUE(files_->control().MultiSelect());
  EXPECT_EQ(files_->view()->selectionMode(), QAbstractItemView::ExtendedSelection);

  QWidget* rows = files_->view()->viewport();
  QTest::mouseClick(rows, Qt::LeftButton, Qt::NoModifier, centreOfRow(2));
  QTest::mouseClick(rows, Qt::LeftButton, Qt::ControlModifier, centreOfRow(0));
  EXPECT_EQ(files_->selectedFilePaths(), QStringList({pathOf("cherry.txt"), pathOf("apple.txt")}));

  files_->setProperty("multiSelection", false);
  EXPECT_EQ(multi.count(), 2);
  EXPECT_EQ(files_->view()->selectionMode(), QAbstractItemView::SingleSelection);
}

TEST_F(TessaviewWidgetTest, ActivatingAFileByDoubleClickOrEnterGivesItsPath) {
  files_->setPath(folder());
  QSignalSpy activated(files_, &TessaviewWidget::fileActivated);
  QSignalSpy current(files_, &TessaviewWidget::currentFileChanged);
  QWidget* rows = files_->view()->viewport();

  // The platform's order of a double-click: press, release, double-click press, release.
  const QPoint banana = centreOfRow(1);
  QTest::mouseClick(rows, Qt::LeftButton, Qt::NoModifier, banana);
  QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(banana),
                     rows->mapToGlobal(QPointF(banana)), Qt::LeftButton, Qt::LeftButton,
                     Qt::NoModifier);
  QApplication::sendEvent(rows, &second);
  QTest::mouseRelease(rows, Qt::LeftButton, Qt::NoModifier, banana);
  ASSERT_EQ(activated.count(), 1);
  EXPECT_EQ(activated.at(0).at(0).toString(), pathOf("banana.txt"));
  ASSERT_GE(current.count(), 1);
  EXPECT_EQ(current.last().at(0).toString(), pathOf("banana.txt"));
  EXPECT_EQ(files_->currentFilePath(), pathOf("banana.txt"));

  QTest::keyClick(files_->view(), Qt::Key_Down);
  EXPECT_EQ(current.last().at(0).toString(), pathOf("apple.txt"));
  QTest::keyClick(files_->view(), Qt::Key_Return);
  ASSERT_EQ(activated.count(), 2);
  EXPECT_EQ(activated.at(1).at(0).toString(), pathOf("apple.txt"));

  // The control's KeyDown comes first: a handler that takes the key away leaves nothing to act on.
  files_->site().connectEvent(u"KeyDown", [](std::span<const ArgumentRef> arguments) {
    *std::get<int16_t*>(arguments[0]) = 0;
  });
  QTest::keyClick(files_->view(), Qt::Key_Return);
  EXPECT_EQ(activated.count(), 2);
}

// A host that holds on to a file by its index keeps it through a column click.
TEST_F(TessaviewWidgetTest, TheCurrentFileStaysCurrentThroughAColumnClick) {
  files_->setPath(folder());
  QTest::mouseClick(files_->view()->viewport(), Qt::LeftButton, Qt::NoModifier, centreOfRow(0));
  ASSERT_EQ(files_->currentFilePath(), pathOf("cherry.txt"));
  QSignalSpy current(files_, &TessaviewWidget::currentFileChanged);
  auto* tree = qobject_cast<QTreeView*>(files_->view());
  ASSERT_NE(tree, nullptr);
  QHeaderView* header = tree->header();
  const QPoint sizeHeader(header->sectionViewportPosition(2) + header->sectionSize(2) / 2,
                          header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, sizeHeader);
  EXPECT_EQ(files_->filePath(0), pathOf("banana.txt"));  // sorted by size
  EXPECT_EQ(files_->currentFilePath(), pathOf("cherry.txt"));
  EXPECT_EQ(files_->view()->currentIndex().row(), 1);
  EXPECT_EQ(current.count(), 0);
}

TEST_F(TessaviewWidgetTest, ErrorsGoToAConnectedSlotInsteadOfAMessageBox) {
  files_->setPath(folder());
  QSignalSpy errors(files_, &TessaviewWidget::runtimeError);
  QSignalSpy paths(files_, &TessaviewWidget::pathChanged);
  QSignalSpy listings(files_, &TessaviewWidget::listingFinished);
  files_->setPath(pathOf("missing"));
  ASSERT_EQ(errors.count(), 1);
  EXPECT_EQ(errors.at(0).at(0).toInt(), 76);
  EXPECT_TRUE(errors.at(0).at(1).toString().startsWith(QStringLiteral("Path not found")));
  EXPECT_EQ(openMessageBoxes(), 0);
  // Path is stored before it is listed, so it changed; the rows are those of the folder before.
  EXPECT_EQ(paths.count(), 1);
  EXPECT_EQ(listings.count(), 0);
  EXPECT_EQ(files_->rowCount(), 3);
}

TEST_F(TessaviewWidgetTest, WithNothingConnectedAnErrorOpensNoMessageBox) {
  files_->setPath(pathOf("missing"));
  EXPECT_EQ(openMessageBoxes(), 0);
}

TEST_F(TessaviewWidgetTest, LivesInLayoutsAndTakesTheFocusForItsList) {
  EXPECT_EQ(files_->view()->size(), files_->size());
  window_->resize(600, 400);
  QApplication::processEvents();
  EXPECT_EQ(files_->view()->size(), files_->size());
  EXPECT_GT(files_->width(), 480);
  files_->setFocus();
  EXPECT_TRUE(files_->view()->hasFocus());
  EXPECT_TRUE(files_->sizeHint().isValid());

  // A font given to the widget is the list's.
  QFont large = files_->font();
  large.setPointSize(17);
  files_->setFont(large);
  ASSERT_NE(files_->control().Font(), nullptr);
  EXPECT_EQ(files_->control().Font()->Size(), 17.0);
  EXPECT_EQ(files_->view()->font().pointSize(), 17);
}

// The rows as file paths, in list order.
QStringList rowsOf(const TessaviewWidget& files) {
  QStringList rows;
  for (int row = 0; row < files.rowCount(); ++row) rows.append(files.filePath(row));
  return rows;
}

TEST_F(TessaviewWidgetTest, AsynchronousAssignmentsReturnBeforeTheRowsAndListingFinishedTells) {
  EXPECT_FALSE(files_->isAsynchronous());  // off by default
  TessaviewWidget synchronous;
  synchronous.setPattern(QStringLiteral("*.txt"));
  synchronous.setPath(folder());
  ASSERT_EQ(synchronous.rowCount(), 3);

  QSignalSpy switched(files_, &TessaviewWidget::asynchronousChanged);
  files_->setAsynchronous(true);
  EXPECT_EQ(switched.count(), 1);
  QSignalSpy listings(files_, &TessaviewWidget::listingFinished);
  QSignalSpy paths(files_, &TessaviewWidget::pathChanged);
  QSignalSpy patterns(files_, &TessaviewWidget::patternChanged);
  files_->setPattern(QStringLiteral("*.txt"));
  files_->setPath(folder());
  // Returned at once: no rows, nothing told yet, the listing under way.
  EXPECT_EQ(files_->rowCount(), 0);
  EXPECT_EQ(listings.count(), 0);
  EXPECT_TRUE(files_->isListing());

  // The pattern's listing was stopped by the path's: one listing ends, with both.
  ASSERT_TRUE(listings.wait(5000));
  QTest::qWait(50);
  EXPECT_EQ(listings.count(), 1);
  EXPECT_EQ(listings.at(0).at(0).toInt(), 3);
  EXPECT_FALSE(files_->isListing());
  EXPECT_EQ(files_->path(), folder());
  EXPECT_EQ(files_->pattern(), QStringLiteral("*.txt"));
  EXPECT_EQ(paths.count(), 1);
  EXPECT_EQ(patterns.count(), 1);
  EXPECT_EQ(rowsOf(*files_), rowsOf(synchronous));

  // refresh() too.
  folder_.addFile("date.txt", 4);
  files_->refresh();
  EXPECT_EQ(files_->rowCount(), 3);
  ASSERT_TRUE(listings.wait(5000));
  EXPECT_EQ(files_->rowCount(), 4);
}

TEST_F(TessaviewWidgetTest, ANewerAsynchronousRequestStopsTheOlderWhoseRowsNeverAppear) {
  test::TempFolder large;
  for (int i = 0; i < 20000; ++i) large.addFile("file-" + std::to_string(i) + ".txt");
  files_->setAsynchronous(true);
  QSignalSpy listings(files_, &TessaviewWidget::listingFinished);
  QSignalSpy errors(files_, &TessaviewWidget::runtimeError);
  files_->setPath(QString::fromStdString(large.path()));
  files_->setPath(folder());
  ASSERT_TRUE(listings.wait(10000));
  QTest::qWait(200);  // the older listing, had it not been stopped, would have ended by now
  EXPECT_EQ(listings.count(), 1);
  EXPECT_EQ(errors.count(), 0);
  EXPECT_EQ(files_->path(), folder());
  EXPECT_EQ(files_->rowCount(), 3);

  // A listing stopped by stopListing ends with 18 and leaves the rows as they were.
  files_->setPath(QString::fromStdString(large.path()));
  files_->stopListing();
  ASSERT_TRUE(errors.wait(10000));
  EXPECT_EQ(errors.at(0).at(0).toInt(), 18);
  EXPECT_EQ(files_->rowCount(), 3);
  EXPECT_EQ(listings.count(), 1);
}

TEST_F(TessaviewWidgetTest, ACallIntoTheControlDuringAServedListingIsRefusedWith17) {
  // The control refuses a second listing while one's work runs; here the work itself calls.
  files_->setPath(folder());
  int refusal = 0;
  struct Calling : ListingRunner {
    Tessaview* control = nullptr;
    int* refusal = nullptr;
    void runListing(const std::function<void()>& work, std::atomic<bool>&,
                    const std::function<void()>&) override {
      try {
        control->setPath(u"/");
      } catch (const RuntimeError& error) {
        *refusal = error.number();
      }
      work();
    }
    void progressWaiting() noexcept override {}
  } calling;
  calling.control = &files_->control();
  calling.refusal = &refusal;
  files_->control().setListingRunner(&calling);
  files_->refresh();
  EXPECT_EQ(refusal, 17);
  EXPECT_EQ(files_->path(), folder());  // the refused assignment changed nothing
  EXPECT_EQ(files_->rowCount(), 3);
  files_->control().setListingRunner(nullptr);
}

}  // namespace
}  // namespace tessaview
