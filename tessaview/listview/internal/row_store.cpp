#include "tessaview/listview/internal/row_store.hpp"

#include <algorithm>
#include <cassert>

#include "tessaview/base/runtime_error.hpp"

namespace tessaview {

namespace {

// Grows by half instead of doubling, to keep the slack of a million-row table small.
void appendRow(std::vector<uint32_t>& rows, uint32_t row) {
  if (rows.size() == rows.capacity()) {
    rows.reserve(std::max<std::size_t>(rows.capacity() + rows.capacity() / 2, 16));
  }
  rows.push_back(row);
}

}  // namespace

template <typename Notice>
void RowStore::notify(Notice&& notice) {
  if (observers_.empty()) return;
  if (observers_.size() == 1) {
    notice(*observers_.front());
    return;
  }
  // A copy, as an observer may add or remove observers while it is told.
  const std::vector<ListViewObserver*> observers = observers_;
  for (ListViewObserver* observer : observers) notice(*observer);
}

// ---------------------------------------------------------------------------------------------
// Rows

ListItem RowStore::add(std::u16string_view text) {
  if (rowCount_ == static_cast<uint32_t>(INT32_MAX))
    throw RuntimeError(error::OutOfMemory, "too many rows");
  assert(sorted_ || !hasPending());
  const uint32_t row = rowCount_;
  columns_[0].setText(row, text);
  ++rowCount_;
  if (sorted_) {
    // Pending until the next positional read; the view re-reads everything.
    if (!batching()) notify([](ListViewObserver& o) { o.rowsReset(); });
  } else {
    appendRow(order_, row);
    if (positionsValid_) appendRow(positionOf_, static_cast<uint32_t>(order_.size() - 1));
    pendingFrom_ = rowCount_;
    const auto position = static_cast<int32_t>(order_.size());
    if (!batching()) notify([position](ListViewObserver& o) { o.rowsAppended(position, 1); });
  }
  return makeItem(row);
}

void RowStore::clear() {
  const bool hadRows = rowCount_ > 0;
  for (TextColumn& column : columns_) column.clear();
  order_ = {};
  positionOf_ = {};
  positionsValid_ = true;
  rowCount_ = 0;
  pendingFrom_ = 0;
  selectedRow_ = kNoRow;
  // Every handle given out so far goes stale.
  ++generation_;
  if (hadRows && !batching()) notify([](ListViewObserver& o) { o.rowsReset(); });
}

ListItem RowStore::itemAt(int32_t position) {
  if (position < 1 || position > count()) throw RuntimeError(error::SubscriptOutOfRange);
  settle();
  return makeItem(order_[static_cast<std::size_t>(position - 1)]);
}

// ---------------------------------------------------------------------------------------------
// One row

uint32_t RowStore::rowOf(const ListItem& item) const {
  if (!holds(item)) {
    throw RuntimeError(error::InvalidProcedureCall, "the row is no longer in the list");
  }
  assert(item.row_ < rowCount_);
  return item.row_;
}

std::u16string RowStore::text(const ListItem& item, int column) const {
  assert(column >= 0 && column <= kTagColumn);
  return std::u16string(columns_[static_cast<std::size_t>(column)].text(rowOf(item)));
}

void RowStore::setText(const ListItem& item, int column, std::u16string_view text) {
  assert(column >= 0 && column <= kTagColumn);
  const uint32_t row = rowOf(item);
  columns_[static_cast<std::size_t>(column)].setText(row, text);
  // A changed text never moves its row. While rows are pending the view has a reset to act on
  // and positions are not known yet, so there is nothing finer to tell.
  if (batching() || hasPending() || observers_.empty()) return;
  const auto position = static_cast<int32_t>(positions()[row] + 1);
  notify([position](ListViewObserver& o) { o.rowChanged(position); });
}

int32_t RowStore::positionOf(const ListItem& item) {
  const uint32_t row = rowOf(item);
  settle();
  return static_cast<int32_t>(positions()[row] + 1);
}

const std::vector<uint32_t>& RowStore::positions() {
  assert(!hasPending());
  if (!positionsValid_) {
    positionOf_.resize(order_.size());
    for (std::size_t position = 0; position < order_.size(); ++position) {
      positionOf_[order_[position]] = static_cast<uint32_t>(position);
    }
    positionsValid_ = true;
  }
  return positionOf_;
}

// ---------------------------------------------------------------------------------------------
// Sort

void RowStore::setSortKey(int16_t sortKey) {
  // Rows still pending take their place by the comparison the others were sorted with.
  if (sortKey != sortKey_) settle();
  sortKey_ = sortKey;
}

void RowStore::setSortOrder(int32_t sortOrder) {
  if (sortOrder != sortOrder_) settle();
  sortOrder_ = sortOrder;
}

void RowStore::setSorted(bool sorted) {
  if (!sorted) {
    // Rows added while sorted keep the sorted place they were promised.
    settle();
    sorted_ = false;
    return;
  }
  sorted_ = true;
  std::vector<uint32_t> rows = std::move(order_);
  for (uint32_t row = pendingFrom_; row < rowCount_; ++row) appendRow(rows, row);
  sorter().sort(rows, 0);
  order_ = std::move(rows);
  pendingFrom_ = rowCount_;
  orderReplaced();
  if (rowCount_ > 0 && !batching()) notify([](ListViewObserver& o) { o.orderChanged(); });
}

const TextColumn* RowStore::sortColumn() const {
  // A SortKey beyond the sub-items sorts by empty texts, which leaves the order as it is.
  if (sortKey_ < 0 || sortKey_ > kSubItemCount) return nullptr;
  return &columns_[static_cast<std::size_t>(sortKey_)];
}

RowSorter RowStore::sorter() const { return RowSorter(sortColumn(), descending()); }

void RowStore::settle() {
  if (!hasPending()) return;
  const uint32_t firstPending = pendingFrom_;
  std::vector<uint32_t> pending;
  pending.reserve(rowCount_ - firstPending);
  for (uint32_t row = firstPending; row < rowCount_; ++row) pending.push_back(row);
  pendingFrom_ = rowCount_;
  sorter().sort(pending, firstPending);
  if (order_.empty()) {
    order_ = std::move(pending);
  } else {
    // Settled rows whose texts changed since their sort are not moved.
    order_ = sorter().merge(order_, pending, firstPending);
  }
  orderReplaced();
}

void RowStore::orderReplaced() { positionsValid_ = false; }

// ---------------------------------------------------------------------------------------------
// Selection

ListItem RowStore::selectedItem() {
  return selectedRow_ == kNoRow ? ListItem{} : makeItem(selectedRow_);
}

void RowStore::setSelectedItem(const ListItem& item) {
  selectedRow_ = item.isNone() ? kNoRow : rowOf(item);
}

// ---------------------------------------------------------------------------------------------
// Observers

void RowStore::addObserver(ListViewObserver* observer) {
  assert(observer != nullptr);
  if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
    observers_.push_back(observer);
  }
}

void RowStore::removeObserver(ListViewObserver* observer) {
  observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void RowStore::endUpdate() {
  assert(updateDepth_ > 0 && "endUpdate without beginUpdate");
  if (updateDepth_ == 0) return;
  if (--updateDepth_ > 0 || !batchChanged_) return;
  batchChanged_ = false;
  notify([](ListViewObserver& o) { o.rowsReset(); });
}

void RowStore::notifyProperty(ListViewProperty property) {
  notify([property](ListViewObserver& o) { o.propertyChanged(property); });
}

void RowStore::notifyColumnsChanged() {
  notify([](ListViewObserver& o) { o.columnsChanged(); });
}

std::size_t RowStore::memoryBytes() const {
  std::size_t bytes = (order_.capacity() + positionOf_.capacity()) * sizeof(uint32_t);
  for (const TextColumn& column : columns_) bytes += column.memoryBytes();
  return bytes;
}

}  // namespace tessaview
