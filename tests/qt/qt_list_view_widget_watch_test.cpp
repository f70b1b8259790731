// The opt-in watch of the list view widget: files created, removed, renamed and written in the
// listed folder, on a real folder, with the real control on a real site.
//
//   folder/
//     b.txt    1 byte
//     c.txt    2 bytes
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QAbstractItemModelTester>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "tessaview/base/text.hpp"
#include "tessaview/control/tessaview.hpp"
#include "tessaview/qt/control_site.hpp"
#include "tessaview/qt/internal/folder_watch.hpp"
#include "tessaview/qt/list_view_item_model.hpp"
#include "tessaview/qt/list_view_widget.hpp"
#include "tessaview/qt/run_time_error_report.hpp"
#include "tessaview/qt/tessaview_widget.hpp"
#include "tests/support/temp_folder.hpp"

namespace tessaview {
namespace {

// Rows follow a change within this time.
constexpr int kWithinMilliseconds = 1000;

class ListViewWidgetWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.addFile("b.txt", 1);
    folder_.addFile("c.txt", 2);
    site_ = std::make_unique<ControlSite>(errors_, Font::create(u"Sans Serif", 9.0, 400, 0));
    site_->createTessaview(nullptr);
    site_->resize(400, 300);
    site_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(site_.get()));
    tester_ = std::make_unique<QAbstractItemModelTester>(
        &widget().itemModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    control().setPath(decodeFileName(folder_.path()));
    widget().setWatching(true);
  }

  Tessaview& control() const { return site_->control(); }
  ListViewWidget& widget() const { return site_->listViewWidget(); }

  // The rows in view order as "name size|name size|...".
  std::string rows() const {
    std::string texts;
    for (int32_t i = 1; i <= control().ListItems()->Count(); ++i) {
      const auto item = control().ListItems()->Item(i);
      if (!texts.empty()) texts += '|';
      texts += toDisplayUtf8(item.Text()) + ' ' + toDisplayUtf8(item.SubItems(2));
    }
    return texts;
  }

  bool rowsBecome(const std::string& expected) const {
    return QTest::qWaitFor([&] { return rows() == expected; }, kWithinMilliseconds);
  }

  test::TempFolder folder_;
  RunTimeErrorReport errors_;
  std::unique_ptr<ControlSite> site_;
  std::unique_ptr<QAbstractItemModelTester> tester_;
};

TEST_F(ListViewWidgetWatchTest, RowsFollowFilesCreatedRemovedRenamedAndWritten) {
  ASSERT_EQ(rows(), "c.txt 2|b.txt 1");
  folder_.addFile("a.txt", 3);
  EXPECT_TRUE(rowsBecome("c.txt 2|b.txt 1|a.txt 3")) << rows();
  folder_.remove("c.txt");
  EXPECT_TRUE(rowsBecome("b.txt 1|a.txt 3")) << rows();
  ASSERT_EQ(std::rename(folder_.pathOf("b.txt").c_str(), folder_.pathOf("d.txt").c_str()), 0);
  EXPECT_TRUE(rowsBecome("d.txt 1|a.txt 3")) << rows();

  // Written in place: the same name, a new size.
  const int file = ::open(folder_.pathOf("a.txt").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::write(file, "more", 4), 4);
  ::close(file);
  EXPECT_TRUE(rowsBecome("d.txt 1|a.txt 7")) << rows();
}

// Changes that leave every row as it was (files the pattern leaves out, written and renamed)
// refresh nothing and are not told; the first change to a listed file is.
TEST_F(ListViewWidgetWatchTest, ChangesThatLeaveTheRowsAsTheyWereAreNotToldAsARefresh) {
  control().setPattern(u"*.txt");
  QSignalSpy refreshes(&widget(), &ListViewWidget::watchRefreshed);
  folder_.addFile("trace.log", 5);
  const int file = ::open(folder_.pathOf("trace.log").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::write(file, "line\n", 5), 5);
  ::close(file);
  ASSERT_EQ(std::rename(folder_.pathOf("trace.log").c_str(), folder_.pathOf("old.log").c_str()), 0);
  folder_.addFolder("sub.txt");  // a folder is no file of the list
  EXPECT_FALSE(refreshes.wait(FolderWatchNotifier::kLongestDelayMilliseconds * 2));
  EXPECT_EQ(rows(), "c.txt 2|b.txt 1");

  folder_.addFile("a.txt", 3);
  ASSERT_TRUE(refreshes.wait(kWithinMilliseconds));
  EXPECT_EQ(rows(), "c.txt 2|b.txt 1|a.txt 3");
  EXPECT_EQ(refreshes.count(), 1);
}

