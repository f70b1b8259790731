// The item model over a real control's list view, checked by Qt's own model tester (fatal mode:
// any breach of the contract ends the program) through everything that changes the rows:
//
//   folder/
//     apple.txt    100 bytes   2001-09-09 01:46:40 UTC
//     banana.txt     9 bytes   2020-02-29 23:59:59 UTC, read-only
//     cherry.txt    10 bytes
//
// The control lists names greatest first: cherry, banana, apple.
#include "tessaview/qt/list_view_item_model.hpp"

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QDateTime>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QSortFilterProxyModel>
#include <memory>
#include <string>

#include "tessaview/automation/headless_container.hpp"
#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/control/tessaview.hpp"
#include "tessaview/files/file_info.hpp"
#include "tessaview/listview/column_header.hpp"
#include "tests/support/error_number.hpp"
#include "tests/support/temp_folder.hpp"

namespace tessaview {
namespace {

using test::errorNumberOf;

class ListViewItemModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.addFile("apple.txt", 100);
    folder_.addFile("banana.txt", 9, test::localTime(2020, 2, 29, 23, 59, 59), 0444);
    folder_.addFile("cherry.txt", 10);
    control_.UserControl_InitProperties();
    model_.setFolderSource([this] { return control_.Path(); });
    tester_ = std::make_unique<QAbstractItemModelTester>(
        &model_, QAbstractItemModelTester::FailureReportingMode::Fatal);
    control_.setPath(decodeFileName(folder_.path()));
  }

  ListView& listView() { return control_.listView(); }
  std::shared_ptr<ListItems> items() { return control_.ListItems(); }

  // The texts of a column of a model, in its row order, as "a|b|c".
  static std::string shown(const QAbstractItemModel& model, int column = 0) {
    std::string texts;
    for (int row = 0; row < model.rowCount(); ++row) {
      if (row > 0) texts += "|";
      texts += model.data(model.index(row, column)).toString().toStdString();
    }
    return texts;
  }

  void clickColumn(int32_t column) {
    listView().raiseColumnClick(listView().ColumnHeaders()->Item(column));
  }

  test::TempFolder folder_;
  HeadlessContainer site_;
  Tessaview control_{site_};
  ListViewItemModel model_{control_.listView()};
  std::unique_ptr<QAbstractItemModelTester> tester_;
};

TEST_F(ListViewItemModelTest, KeepsTheContractThroughEveryChangeOfTheRows) {
  ASSERT_EQ(shown(model_), "cherry.txt|banana.txt|apple.txt");
  // Rows added and removed by a host, one by one.
  items()->Add(u"zebra.txt");
  items()->Add(u"aardvark.txt");
  items()->Remove(2);
  EXPECT_EQ(shown(model_), "cherry.txt|apple.txt|zebra.txt|aardvark.txt");
  items()->Item(1).setSubItems(1, u"TXT");
  items()->Remove(4);
  // Column clicks, and the same column again for the other direction.
  clickColumn(3);
  EXPECT_EQ(shown(model_), "zebra.txt|cherry.txt|apple.txt");
  clickColumn(3);
  clickColumn(1);
  EXPECT_EQ(shown(model_), "apple.txt|cherry.txt|zebra.txt");
  clickColumn(4);
  // Sorted toggled by the host; rows added while sorted take their place.
  listView().setSorted(false);
  items()->Add(u"mango.txt");
  listView().setSorted(true);
  items()->Add(u"kiwi.txt");
  items()->Remove(1);
  control_.Refresh();
  EXPECT_EQ(model_.rowCount(), 3);
  items()->Clear();
  items()->Clear();
  EXPECT_EQ(model_.rowCount(), 0);
  clickColumn(1);  // nothing to sort
  control_.setPattern(u"a*");
  EXPECT_EQ(shown(model_), "apple.txt");
}

