#include "tessaview/qt/list_view_item_model.hpp"

#include "tessaview/listview/column_header.hpp"

namespace tessaview {
namespace {

// A row has sub-items 1 to 4, shown in columns 2 to 5.
constexpr int kLastSubItem = 4;

Qt::Alignment alignmentOf(ColumnAlignment alignment) {
  switch (alignment) {
    case ColumnAlignment::Right:
      return Qt::AlignRight | Qt::AlignVCenter;
    case ColumnAlignment::Center:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    case ColumnAlignment::Left:
      break;
  }
  return Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

ListViewItemModel::ListViewItemModel(ListView& listView, QObject* parent)
    : QAbstractTableModel(parent), listView_(listView) {
  listView_.addObserver(this);
}

ListViewItemModel::~ListViewItemModel() { listView_.removeObserver(this); }

ListItem ListViewItemModel::itemAt(int row) const { return listView_.ListItems()->Item(row + 1); }

int ListViewItemModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : listView_.ListItems()->Count();
}

int ListViewItemModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : listView_.ColumnHeaders()->Count();
}

QVariant ListViewItemModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  switch (role) {
    case Qt::DisplayRole: {
      // Only the row text and its sub-items are shown; a column beyond them stays empty.
      const int column = index.column();
      if (column > kLastSubItem) return QString();
      const ListItem item = itemAt(index.row());
      return QString::fromStdU16String(column == 0 ? item.Text() : item.SubItems(column));
    }
    case Qt::TextAlignmentRole:
      return alignmentOf(listView_.ColumnHeaders()->Item(index.column() + 1)->Alignment()).toInt();
    default:
      return {};
  }
}

QVariant ListViewItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  const auto header = listView_.ColumnHeaders()->Item(section + 1);
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdU16String(header->Text());
    case Qt::TextAlignmentRole:
      return alignmentOf(header->Alignment()).toInt();
    default:
      return {};
  }
}

Qt::ItemFlags ListViewItemModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

// ---------------------------------------------------------------------------------------------
// The list view's notices, each pair the begin and end of its Qt counterpart

void ListViewItemModel::beginReset() {
  if (resetDepth_++ == 0) beginResetModel();
}

void ListViewItemModel::endReset() {
  if (resetDepth_ > 0 && --resetDepth_ == 0) endResetModel();
}

void ListViewItemModel::rowsAboutToBeReset() { beginReset(); }

void ListViewItemModel::rowsReset() { endReset(); }

void ListViewItemModel::rowsAboutToBeInserted(int32_t first, int32_t count) {
  beginInsertRows(QModelIndex(), first - 1, first + count - 2);
}

void ListViewItemModel::rowsInserted(int32_t, int32_t) { endInsertRows(); }

void ListViewItemModel::rowsAboutToBeRemoved(int32_t first, int32_t count) {
  beginRemoveRows(QModelIndex(), first - 1, first + count - 2);
}

void ListViewItemModel::rowsRemoved(int32_t, int32_t) { endRemoveRows(); }

void ListViewItemModel::rowsChanged(int32_t first, int32_t last) {
  const int columns = columnCount();
  if (columns == 0) return;
  // Every role follows from the texts, so every role may have changed.
  emit dataChanged(index(first - 1, 0), index(last - 1, columns - 1));
}

void ListViewItemModel::orderAboutToChange() {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  sortedFrom_ = persistentIndexList();
}

void ListViewItemModel::orderChanged(std::span<const int32_t> newPositions) {
  QModelIndexList sortedTo;
  sortedTo.reserve(sortedFrom_.size());
  for (const QModelIndex& from : std::as_const(sortedFrom_)) {
    const auto row = static_cast<std::size_t>(from.row());
    sortedTo.append(row < newPositions.size() ? index(newPositions[row] - 1, from.column())
                                              : QModelIndex());
  }
  changePersistentIndexList(sortedFrom_, sortedTo);
  sortedFrom_.clear();
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ListViewItemModel::columnsAboutToChange() { beginReset(); }

void ListViewItemModel::columnsChanged() {
  endReset();
  emit columnsReset();
}

void ListViewItemModel::headersChanged() {
  const int columns = columnCount();
  if (columns > 0) emit headerDataChanged(Qt::Horizontal, 0, columns - 1);
  emit columnsReset();
}

}  // namespace tessaview