TEST_F(ListViewWidgetWatchTest, ARefreshKeepsTheSelectionAndTheCurrentRowByName) {
  control().setMultiSelect(true);
  const QModelIndex b = widget().itemModel().index(1, 0);
  widget().selectionModel()->setCurrentIndex(
      b, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  folder_.addFile("e.txt", 4);  // listed before b.txt: b.txt moves down a row
  ASSERT_TRUE(rowsBecome("e.txt 4|c.txt 2|b.txt 1")) << rows();
  const QModelIndexList selected = widget().selectionModel()->selectedRows();
  ASSERT_EQ(selected.size(), 1);
  EXPECT_EQ(selected[0].data().toString(), QStringLiteral("b.txt"));
  EXPECT_EQ(widget().currentIndex().data().toString(), QStringLiteral("b.txt"));
}

TEST_F(ListViewWidgetWatchTest, ABurstOfTenThousandCreationsGivesAHandfulOfRefreshes) {
  QSignalSpy refreshes(&widget(), &ListViewWidget::watchRefreshed);
  for (int i = 0; i < 10'000; ++i) {
    const std::string path = folder_.pathOf("burst-" + std::to_string(i) + ".txt");
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(file, 0);
    ::close(file);
  }
  ASSERT_TRUE(QTest::qWaitFor([&] { return control().ListItems()->Count() == 10'002; }, 5000));
  // Any refresh still due comes within the longest delay.
  QTest::qWait(FolderWatchNotifier::kLongestDelayMilliseconds);
  EXPECT_EQ(control().ListItems()->Count(), 10'002);
  EXPECT_GE(refreshes.count(), 1);
  EXPECT_LE(refreshes.count(), 8);
  // Row for row what a fresh listing gives.
  const std::string watched = rows();
  control().Refresh();
  EXPECT_EQ(rows(), watched);
}

TEST_F(ListViewWidgetWatchTest, WithoutTheOptInTheListChangesOnlyWhenTheControlLists) {
  ControlSite unwatched(errors_, Font::create(u"Sans Serif", 9.0, 400, 0));
  unwatched.createTessaview(nullptr);
  unwatched.control().setPath(decodeFileName(folder_.path()));
  QSignalSpy refreshes(&widget(), &ListViewWidget::watchRefreshed);
  folder_.addFile("a.txt", 3);
  ASSERT_TRUE(refreshes.wait(kWithinMilliseconds));  // the watched one has refreshed by now
  EXPECT_EQ(unwatched.control().ListItems()->Count(), 2);
  EXPECT_EQ(control().ListItems()->Count(), 3);

  widget().setWatching(false);
  folder_.remove("a.txt");
  unwatched.control().Refresh();  // a listing of its own, after the removal
  EXPECT_EQ(unwatched.control().ListItems()->Count(), 2);
  EXPECT_FALSE(refreshes.wait(FolderWatchNotifier::kLongestDelayMilliseconds));
  EXPECT_EQ(control().ListItems()->Count(), 3);
}

TEST_F(ListViewWidgetWatchTest, ANewPathMovesTheWatchToTheNewFolder) {
  test::TempFolder other;
  other.addFile("x.txt", 5);
  control().setPath(decodeFileName(other.path()));
  ASSERT_EQ(rows(), "x.txt 5");
  other.addFile("y.txt", 6);
  EXPECT_TRUE(rowsBecome("y.txt 6|x.txt 5")) << rows();
}

// The listed folder deleted: the list empties and says why, error 76 is told without a box,
// and the rows come back when a folder stands at the path again.
TEST_F(ListViewWidgetWatchTest, AFolderDeletedEmptiesTheListAndComesBackWhenTheFolderDoes) {
  folder_.addFolder("gone");
  folder_.addFile("gone/x.txt", 5);
  control().setPath(decodeFileName(folder_.pathOf("gone")));
  ASSERT_EQ(rows(), "x.txt 5");
  std::vector<int> errors;
  errors_.setHandler([&](const RuntimeError& error) {
    errors.push_back(error.number());
    return true;
  });
  folder_.remove("gone");
  ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.empty(); }, kWithinMilliseconds));
  EXPECT_EQ(errors, std::vector<int>{76});
  EXPECT_EQ(rows(), "");
  EXPECT_EQ(widget().emptyText(), QStringLiteral("The folder no longer exists."));
  EXPECT_EQ(errors_.openMessageBox(), nullptr);

  folder_.addFolder("gone");
  folder_.addFile("gone/y.txt", 6);
  EXPECT_TRUE(rowsBecome("y.txt 6")) << rows();
  EXPECT_EQ(widget().emptyText(), QString());
  // And it is watched again.
  folder_.addFile("gone/z.txt", 7);
  EXPECT_TRUE(rowsBecome("z.txt 7|y.txt 6")) << rows();
  EXPECT_EQ(errors, std::vector<int>{76});
}

// After the listed folder went, the list lists another folder (as Dir1 does when it moves up to
// the folder above): what the list said of the gone folder goes, also when the new folder has
// no file.
TEST_F(ListViewWidgetWatchTest, ListingAnotherFolderAfterOneWentEndsWhatTheListSaidOfIt) {
  folder_.addFolder("gone");
  folder_.addFile("gone/x.txt", 5);
  folder_.addFolder("empty");
  control().setPath(decodeFileName(folder_.pathOf("gone")));
  errors_.setHandler([](const RuntimeError&) { return true; });
  folder_.remove("gone");
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return !widget().emptyText().isEmpty(); }, kWithinMilliseconds));

  control().setPath(decodeFileName(folder_.pathOf("empty")));
  EXPECT_EQ(rows(), "");
  EXPECT_EQ(widget().emptyText(), QString());
  // And the folder listed is watched: its first matching file shows.
  folder_.addFile("empty/new.txt", 2);
  EXPECT_TRUE(rowsBecome("new.txt 2")) << rows();
}

