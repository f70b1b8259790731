// What a Qt program expects of the widget beyond its properties: sort() through the model, rows
// dragged out as file URLs, the exact bytes of a name, a context-menu signal, errors in a logging
// category, the model's roles as a Q_ENUM.
//
//   folder/
//     apple.txt    100 bytes
//     banana.txt     9 bytes
//     cherry.txt    10 bytes
//     caf\xE9.txt    1 byte  (a name that is not UTF-8)
//
// The control lists names greatest first: cherry, caf\xE9, banana, apple.
#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFile>
#include <QHeaderView>
#include <QMessageBox>
#include <QMetaEnum>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "tessaview/base/text.hpp"
#include "tessaview/control/tessaview.hpp"
#include "tessaview/qt/control_site.hpp"
#include "tessaview/qt/list_view_item_model.hpp"
#include "tessaview/qt/tessaview_widget.hpp"
#include "tests/qt/widget_window_test.hpp"

namespace tessaview {
namespace {

const QByteArray kLatin1Name("caf\xE9.txt");

class QtFaceTest : public test::WidgetWindowTest {
 protected:
  void SetUp() override {
    folder_.addFile("apple.txt", 100);
    folder_.addFile("banana.txt", 9);
    folder_.addFile("cherry.txt", 10);
    folder_.addFile(kLatin1Name.toStdString(), 1);
    showWidget();
    if (HasFatalFailure()) return;
    files_->setPath(folder());
    ASSERT_EQ(files_->rowCount(), 4);
  }

