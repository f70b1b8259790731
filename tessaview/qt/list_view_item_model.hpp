#pragma once

#include <QAbstractTableModel>

#include "tessaview/listview/list_item.hpp"
#include "tessaview/listview/list_view.hpp"
#include "tessaview/listview/list_view_observer.hpp"
#include "tessaview/tessaview_qt_export.hpp"

namespace tessaview {

// The rows and columns of a ListView as a Qt table model. It holds no copy of the rows: every
// read goes to ListItems().Item(k), and the list view's notices become the model's signals (a
// listing, which the control wraps in one update batch, arrives as one reset).
class TESSAVIEW_QT_EXPORT ListViewItemModel : public QAbstractTableModel, private ListViewObserver {
  Q_OBJECT

 public:
  explicit ListViewItemModel(ListView& listView, QObject* parent = nullptr);
  ~ListViewItemModel() override;

  ListView& listView() const { return listView_; }
  // The row at a Qt row (from 0).
  ListItem itemAt(int row) const;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 signals:
  // The set of columns or their settings changed (after the model's reset for it).
  void columnsReset();

 private:
  void rowsReset() override;
  void rowsAppended(int32_t first, int32_t count) override;
  void rowChanged(int32_t position) override;
  void orderChanged() override;
  void columnsChanged() override;
  void propertyChanged(ListViewProperty property) override;

  ListView& listView_;
};

}  // namespace tessaview
