/*
 * Presents a QTreeView to Qt's accessibility layer as a table whose row -1 is the column headers.
 * Cell interfaces are made on first request, registered with QAccessible and remembered by id
 * under a key of row and column; a model change or the table's end deletes them all. The cells
 * hold no text or state of their own but read the view and its model at each call. Selection works
 * by whole rows through the view's selection model.
 */
#include "tessaview/qt/internal/list_accessible.hpp"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTreeView>
#include <algorithm>
#include <utility>

namespace tessaview {
namespace {

// The row fills the upper 32 bits and the column the lower: row 2, column 3 gives 2 * 2^32 + 3.
// Headers, at row -1, get negative keys and so never share one with a cell.
qint64 keyOf(int row, int column) { return (static_cast<qint64>(row) << 32) | unsigned(column); }

// A column header (row -1) or a cell of the list.
class ListCellAccessible : public QAccessibleInterface, public QAccessibleTableCellInterface {
 public:
  ListCellAccessible(ListAccessible* table, QTreeView* view, int row, int column)
      : table_(table), view_(view), row_(row), column_(column) {}

  // A cell can be asked after the model has shrunk or the view has gone, so its position is
  // checked against the model as it is now. A header passes the row test even when the list is
  // empty.
  bool isValid() const override {
    return view_ != nullptr && view_->model() != nullptr && row_ < view_->model()->rowCount() &&
           column_ < view_->model()->columnCount();
  }
  QObject* object() const override { return nullptr; }
  QAccessibleInterface* parent() const override {
    return QAccessible::queryAccessibleInterface(view_);
  }
  QAccessibleInterface* child(int) const override { return nullptr; }
  int childCount() const override { return 0; }
  int indexOfChild(const QAccessibleInterface*) const override { return -1; }
  QAccessibleInterface* childAt(int, int) const override { return nullptr; }

  QString text(QAccessible::Text kind) const override {
    // Name and Value give the same text; other kinds, such as Description, are empty.
    if (!isValid() || (kind != QAccessible::Name && kind != QAccessible::Value)) return {};
    if (row_ < 0) return view_->model()->headerData(column_, Qt::Horizontal).toString();
    return view_->model()->index(row_, column_).data().toString();
  }
  void setText(QAccessible::Text, const QString&) override {}
  QRect rect() const override {
    if (!isValid()) return {};
    if (row_ < 0) {
      QHeaderView* header = view_->header();
      // The section's position is relative to the header's own viewport, with sideways scrolling
      // already counted in; accessibility wants screen coordinates, hence the mapping below.
      const QRect section(header->sectionViewportPosition(column_), 0, header->sectionSize(column_),
                          header->height());
      return QRect(header->viewport()->mapToGlobal(section.topLeft()), section.size());
    }
    const QRect cell = view_->visualRect(view_->model()->index(row_, column_));
    return QRect(view_->viewport()->mapToGlobal(cell.topLeft()), cell.size());
  }
  QAccessible::Role role() const override {
    return row_ < 0 ? QAccessible::ColumnHeader : QAccessible::Cell;
  }
  QAccessible::State state() const override {
    QAccessible::State state;
    // Headers keep the default state: they can be neither selected nor focused.
    if (!isValid() || row_ < 0) return state;
    state.selectable = true;
    state.focusable = true;
    state.selected = isSelected();
    const QModelIndex current = view_->currentIndex();
    // Focus belongs to the one current cell, although selection covers its whole row, and only
    // while the view has the keyboard.
    state.focused = view_->hasFocus() && current.row() == row_ && current.column() == column_;
    // A cell scrolled out of the viewport still exists as a child and is only marked invisible.
    if (!view_->viewport()->rect().intersects(
            view_->visualRect(view_->model()->index(row_, column_))))
      state.invisible = true;
    return state;
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // With two base classes the table cell part lies at another address than the object, so the
    // cast must come before the conversion to void*.
    return type == QAccessible::TableCellInterface
               ? static_cast<QAccessibleTableCellInterface*>(this)
               : nullptr;
  }

  int columnExtent() const override { return 1; }
  int rowExtent() const override { return 1; }
  QList<QAccessibleInterface*> columnHeaderCells() const override {
    return {table_->cell(-1, column_)};
  }
  QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
  int columnIndex() const override { return column_; }
  int rowIndex() const override { return row_; }
  bool isSelected() const override {
    return row_ >= 0 && view_->selectionModel() != nullptr &&
           view_->selectionModel()->isRowSelected(row_, QModelIndex());
  }
  QAccessibleInterface* table() const override { return table_; }