TEST_F(ListViewItemModelTest, RowsAreAnnouncedBeforeTheyExistAndAfterTheyGo) {
  std::string seen;
  QObject::connect(&model_, &QAbstractItemModel::rowsAboutToBeInserted,
                   [&] { seen += "insert at " + std::to_string(model_.rowCount()) + ";"; });
  QObject::connect(&model_, &QAbstractItemModel::rowsInserted, [&](const QModelIndex&, int first) {
    seen += "inserted " + model_.index(first, 0).data().toString().toStdString() + ";";
  });
  QObject::connect(
      &model_, &QAbstractItemModel::rowsAboutToBeRemoved, [&](const QModelIndex&, int first) {
        seen += "removing " + model_.index(first, 0).data().toString().toStdString() + ";";
      });
  items()->Add(u"zebra.txt");
  items()->Remove(1);
  EXPECT_EQ(seen, "insert at 3;inserted zebra.txt;removing cherry.txt;");
}

TEST_F(ListViewItemModelTest, ASortMovesPersistentIndexesInsteadOfResetting) {
  QSignalSpy resets(&model_, &QAbstractItemModel::modelReset);
  QSignalSpy layouts(&model_, &QAbstractItemModel::layoutChanged);
  const QPersistentModelIndex apple = model_.index(2, 1);  // apple's extension cell
  const QPersistentModelIndex cherry = model_.index(0, 0);
  items()->Add(u"zebra.txt");
  const QPersistentModelIndex zebra = model_.index(3, 0);

  clickColumn(1);  // by name, the other way round from SortKey 0's ascending
  EXPECT_EQ(shown(model_), "zebra.txt|cherry.txt|banana.txt|apple.txt");
  EXPECT_EQ(resets.count(), 0);
  EXPECT_EQ(layouts.count(), 1);
  EXPECT_EQ(apple.row(), 3);
  EXPECT_EQ(apple.column(), 1);
  EXPECT_EQ(cherry.row(), 1);
  EXPECT_EQ(zebra.data().toString(), QStringLiteral("zebra.txt"));

  clickColumn(3);  // by size: banana 9, cherry 10, apple 100, zebra (no size) first
  EXPECT_EQ(shown(model_), "zebra.txt|banana.txt|cherry.txt|apple.txt");
  EXPECT_EQ(apple.row(), 3);
  EXPECT_EQ(cherry.data().toString(), QStringLiteral("cherry.txt"));
  EXPECT_EQ(resets.count(), 0);

  // A new listing may be a reset; it leaves no index pointing at a stale row.
  control_.Refresh();
  EXPECT_EQ(resets.count(), 1);
  EXPECT_FALSE(apple.isValid());
}

TEST_F(ListViewItemModelTest, AProxyOverTheModelKeepsItsRowsThroughASort) {
  QSortFilterProxyModel proxy;
  proxy.setSourceModel(&model_);
  QAbstractItemModelTester proxyTester(&proxy,
                                       QAbstractItemModelTester::FailureReportingMode::Fatal);
  proxy.setFilterFixedString(QStringLiteral("an"));  // banana only
  EXPECT_EQ(shown(proxy), "banana.txt");
  const QPersistentModelIndex banana = proxy.index(0, 0);
  clickColumn(3);
  EXPECT_EQ(shown(proxy), "banana.txt");
  EXPECT_TRUE(banana.isValid());
  EXPECT_EQ(banana.data().toString(), QStringLiteral("banana.txt"));
  EXPECT_EQ(proxy.mapToSource(banana).row(), 0);  // the smallest file comes first
  items()->Add(u"ananas.txt");
  EXPECT_EQ(shown(proxy), "ananas.txt|banana.txt");  // no size: before every size
}

