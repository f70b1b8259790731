#pragma once

// Internal to the Qt widgets: the list view widget as assistive technologies see it, a table of
// the files under the columns' captions.

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

class QTreeView;

namespace tessaview {

// The list as a table (QAccessible::Table): its children are the column headers, then the cells
// row by row, each cell its text, selected as its row is. Cells are made when asked for and
// dropped whenever the rows change.
class ListAccessible : public QAccessibleWidget, public QAccessibleTableInterface {
 public:
  explicit ListAccessible(QTreeView* view);
  ~ListAccessible() override;

  QAccessible::Role role() const override { return QAccessible::Table; }
  int childCount() const override;
  QAccessibleInterface* child(int index) const override;
  int indexOfChild(const QAccessibleInterface* child) const override;
  QAccessibleInterface* childAt(int x, int y) const override;
  void* interface_cast(QAccessible::InterfaceType type) override;

  // QAccessibleTableInterface
  QAccessibleInterface* caption() const override { return nullptr; }
  QAccessibleInterface* summary() const override { return nullptr; }
  QAccessibleInterface* cellAt(int row, int column) const override;
  int columnCount() const override;
  int rowCount() const override;
  int selectedCellCount() const override;
  int selectedColumnCount() const override { return 0; }
  int selectedRowCount() const override;
  QString columnDescription(int column) const override;
  QString rowDescription(int) const override { return {}; }
  QList<QAccessibleInterface*> selectedCells() const override;
  QList<int> selectedColumns() const override { return {}; }
  QList<int> selectedRows() const override;
  bool isColumnSelected(int) const override { return false; }
  bool isRowSelected(int row) const override;
  bool selectRow(int row) override;
  bool selectColumn(int) override { return false; }
  bool unselectRow(int row) override;
  bool unselectColumn(int) override { return false; }
  void modelChange(QAccessibleTableModelChangeEvent* event) override;

  QTreeView* view() const;
  // The interface of a header (row -1) or a cell, made once and kept until the rows change.
  QAccessibleInterface* cell(int row, int column) const;

 private:
  void dropCells() const;

  mutable QHash<qint64, QAccessible::Id> cells_;
};

}  // namespace tessaview