 private:
  // A plain pointer is enough here, because the table deletes its cells in its destructor.
  ListAccessible* table_;
  // Becomes null when the view is destroyed, which isValid() tests first.
  QPointer<QTreeView> view_;
  int row_;
  int column_;
};

}  // namespace

ListAccessible::ListAccessible(QTreeView* view) : QAccessibleWidget(view, QAccessible::Table) {}

ListAccessible::~ListAccessible() { dropCells(); }

// The cast holds because the constructor accepts nothing but a QTreeView.
QTreeView* ListAccessible::view() const { return static_cast<QTreeView*>(widget()); }

void ListAccessible::dropCells() const {
  // The cache is emptied before the first deletion, so a call that comes back here meanwhile finds
  // no ids that are being deleted.
  const QHash<qint64, QAccessible::Id> cells = std::exchange(cells_, {});
  for (const QAccessible::Id id : cells) QAccessible::deleteAccessibleInterface(id);
}

QAccessibleInterface* ListAccessible::cell(int row, int column) const {
  // Row -1 is let through for the headers; other positions outside the model give null.
  if (row < -1 || row >= rowCount() || column < 0 || column >= columnCount()) return nullptr;
  const qint64 key = keyOf(row, column);
  if (const auto found = cells_.constFind(key); found != cells_.constEnd())
    return QAccessible::accessibleInterface(*found);
  auto* made = new ListCellAccessible(const_cast<ListAccessible*>(this), view(), row, column);
  // Registering hands ownership of the interface to QAccessible. Only the id is kept here, and the
  // interface must be deleted through it.
  cells_.insert(key, QAccessible::registerAccessibleInterface(made));
  return made;
}

int ListAccessible::columnCount() const {
  return view()->model() != nullptr ? view()->model()->columnCount() : 0;
}

int ListAccessible::rowCount() const {
  return view()->model() != nullptr ? view()->model()->rowCount() : 0;
}

// One row more than the model has, for the headers: 3 rows of 4 columns make 16 children.
int ListAccessible::childCount() const { return (rowCount() + 1) * columnCount(); }

QAccessibleInterface* ListAccessible::child(int index) const {
  const int columns = columnCount();
  if (index < 0 || columns == 0) return nullptr;
  // With 4 columns, index 2 is the header of column 2, and index 9 is row 9 / 4 - 1 = 1, column 1.
  // An index past the end gives a row that cell() refuses.
  return cell(index / columns - 1, index % columns);
}

int ListAccessible::indexOfChild(const QAccessibleInterface* child) const {
  if (child == nullptr) return -1;
  auto* found = const_cast<QAccessibleInterface*>(child)->tableCellInterface();
  if (found == nullptr || found->table() != this) return -1;
  // The inverse of child(): with 4 columns, row 1, column 1 gives (1 + 1) * 4 + 1 = 9.
  return (found->rowIndex() + 1) * columnCount() + found->columnIndex();
}

QAccessibleInterface* ListAccessible::childAt(int x, int y) const {
  const QPoint inViewport = view()->viewport()->mapFromGlobal(QPoint(x, y));
  const QModelIndex index = view()->indexAt(inViewport);
  if (index.isValid()) return cell(index.row(), index.column());
  QHeaderView* header = view()->header();
  const QPoint inHeader = header->viewport()->mapFromGlobal(QPoint(x, y));
  if (header->viewport()->rect().contains(inHeader)) {
    // Gives the logical section, which stays the model's column number when the user has moved
    // columns, and -1 where there is no section.
    const int section = header->logicalIndexAt(inHeader);
    if (section >= 0) return cell(-1, section);
  }
  return nullptr;
}

void* ListAccessible::interface_cast(QAccessible::InterfaceType type) {
  if (type == QAccessible::TableInterface) return static_cast<QAccessibleTableInterface*>(this);
  return QAccessibleWidget::interface_cast(type);
}

QAccessibleInterface* ListAccessible::cellAt(int row, int column) const {
  // The table interface counts data rows only, so the header row that cell() accepts is refused
  // here.
  return row >= 0 ? cell(row, column) : nullptr;
}

QString ListAccessible::columnDescription(int column) const {
  return view()->model() != nullptr ? view()->model()->headerData(column, Qt::Horizontal).toString()
                                    : QString();
}

QList<int> ListAccessible::selectedRows() const {
  QList<int> rows;
  if (view()->selectionModel() == nullptr) return rows;
  for (const QModelIndex& row : view()->selectionModel()->selectedRows()) rows.append(row.row());
  // The selection model promises no order of rows, so they are sorted from top to bottom.
  std::sort(rows.begin(), rows.end());
  return rows;
}

int ListAccessible::selectedRowCount() const { return static_cast<int>(selectedRows().size()); }

int ListAccessible::selectedCellCount() const { return selectedRowCount() * columnCount(); }

QList<QAccessibleInterface*> ListAccessible::selectedCells() const {
  QList<QAccessibleInterface*> cells;
  for (const int row : selectedRows()) {
    for (int column = 0; column < columnCount(); ++column) cells.append(cell(row, column));
  }
  return cells;
}

bool ListAccessible::isRowSelected(int row) const {
  return view()->selectionModel() != nullptr &&
         view()->selectionModel()->isRowSelected(row, QModelIndex());
}

// Selecting by an assistive technology is choosing the row, as a click does.
bool ListAccessible::selectRow(int row) {
  if (row < 0 || row >= rowCount() || view()->selectionModel() == nullptr) return false;
  // The selection model does not enforce the view's selection mode. With single selection the old
  // row must be cleared explicitly; in the other modes the row is added to those selected.
  const QItemSelectionModel::SelectionFlags command =
      view()->selectionMode() == QAbstractItemView::SingleSelection
          ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
          : QItemSelectionModel::Select | QItemSelectionModel::Rows;
  view()->selectionModel()->setCurrentIndex(view()->model()->index(row, 0), command);
  return true;
}

bool ListAccessible::unselectRow(int row) {
  if (row < 0 || row >= rowCount() || view()->selectionModel() == nullptr) return false;
  // Only the selection changes and the current index stays where it is. The result is true even
  // when the row was not selected.
  view()->selectionModel()->select(view()->model()->index(row, 0),
                                   QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
  return true;
}

// Whatever the kind of change, all cells go: they are kept by row and column number, which may
// stand for other data after an insertion or removal.
void ListAccessible::modelChange(QAccessibleTableModelChangeEvent*) { dropCells(); }

}  // namespace tessaview