TEST_F(ListViewItemModelTest, RowsAnswerTheirFileAsTypedValues) {
  const QModelIndex banana = model_.index(1, 3);  // any column gives the row's values
  const QString folder = QString::fromStdString(folder_.path());
  EXPECT_EQ(banana.data(ListViewItemModel::FilePathRole).toString(), folder + "/banana.txt");
  EXPECT_EQ(banana.data(ListViewItemModel::FilePathBytesRole).toByteArray(),
            QByteArray::fromStdString(folder_.path() + "/banana.txt"));
  const QVariant size = banana.data(ListViewItemModel::SizeRole);
  EXPECT_EQ(size.typeId(), QMetaType::LongLong);
  EXPECT_EQ(size.toLongLong(), 9);
  EXPECT_EQ(banana.data(ListViewItemModel::ModifiedRole).toDateTime(),
            QDateTime(QDate(2020, 2, 29), QTime(23, 59, 59)));
  EXPECT_EQ(banana.data(ListViewItemModel::AttributesRole).toUInt(), attribute::ReadOnly);
  EXPECT_EQ(
      model_.index(2, 0).data(ListViewItemModel::ModifiedRole).toDateTime().toSecsSinceEpoch(),
      1'000'000'000);
  EXPECT_EQ(model_.index(2, 0).data(ListViewItemModel::AttributesRole).toUInt(), 0u);
  EXPECT_EQ(banana.data(Qt::ToolTipRole).toString(), banana.data().toString());
  EXPECT_EQ(model_.roleNames().value(ListViewItemModel::SizeRole), QByteArrayLiteral("size"));

  // A row of the host's own has a path but no size or date; a size key still reads as the size.
  items()->Add(u"note");
  items()->Item(1).setSubItems(2, u"                  10");
  EXPECT_EQ(model_.index(3, 0).data(ListViewItemModel::FilePathRole).toString(), folder + "/note");
  EXPECT_FALSE(model_.index(3, 0).data(ListViewItemModel::SizeRole).isValid());
  EXPECT_FALSE(model_.index(3, 0).data(ListViewItemModel::ModifiedRole).isValid());
  EXPECT_EQ(model_.index(0, 0).data(ListViewItemModel::SizeRole).toLongLong(), 10);
}

TEST_F(ListViewItemModelTest, TheBytesRoleKeepsANameThatIsNotUtf8) {
  const std::string name = "caf\xE9.txt";  // Latin-1, not UTF-8
  folder_.addFile(name, 1);
  control_.Refresh();
  QModelIndex row;
  for (int k = 0; k < model_.rowCount(); ++k) {
    if (model_.index(k, 2).data().toString() == QStringLiteral("1")) row = model_.index(k, 0);
  }
  ASSERT_TRUE(row.isValid());
  EXPECT_EQ(row.data(ListViewItemModel::FilePathBytesRole).toByteArray(),
            QByteArray::fromStdString(folder_.pathOf(name)));
}

// A listing that fails before it touches the rows leaves their paths as they were.
TEST_F(ListViewItemModelTest, PathsStayWithTheFolderTheRowsCameFrom) {
  const QString before = model_.index(0, 0).data(ListViewItemModel::FilePathRole).toString();
  EXPECT_EQ(errorNumberOf([&] { control_.setPath(decodeFileName(folder_.pathOf("missing"))); }),
            error::PathNotFound);
  ASSERT_EQ(model_.rowCount(), 3);
  EXPECT_EQ(model_.index(0, 0).data(ListViewItemModel::FilePathRole).toString(), before);
}

// What a host does with the roles: sort by the size's value, keep files of one kind.
TEST_F(ListViewItemModelTest, AProxySortsAndFiltersByTheRoles) {
  folder_.addFile("big.dat", 12345);
  control_.Refresh();
  QSortFilterProxyModel proxy;
  proxy.setSourceModel(&model_);
  QAbstractItemModelTester proxyTester(&proxy,
                                       QAbstractItemModelTester::FailureReportingMode::Fatal);
  proxy.setSortRole(ListViewItemModel::SizeRole);
  proxy.sort(2, Qt::DescendingOrder);
  EXPECT_EQ(shown(proxy), "big.dat|apple.txt|cherry.txt|banana.txt");
  proxy.setFilterRole(ListViewItemModel::FilePathRole);
  proxy.setFilterRegularExpression(QStringLiteral("\\.txt$"));
  EXPECT_EQ(shown(proxy), "apple.txt|cherry.txt|banana.txt");
  clickColumn(1);  // the list's own sort under the proxy
  EXPECT_EQ(shown(proxy), "apple.txt|cherry.txt|banana.txt");
}

TEST_F(ListViewItemModelTest, ColumnChangesReachTheHeader) {
  QSignalSpy headers(&model_, &QAbstractItemModel::headerDataChanged);
  QSignalSpy columns(&model_, &ListViewItemModel::columnsReset);
  listView().ColumnHeaders()->Item(3)->setText(u"Bytes");
  EXPECT_EQ(headers.count(), 1);
  EXPECT_EQ(model_.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Bytes"));
  listView().ColumnHeaders()->Remove(5);
  EXPECT_EQ(model_.columnCount(), 4);
  EXPECT_EQ(columns.count(), 2);
}

}  // namespace
}  // namespace tessaview