  QTreeView& tree() const { return *qobject_cast<QTreeView*>(files_->view()); }
  QStringList names() const {
    QStringList shown;
    for (int row = 0; row < files_->rowCount(); ++row)
      shown.append(files_->model()->index(row, 0).data().toString());
    return shown;
  }
  void clickHeader(int section) const {
    QHeaderView* header = tree().header();
    QTest::mouseClick(
        header->viewport(), Qt::LeftButton, Qt::NoModifier,
        QPoint(header->sectionViewportPosition(section) + header->sectionSize(section) / 2,
               header->height() / 2));
  }
  // The list view's sort state: SortKey, SortOrder, Sorted.
  std::tuple<int, int, bool> sortState() const {
    ListView& list = files_->control().listView();
    return {list.SortKey(), list.SortOrder(), list.Sorted()};
  }
  // The control's own events, by name, in the order they were raised.
  void recordEvents(std::vector<std::string>& events) const {
    for (const char16_t* name : {u"MouseDown", u"MouseUp", u"Click", u"MouseMove"}) {
      const std::u16string event = name;
      files_->site().connectEvent(event, [&events, event](std::span<const ArgumentRef>) {
        events.push_back(QString::fromStdU16String(event).toStdString());
      });
    }
  }
};

TEST_F(QtFaceTest, SortThroughTheModelIsTheHeaderClickAndTheListViewSaysSo) {
  const QString latin1 = QString::fromStdU16String(decodeFileName(kLatin1Name.toStdString()));
  // Sizes by value, descending: 100, 10, 9, 1.
  files_->model()->sort(2, Qt::DescendingOrder);
  EXPECT_EQ(names(), QStringList({"apple.txt", "cherry.txt", "banana.txt", latin1}));
  EXPECT_EQ(sortState(), std::make_tuple(2, 1, true));
  EXPECT_TRUE(tree().header()->isSortIndicatorShown());
  EXPECT_EQ(tree().header()->sortIndicatorSection(), 2);
  EXPECT_EQ(tree().header()->sortIndicatorOrder(), Qt::DescendingOrder);

  // The same sort again changes nothing; the other direction turns the rows round.
  files_->model()->sort(2, Qt::DescendingOrder);
  EXPECT_EQ(sortState(), std::make_tuple(2, 1, true));
  files_->model()->sort(2, Qt::AscendingOrder);
  EXPECT_EQ(names(), QStringList({latin1, "banana.txt", "cherry.txt", "apple.txt"}));
  EXPECT_EQ(sortState(), std::make_tuple(2, 0, true));
  EXPECT_EQ(tree().header()->sortIndicatorOrder(), Qt::AscendingOrder);

  // A column out of range is no sort.
  files_->model()->sort(7, Qt::DescendingOrder);
  files_->model()->sort(-1, Qt::DescendingOrder);
  EXPECT_EQ(sortState(), std::make_tuple(2, 0, true));
}

TEST_F(QtFaceTest, QtSortingEnabledSortsOnceAHeaderClickAsTheControlDoes) {
  tree().setSortingEnabled(true);
  EXPECT_FALSE(std::get<2>(sortState()));  // as it was: no sort was asked for yet
  clickHeader(0);
  EXPECT_EQ(sortState(), std::make_tuple(0, 0, true));
  EXPECT_EQ(names().first(), QStringLiteral("apple.txt"));
  clickHeader(0);  // once, not twice: the header's own click and the model's sort are one
  EXPECT_EQ(sortState(), std::make_tuple(0, 1, true));
  EXPECT_EQ(tree().header()->sortIndicatorOrder(), Qt::DescendingOrder);
  tree().sortByColumn(2, Qt::AscendingOrder);
  EXPECT_EQ(sortState(), std::make_tuple(2, 0, true));
  EXPECT_EQ(names().last(), QStringLiteral("apple.txt"));
  EXPECT_EQ(tree().header()->sortIndicatorSection(), 2);
}

TEST_F(QtFaceTest, RowsAreDraggedOutAsTheirFilesExactBytes) {
  QAbstractItemModel* model = files_->model();
  EXPECT_TRUE(model->flags(model->index(0, 0)).testFlag(Qt::ItemIsDragEnabled));
  EXPECT_EQ(model->mimeTypes(), QStringList({"text/uri-list", "text/plain"}));
  // Rows 1 (caf\xE9) and 0 (cherry), given cell by cell and out of order.
  std::unique_ptr<QMimeData> mime(
      model->mimeData({model->index(1, 3), model->index(0, 0), model->index(1, 0)}));
  ASSERT_NE(mime, nullptr);
  const QByteArray encodedFolder = QFile::encodeName(folder()).toPercentEncoding("/");
  EXPECT_EQ(mime->data("text/uri-list"), "file://" + encodedFolder + "/cherry.txt\r\nfile://" +
                                             encodedFolder + "/caf%E9.txt\r\n");
  ASSERT_EQ(mime->urls().size(), 2);
  EXPECT_EQ(mime->urls().at(1).toEncoded(), "file://" + encodedFolder + "/caf%E9.txt");
  EXPECT_TRUE(mime->text().startsWith(pathOf("cherry.txt") + "\n"));
  EXPECT_EQ(model->supportedDragActions(), Qt::CopyAction);
}

TEST_F(QtFaceTest, ADragStartsPastTheDragDistanceAndAClickStaysAClick) {
  std::vector<std::string> events;
  recordEvents(events);
  QWidget* rows = files_->view()->viewport();
  const QPoint from = centreOfRow(2);

  // Press and release without moving: the same events as ever, and no drag.
  QTest::mouseClick(rows, Qt::LeftButton, Qt::NoModifier, from);
  EXPECT_EQ(events, (std::vector<std::string>{"MouseDown", "MouseUp", "Click"}));
  EXPECT_EQ(files_->currentFilePath(), pathOf("banana.txt"));

  // Moving less than the drag distance drags nothing.
  events.clear();
  const int distance = QApplication::startDragDistance();
  QTest::mousePress(rows, Qt::LeftButton, Qt::NoModifier, from);
  QMouseEvent near(QEvent::MouseMove, QPointF(from + QPoint(distance / 2, 0)),
                   rows->mapToGlobal(QPointF(from + QPoint(distance / 2, 0))), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(rows, &near);
  EXPECT_EQ(files_->view()->findChild<QDrag*>(), nullptr);
  QTest::mouseRelease(rows, Qt::LeftButton, Qt::NoModifier, from);

  // Past it the row's file is dragged; where the platform runs a drag loop, the drag is ended
  // from inside it.
  QByteArray dragged;
  bool dragSeen = false;
  QTest::mousePress(rows, Qt::LeftButton, Qt::NoModifier, from);
  QTimer::singleShot(0, files_, [&] {
    if (auto* drag = files_->view()->findChild<QDrag*>(); drag != nullptr) {
      dragSeen = true;
      dragged = drag->mimeData()->data("text/uri-list");
      drag->cancel();
    }
  });
  QApplication::sendEvent(rows, &near);
  const QPoint far = from + QPoint(distance + 2, 0);
  QMouseEvent away(QEvent::MouseMove, QPointF(far), rows->mapToGlobal(QPointF(far)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(rows, &away);
  // A platform without a drag loop (offscreen) ends the drag at once; its QDrag stays until
  // the event loop deletes it.
  if (auto* drag = files_->view()->findChild<QDrag*>(); !dragSeen && drag != nullptr) {
    dragSeen = true;
    dragged = drag->mimeData()->data("text/uri-list");
  }
  EXPECT_TRUE(dragSeen);
  EXPECT_EQ(dragged,
            "file://" + QFile::encodeName(folder()).toPercentEncoding("/") + "/banana.txt\r\n");
  // The move that started the drag was raised as the control's MouseMove, as every move is.
  EXPECT_NE(std::find(events.begin(), events.end(), "MouseMove"), events.end());
}

// The selection follows a press as it did before rows could be dragged: a Ctrl press on a
// selected row takes it out at once, and the handlers of MouseDown see it so.
TEST_F(QtFaceTest, ACtrlPressOnASelectedRowDeselectsItAtThePress) {
  files_->setMultiSelection(true);
  QWidget* rows = files_->view()->viewport();
  QTest::mouseClick(rows, Qt::LeftButton, Qt::NoModifier, centreOfRow(0));
  QTest::mouseClick(rows, Qt::LeftButton, Qt::ShiftModifier, centreOfRow(2));
  ASSERT_EQ(files_->view()->selectionModel()->selectedRows().size(), 3);
  QTest::mousePress(rows, Qt::LeftButton, Qt::ControlModifier, centreOfRow(1));
  EXPECT_EQ(files_->selectedFilePaths(), QStringList({pathOf("cherry.txt"), pathOf("banana.txt")}));
  QTest::mouseRelease(rows, Qt::LeftButton, Qt::ControlModifier, centreOfRow(1));
  EXPECT_EQ(files_->selectedFilePaths(), QStringList({pathOf("cherry.txt"), pathOf("banana.txt")}));
}

TEST_F(QtFaceTest, TheExactBytesOfANameOpenIt) {
  const int row = 1;  // caf\xE9.txt
  const QByteArray bytes = files_->filePathBytes(row);
  EXPECT_EQ(bytes, QFile::encodeName(folder()) + "/" + kLatin1Name);
  // QFile takes names as text, and text cannot hold this name; the bytes open it.
  EXPECT_TRUE(std::filesystem::exists(bytes.toStdString()));
  EXPECT_EQ(files_->filePathBytes(9), QByteArray());

  files_->setMultiSelection(true);
  QWidget* rows = files_->view()->viewport();
  QTest::mouseClick(rows, Qt::LeftButton, Qt::NoModifier, centreOfRow(3));
  QTest::mouseClick(rows, Qt::LeftButton, Qt::ControlModifier, centreOfRow(1));
  const QList<QUrl> urls = files_->selectedFileUrls();
  ASSERT_EQ(urls.size(), 2);
  const QByteArray fromUrl =
      QByteArray::fromPercentEncoding(urls.at(0).path(QUrl::FullyEncoded).toLatin1());
  EXPECT_EQ(fromUrl, QFile::encodeName(folder()) + "/" + kLatin1Name);
  EXPECT_TRUE(std::filesystem::exists(fromUrl.toStdString()));
  EXPECT_EQ(urls.at(1).toLocalFile(), pathOf("apple.txt"));
}

TEST_F(QtFaceTest, TheContextMenuSignalComesAfterTheMouseEvents) {
  std::vector<std::string> events;
  recordEvents(events);
  QObject::connect(files_, &TessaviewWidget::contextMenuRequested, files_,
                   [&](int, const QString&, const QPoint&) { events.push_back("menu"); });
  QSignalSpy menus(files_, &TessaviewWidget::contextMenuRequested);
  // Through the window, as the platform delivers a right click, so that Qt makes the
  // context-menu event itself.
  QWidget* rows = files_->view()->viewport();
  const QPoint at = rows->mapTo(window_.get(), centreOfRow(2));
  QTest::mouseClick(window_->windowHandle(), Qt::RightButton, Qt::NoModifier, at);
  ASSERT_EQ(menus.count(), 1);
  EXPECT_EQ(menus.at(0).at(0).toInt(), 2);
  EXPECT_EQ(menus.at(0).at(1).toString(), pathOf("banana.txt"));
  EXPECT_EQ(menus.at(0).at(2).toPoint(), window_->mapToGlobal(at));
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events[events.size() - 3], "MouseDown");
  EXPECT_EQ(events[events.size() - 2], "MouseUp");
  EXPECT_EQ(events.back(), "menu");

  // The menu key asks for the current row's menu.
  files_->view()->setFocus();
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), rows->mapToGlobal(QPoint(0, 0)));
  QApplication::sendEvent(rows, &key);
  ASSERT_EQ(menus.count(), 2);
  EXPECT_EQ(menus.at(1).at(1).toString(), files_->currentFilePath());
}

// What assistive technologies are given: a table of the files under the columns' captions.
TEST_F(QtFaceTest, TheListIsATableOfFilesForAssistiveTechnologies) {
  QAccessibleInterface* list = QAccessible::queryAccessibleInterface(files_->view());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->role(), QAccessible::Table);
  EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("Files"));
  EXPECT_EQ(list->text(QAccessible::Description), folder());
  QAccessibleTableInterface* table = list->tableInterface();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->rowCount(), 4);
  EXPECT_EQ(table->columnCount(), 5);
  EXPECT_EQ(table->columnDescription(2), QStringLiteral("サイズ"));
  // The headers first, then the cells row by row.
  EXPECT_EQ(list->childCount(), 25);
  EXPECT_EQ(list->child(0)->role(), QAccessible::ColumnHeader);
  EXPECT_EQ(list->child(0)->text(QAccessible::Name), QStringLiteral("ファイル名"));
  QAccessibleInterface* banana = table->cellAt(2, 0);
  ASSERT_NE(banana, nullptr);
  EXPECT_EQ(banana->role(), QAccessible::Cell);
  EXPECT_EQ(banana->text(QAccessible::Name), QStringLiteral("banana.txt"));
  EXPECT_EQ(list->indexOfChild(banana), 15);
  EXPECT_EQ(list->child(15), banana);
  EXPECT_EQ(table->cellAt(2, 2)->text(QAccessible::Name), QStringLiteral("9"));
  ASSERT_NE(banana->tableCellInterface(), nullptr);
  EXPECT_EQ(banana->tableCellInterface()->columnHeaderCells().value(0), list->child(0));
  // Selecting through it chooses the row, as a click does.
  EXPECT_TRUE(table->selectRow(2));
  EXPECT_TRUE(table->isRowSelected(2));
  EXPECT_TRUE(banana->state().selected);
  EXPECT_EQ(table->selectedRows(), QList<int>{2});
  EXPECT_EQ(files_->currentFilePath(), pathOf("banana.txt"));
  // The rows change: the cells are those of the rows now.
  folder_.remove("banana.txt");
  files_->refresh();
  EXPECT_EQ(table->rowCount(), 3);
  EXPECT_EQ(table->cellAt(2, 0)->text(QAccessible::Name), QStringLiteral("apple.txt"));
}