// A folder moved away keeps its kernel watch: the path is what is watched, so files made in
// the moved folder are not shown, and a new folder at the path is.
TEST_F(ListViewWidgetWatchTest, AFolderMovedAwayIsFollowedByItsPath) {
  folder_.addFolder("w");
  folder_.addFile("w/a.txt", 1);
  control().setPath(decodeFileName(folder_.pathOf("w")));
  ASSERT_EQ(rows(), "a.txt 1");
  errors_.setHandler([](const RuntimeError&) { return true; });
  ASSERT_EQ(std::rename(folder_.pathOf("w").c_str(), folder_.pathOf("w-old").c_str()), 0);
  ASSERT_TRUE(rowsBecome(""));
  folder_.addFile("w-old/old.txt", 2);
  folder_.addFolder("w");
  folder_.addFile("w/new.txt", 3);
  EXPECT_TRUE(rowsBecome("new.txt 3")) << rows();
  // Deep: the folder above it goes and comes back too.
  folder_.remove("w");
  ASSERT_TRUE(rowsBecome(""));
  folder_.addFolder("w");
  folder_.addFile("w/again.txt", 4);
  EXPECT_TRUE(rowsBecome("again.txt 4")) << rows();
}

// The watch changes rows where they stand: no reset, and an index held across it keeps its row.
TEST_F(ListViewWidgetWatchTest, RowsChangeInPlaceAndPersistentIndexesFollowThem) {
  QAbstractItemModel& model = widget().itemModel();
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
  const QPersistentModelIndex b(model.index(1, 0));
  ASSERT_EQ(b.data().toString(), QStringLiteral("b.txt"));
  folder_.addFile("d.txt", 4);  // above b.txt
  folder_.addFile("a.txt", 5);  // below it
  ASSERT_TRUE(rowsBecome("d.txt 4|c.txt 2|b.txt 1|a.txt 5")) << rows();
  EXPECT_EQ(b.row(), 2);
  EXPECT_EQ(b.data().toString(), QStringLiteral("b.txt"));
  EXPECT_EQ(resets.count(), 0);
  EXPECT_EQ(inserted.count(), 2);

  // Sorted by size descending: a new file takes its place by value, and a written one moves.
  control().listView().raiseColumnClick(control().ColumnHeaders()->Item(3));
  control().listView().raiseColumnClick(control().ColumnHeaders()->Item(3));
  ASSERT_EQ(rows(), "a.txt 5|d.txt 4|c.txt 2|b.txt 1");
  folder_.addFile("e.txt", 10);
  folder_.addFile("f.txt", 3);
  ASSERT_TRUE(rowsBecome("e.txt 10|a.txt 5|d.txt 4|f.txt 3|c.txt 2|b.txt 1")) << rows();
  const int file = ::open(folder_.pathOf("b.txt").c_str(), O_WRONLY | O_APPEND);
  ASSERT_GE(file, 0);
  ASSERT_EQ(::write(file, "123456", 6), 6);
  ::close(file);
  ASSERT_TRUE(rowsBecome("e.txt 10|b.txt 7|a.txt 5|d.txt 4|f.txt 3|c.txt 2")) << rows();
  EXPECT_EQ(resets.count(), 0);
}

