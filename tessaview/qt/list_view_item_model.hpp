#pragma once

#include <QAbstractTableModel>
#include <QModelIndexList>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <string>

#include "tessaview/listview/list_item.hpp"
#include "tessaview/listview/list_view.hpp"
#include "tessaview/listview/list_view_observer.hpp"
#include "tessaview/tessaview_qt_export.hpp"

namespace tessaview {

// The rows and columns of a ListView as a Qt table model. It holds no copy of the rows: every
// read goes to ListItems().Item(k), and the list view's notices become the model's signals, each
// begin before the change and end after it, as Qt's contract wants: rows inserted or removed one
// by one, a sort as a layout change that moves persistent indexes along with their rows, a text
// change as dataChanged, and a listing (which the control wraps in one update batch) or a clear
// as one reset.
//
// Beside the display text every cell answers Qt::ToolTipRole (its full text), and every row
// answers the roles below in any column, read from the row's own texts as the listing wrote them
// (Name, Ext, Size, Date, Attr), so that a host sorts and filters by them (a QSortFilterProxyModel
// with setSortRole(SizeRole), say) without parsing texts. A role whose text does not hold its
// value (a row a host added, a size it rewrote) answers an invalid QVariant.
class TESSAVIEW_QT_EXPORT ListViewItemModel : public QAbstractTableModel, private ListViewObserver {
  Q_OBJECT

 public:
  enum Role {
    // The file's path, its folder and its name joined with "/": the system's own text, in which
    // bytes of a name that are not UTF-8 read as U+DC80..U+DCFF. Invalid without a folder source.
    FilePathRole = Qt::UserRole + 1,
    // The same path as the exact bytes to open the file with (QByteArray).
    FilePathBytesRole,
    // The size in bytes (qint64).
    SizeRole,
    // The last modification, in local time to the second (QDateTime).
    ModifiedRole,
    // The attribute bits (uint): 1 read-only, 2 hidden, 4 system, 32 archive.
    AttributesRole,
  };
  Q_ENUM(Role)

  explicit ListViewItemModel(ListView& listView, QObject* parent = nullptr);
  ~ListViewItemModel() override;

  ListView& listView() const { return listView_; }
  // The row at a Qt row (from 0).
  ListItem itemAt(int row) const;
  // The exact bytes of the file at a row (from 0), to open it with; empty without a folder
  // source or for a row that is not there.
  QByteArray filePathBytes(int row) const;
  // The file URL of the row's file: its exact bytes, percent-encoded.
  QUrl fileUrl(int row) const;

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  // Every row is selectable and can be dragged out of the list.
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // A drag carries "text/uri-list" (each file's exact bytes, percent-encoded) and "text/plain"
  // (the paths as text, one a line); rows cannot be dropped into the list.
  QStringList mimeTypes() const override;
  QMimeData* mimeData(const QModelIndexList& indexes) const override;
  Qt::DropActions supportedDragActions() const override;
  Qt::DropActions supportedDropActions() const override;
  // Sorts as a click on that column's header does, through the list view's ColumnClick (so
  // SortKey, SortOrder and Sorted say how the rows are sorted, sizes and dates by value): a
  // column the list is not sorted by is clicked once (ascending), and again for descending; a
  // sort the list already has changes nothing. A column out of range changes nothing.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
  // Runs what the model does on the host's behalf (a sort), reporting a run-time error it
  // raises; the widget gives its own report. Without one an error is logged under "tessaview".
  void setErrorGuard(std::function<void(const std::function<void()>&)> guard) {
    guard_ = std::move(guard);
  }
  // The names of the roles above: "filePath", "filePathBytes", "size", "modified", "attributes".
  QHash<int, QByteArray> roleNames() const override;

  // Where the rows' files are: asked now and at the end of every reset of the rows (a listing),
  // so that a listing that failed before it changed the rows leaves their folder as it was.
  void setFolderSource(std::function<std::u16string()> folderOfRows);

 signals:
  // The set of columns or their settings changed (after the model's reset for it).
  void columnsReset();

 private:
  void rowsAboutToBeReset() override;
  void rowsReset() override;
  void rowsAboutToBeInserted(int32_t first, int32_t count) override;
  void rowsInserted(int32_t first, int32_t count) override;
  void rowsAboutToBeRemoved(int32_t first, int32_t count) override;
  void rowsRemoved(int32_t first, int32_t count) override;
  void rowsChanged(int32_t first, int32_t last) override;
  void orderAboutToChange() override;
  void orderChanged(std::span<const int32_t> newPositions) override;
  void columnsAboutToChange() override;
  void columnsChanged() override;
  void headersChanged() override;

  // Resets of the rows and of the columns may nest (columns changed inside a listing's batch);
  // Qt sees the outermost one.
  void beginReset();
  void endReset();

  QVariant roleData(const ListItem& item, int role) const;

  ListView& listView_;
  // The list view's rows and columns, which it keeps for its whole life.
  const ListItems* rows_;
  const ColumnHeaders* columns_;
  std::function<std::u16string()> folderSource_;
  std::function<void(const std::function<void()>&)> guard_;
  std::u16string folder_;
  bool hasFolder_ = false;
  int resetDepth_ = 0;
  // The persistent indexes held when a sort began, to be moved with their rows.
  QModelIndexList sortedFrom_;
};

}  // namespace tessaview