QStringList* loggedWarnings = nullptr;

void keepTessaviewWarnings(QtMsgType type, const QMessageLogContext& context,
                           const QString& message) {
  if (loggedWarnings != nullptr && type == QtWarningMsg &&
      qstrcmp(context.category, "tessaview") == 0)
    loggedWarnings->append(message);
}

TEST_F(QtFaceTest, WithNothingConnectedAnErrorIsLoggedAndNoBoxOpens) {
  QStringList warnings;
  loggedWarnings = &warnings;
  const QtMessageHandler previous = qInstallMessageHandler(keepTessaviewWarnings);
  files_->setPath(pathOf("missing"));
  qInstallMessageHandler(previous);
  loggedWarnings = nullptr;
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_TRUE(warnings.at(0).startsWith(QStringLiteral("Run-time error 76: Path not found")))
      << warnings.at(0).toStdString();
  for (QWidget* widget : QApplication::topLevelWidgets())
    EXPECT_EQ(qobject_cast<QMessageBox*>(widget), nullptr);
}

TEST_F(QtFaceTest, RolesAreAQEnumAndAlignmentIsQtAlignment) {
  const QMetaEnum roles = QMetaEnum::fromType<ListViewItemModel::Role>();
  EXPECT_STREQ(roles.valueToKey(ListViewItemModel::FilePathBytesRole), "FilePathBytesRole");
  const QVariant alignment = files_->model()->index(0, 2).data(Qt::TextAlignmentRole);
  EXPECT_EQ(alignment.metaType(), QMetaType::fromType<Qt::Alignment>());
  EXPECT_EQ(alignment.value<Qt::Alignment>(), Qt::AlignRight | Qt::AlignVCenter);
  EXPECT_EQ(
      files_->model()->headerData(0, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>(),
      Qt::AlignLeft | Qt::AlignVCenter);
}

}  // namespace
}  // namespace tessaview