// F5 brings the rows up to date in place too, to the rows a fresh listing gives.
TEST_F(ListViewWidgetWatchTest, F5AppliesTheDifferencesInPlace) {
  widget().setWatching(false);
  QAbstractItemModel& model = widget().itemModel();
  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  const QPersistentModelIndex c(model.index(0, 0));
  folder_.addFile("a.txt", 3);
  folder_.remove("b.txt");
  folder_.addFile("c.txt", 9);  // rewritten, a new size
  folder_.addFile("d.txt", 1);
  widget().setFocus();
  QTest::keyClick(&widget(), Qt::Key_F5);
  EXPECT_EQ(rows(), "d.txt 1|c.txt 9|a.txt 3");
  EXPECT_EQ(resets.count(), 0);
  EXPECT_EQ(c.row(), 1);
  EXPECT_EQ(c.data().toString(), QStringLiteral("c.txt"));
  // The same rows as a fresh listing.
  const std::string inPlace = rows();
  control().Refresh();
  EXPECT_EQ(rows(), inPlace);
}

TEST(TessaviewWidgetWatch, TheQtFaceFollowsFilesCreatedRemovedAndRenamedKeepingTheCurrentFile) {
  test::TempFolder folder;
  folder.addFile("a.txt", 1);
  folder.addFile("m.txt", 2);
  TessaviewWidget files;
  files.resize(400, 300);
  files.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&files));
  files.setPath(QString::fromStdString(folder.path()));
  const auto names = [&] {
    QStringList shown;
    for (int row = 0; row < files.rowCount(); ++row)
      shown << QFileInfo(files.filePath(row)).fileName();
    return shown.join(u'|').toStdString();
  };
  const auto namesBecome = [&](const std::string& expected) {
    return QTest::qWaitFor([&] { return names() == expected; }, kWithinMilliseconds);
  };
  ASSERT_EQ(names(), "m.txt|a.txt");
  files.view()->setFocus();
  QTest::keyClick(files.view(), Qt::Key_Home);  // m.txt, the first row, current and selected
  const QString current = QString::fromStdString(folder.pathOf("m.txt"));
  ASSERT_EQ(files.currentFilePath(), current);

  EXPECT_FALSE(files.property("watching").toBool());
  QSignalSpy told(&files, &TessaviewWidget::watchingChanged);
  ASSERT_TRUE(files.setProperty("watching", true));
  EXPECT_EQ(told.count(), 1);

  folder.addFile("b.txt", 3);
  EXPECT_TRUE(namesBecome("m.txt|b.txt|a.txt")) << names();
  folder.remove("a.txt");
  EXPECT_TRUE(namesBecome("m.txt|b.txt")) << names();
  ASSERT_EQ(std::rename(folder.pathOf("b.txt").c_str(), folder.pathOf("z.txt").c_str()), 0);
  EXPECT_TRUE(namesBecome("z.txt|m.txt")) << names();
  // m.txt moved down a row and is still the current and only selected file.
  EXPECT_EQ(files.currentFilePath(), current);
  EXPECT_EQ(files.selectedFilePaths(), QStringList{current});
}

TEST_F(ListViewWidgetWatchTest, ARefreshKeepsTheScrollPositionByName) {
  // Enough rows to scroll: the list shows about a dozen.
  for (int i = 0; i < 200; ++i) folder_.addFile("row-" + std::to_string(100 + i) + ".txt", 1);
  widget().setWatching(false);
  control().Refresh();
  widget().setWatching(true);
  widget().scrollTo(widget().itemModel().index(100, 0), QAbstractItemView::PositionAtTop);
  const auto topName = [&] {
    const QModelIndex top = widget().indexAt(QPoint(2, 2));
    return top.isValid() ? top.data().toString().toStdString() : std::string("(none)");
  };
  const std::string before = topName();
  ASSERT_NE(before, "(none)");

  // Three files listed above the top row, one below it: the same file stays at the top.
  QSignalSpy refreshes(&widget(), &ListViewWidget::watchRefreshed);
  for (const char* name : {"zz-1.txt", "zz-2.txt", "zz-3.txt", "a-1.txt"}) folder_.addFile(name);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return control().ListItems()->Count() == 206; }, kWithinMilliseconds));
  ASSERT_GE(refreshes.count(), 1);
  EXPECT_EQ(topName(), before);
}

}  // namespace
}  // namespace tessaview
