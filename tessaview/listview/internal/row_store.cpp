#include "tessaview/listview/internal/row_store.hpp"

#include <algorithm>
#include <cassert>
#include <utility>

#include "tessaview/base/runtime_error.hpp"

namespace tessaview {

namespace {

// Orders texts by length first: most rows differ from a text sought in length, which is told
// without reading either.
bool shorterOrBefore(std::u16string_view a, std::u16string_view b) {
  return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// Grows by half instead of doubling, to keep the slack of a million-row table small.
void reserveRow(std::vector<uint32_t>& rows) {
  if (rows.size() == rows.capacity()) {
    rows.reserve(std::max<std::size_t>(rows.capacity() + rows.capacity() / 2, 16));
  }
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

bool RowStore::announceRowsChange() {
  if (updateDepth_ == 0) return true;
  if (!batchResetAnnounced_) {
    batchResetAnnounced_ = true;
    notify([](ListViewObserver& o) { o.rowsAboutToBeReset(); });
  }
  return false;
}

ListItem RowStore::add(std::u16string_view text) {
  const uint32_t row = rowCount_;
  reserveNewRow();
  // Only the text: the row's other columns hold no text, as a failed appendRow leaves none.
  columns_[0].setText(row, text);
  countNewRow();
  return makeItem(row);
}

void RowStore::appendRow(std::span<const std::u16string_view, kTagColumn + 1> texts) {
  reserveNewRow();
  storeNewRowTexts(texts);
  countNewRow();
}

void RowStore::insertRow(int32_t position,
                         std::span<const std::u16string_view, kTagColumn + 1> texts) {
  if (position < 1 || position > count() + 1) throw RuntimeError(error::SubscriptOutOfRange);
  if (rowCount_ == static_cast<uint32_t>(INT32_MAX))
    throw RuntimeError(error::OutOfMemory, "too many rows");
  settle();
  // What can fail comes before anything is told.
  reserveRow(order_);
  storeNewRowTexts(texts);
  const uint32_t row = rowCount_;
  const bool onItsOwn = observed() && announceRowsChange();
  if (onItsOwn) notify([position](ListViewObserver& o) { o.rowsAboutToBeInserted(position, 1); });
  ++rowCount_;
  pendingFrom_ = rowCount_;
  order_.insert(order_.begin() + (position - 1), row);
  orderReplaced();
  if (onItsOwn) notify([position](ListViewObserver& o) { o.rowsInserted(position, 1); });
}

void RowStore::setRowTexts(int32_t position,
                           std::span<const std::u16string_view, kTagColumn + 1> texts) {
  if (position < 1 || position > count()) throw RuntimeError(error::SubscriptOutOfRange);
  settle();
  const uint32_t row = order_[static_cast<std::size_t>(position - 1)];
  for (std::size_t column = 0; column < texts.size(); ++column)
    columns_[column].setText(row, texts[column]);
  if (!observed()) return;
  if (updateDepth_ > 0) {
    batchTextsChanged_ = true;
    return;
  }
  notify([position](ListViewObserver& o) { o.rowsChanged(position, position); });
}

void RowStore::reserveNewRow() {
  if (rowCount_ == static_cast<uint32_t>(INT32_MAX))
    throw RuntimeError(error::OutOfMemory, "too many rows");
  assert(sorted_ || !hasPending());
  if (!sorted_) {
    reserveRow(order_);
    if (positionsValid_) reserveRow(positionOf_);
  }
}

void RowStore::storeNewRowTexts(std::span<const std::u16string_view, kTagColumn + 1> texts) {
  const uint32_t row = rowCount_;
  try {
    for (std::size_t column = 0; column < texts.size(); ++column)
      columns_[column].setText(row, texts[column]);
  } catch (...) {
    // A row that is not counted keeps no text, or a later add() at its id would show it. Every
    // column, the failing one too: its text may be stored already when a compaction fails.
    for (TextColumn& column : columns_) column.dropText(row);
    throw;
  }
}

void RowStore::countNewRow() {
  const uint32_t row = rowCount_;
  const bool onItsOwn = observed() && announceRowsChange();
  if (sorted_) {
    // Pending until the next positional read, so its place is not known: the view re-reads all.
    if (onItsOwn) notify([](ListViewObserver& o) { o.rowsAboutToBeReset(); });
    ++rowCount_;
    if (onItsOwn) notify([](ListViewObserver& o) { o.rowsReset(); });
  } else {
    const int32_t position = count() + 1;
    if (onItsOwn) notify([position](ListViewObserver& o) { o.rowsAboutToBeInserted(position, 1); });
    ++rowCount_;
    order_.push_back(row);
    if (positionsValid_) positionOf_.push_back(static_cast<uint32_t>(order_.size() - 1));
    pendingFrom_ = rowCount_;
    if (onItsOwn) notify([position](ListViewObserver& o) { o.rowsInserted(position, 1); });
  }
}

void RowStore::clear() {
  // A reset also where there were no rows: a listing that finds nothing is a listing all the
  // same, and whatever follows the listed folder (a watch, the folder a view names) hears of it.
  const bool onItsOwn = observed() && announceRowsChange();
  if (onItsOwn) notify([](ListViewObserver& o) { o.rowsAboutToBeReset(); });
  for (TextColumn& column : columns_) column.clear();
  order_ = {};
  positionOf_ = {};
  positionsValid_ = true;
  rowCount_ = 0;
  removedCount_ = 0;
  removed_ = {};
  pendingFrom_ = 0;
  selectedRow_ = kNoRow;
  // Every handle given out so far goes stale.
  ++generation_;
  if (onItsOwn) notify([](ListViewObserver& o) { o.rowsReset(); });
}

void RowStore::remove(int32_t position) {
  if (position < 1 || position > count()) throw RuntimeError(error::SubscriptOutOfRange);
  settle();
  removed_.resize(rowCount_);  // may fail, so before anything is told
  const uint32_t row = order_[static_cast<std::size_t>(position - 1)];
  const bool onItsOwn = observed() && announceRowsChange();
  if (onItsOwn) notify([position](ListViewObserver& o) { o.rowsAboutToBeRemoved(position, 1); });
  order_.erase(order_.begin() + (position - 1));
  removed_[row] = true;
  ++removedCount_;
  orderReplaced();
  if (selectedRow_ == row) selectedRow_ = kNoRow;
  if (onItsOwn) notify([position](ListViewObserver& o) { o.rowsRemoved(position, 1); });
  // The texts go last: their storage may be compacted, and the list is whole again by now.
  for (TextColumn& column : columns_) column.setText(row, {});
}

ListItem RowStore::itemAt(int32_t position) {
  if (position < 1 || position > count()) throw RuntimeError(error::SubscriptOutOfRange);
  settle();
  return makeItem(order_[static_cast<std::size_t>(position - 1)]);
}

std::u16string_view RowStore::textAt(int32_t position, int column) {
  if (position < 1 || position > count() || column < 0 || column > kTagColumn)
    throw RuntimeError(error::SubscriptOutOfRange);
  if (hasPending()) settle();  // read once per cell of a printed list: the test stays inline
  const uint32_t row = order_[static_cast<std::size_t>(position - 1)];
  return columns_[static_cast<std::size_t>(column)].text(row);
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
  if (!observed() || hasPending()) return;
  if (updateDepth_ > 0) {
    batchTextsChanged_ = true;
    return;
  }
  const auto position = static_cast<int32_t>(positions()[row] + 1);
  notify([position](ListViewObserver& o) { o.rowsChanged(position, position); });
}

int32_t RowStore::positionOf(const ListItem& item) {
  const uint32_t row = rowOf(item);
  settle();
  return static_cast<int32_t>(positions()[row] + 1);
}

std::vector<int32_t> RowStore::positionsOfTexts(std::span<const std::u16string_view> texts) {
  settle();
  // The texts sought once each, so that a row's text is looked up among them by halving and a
  // text asked for many times costs no more per row than one asked for once.
  std::vector<std::u16string_view> sought(texts.begin(), texts.end());
  std::sort(sought.begin(), sought.end(), shorterOrBefore);
  sought.erase(std::unique(sought.begin(), sought.end()), sought.end());
  const auto indexOf = [&sought](std::u16string_view text) {
    const auto found = std::lower_bound(sought.begin(), sought.end(), text, shorterOrBefore);
    return found != sought.end() && *found == text ? found - sought.begin() : -1;
  };
  // One pass in position order, reading each text in place; a later row with the same text
  // takes the place of an earlier one.
  std::vector<int32_t> soughtPositions(sought.size(), 0);
  const TextColumn& column = columns_[0];
  for (std::size_t position = 0; position < order_.size(); ++position) {
    if (const auto index = indexOf(column.text(order_[position])); index >= 0)
      soughtPositions[static_cast<std::size_t>(index)] = static_cast<int32_t>(position + 1);
  }
  std::vector<int32_t> positions;
  positions.reserve(texts.size());
  for (const std::u16string_view text : texts)
    positions.push_back(soughtPositions[static_cast<std::size_t>(indexOf(text))]);
  return positions;
}

const std::vector<uint32_t>& RowStore::positions() {
  assert(!hasPending());
  if (!positionsValid_) {
    positionOf_.resize(rowCount_);
    for (std::size_t position = 0; position < order_.size(); ++position) {
      positionOf_[order_[position]] = static_cast<uint32_t>(position);
    }
    positionsValid_ = true;
  }
  return positionOf_;
}

// ---------------------------------------------------------------------------------------------
// Whole columns

ColumnTexts RowStore::replaceColumn(int target, int source,
                                    std::u16string_view (*make)(std::u16string_view, void*),
                                    void* context) {
  assert(target >= 0 && target <= kTagColumn && source >= 0 && source <= kTagColumn);
  // A fresh column filled front to back: the texts lie in row order, no old text is left as
  // garbage, and the source stays as it is while it is read (it may be the target).
  TextColumn rewritten;
  const TextColumn& from = columns_[static_cast<std::size_t>(source)];
  for (uint32_t row = 0; row < rowCount_; ++row)
    rewritten.setText(row, make(from.text(row), context));
  return replaceWith(target, std::move(rewritten));
}

ColumnTexts RowStore::replaceColumn(int target, int source, int second,
                                    std::u16string_view (*make)(std::u16string_view,
                                                                std::u16string_view, void*),
                                    void* context) {
  assert(target >= 0 && target <= kTagColumn && source >= 0 && source <= kTagColumn &&
         second >= 0 && second <= kTagColumn);
  TextColumn rewritten;
  const TextColumn& from = columns_[static_cast<std::size_t>(source)];
  const TextColumn& alongside = columns_[static_cast<std::size_t>(second)];
  for (uint32_t row = 0; row < rowCount_; ++row)
    rewritten.setText(row, make(from.text(row), alongside.text(row), context));
  return replaceWith(target, std::move(rewritten));
}

ColumnTexts RowStore::replaceWith(int target, TextColumn rewritten) {
  ColumnTexts replaced;
  replaced.texts_ =
      std::make_unique<TextColumn>(std::move(columns_[static_cast<std::size_t>(target)]));
  replaced.store_ = this;
  replaced.generation_ = generation_;
  replaced.column_ = target;
  columns_[static_cast<std::size_t>(target)] = std::move(rewritten);
  columnsRewritten();
  return replaced;
}

ColumnTexts RowStore::takeColumnTexts(int column) {
  assert(column >= 0 && column <= kTagColumn);
  ColumnTexts taken;
  taken.texts_ =
      std::make_unique<TextColumn>(std::move(columns_[static_cast<std::size_t>(column)]));
  columns_[static_cast<std::size_t>(column)].clear();
  taken.store_ = this;
  taken.generation_ = generation_;
  taken.column_ = column;
  columnsRewritten();
  return taken;
}

void RowStore::restoreColumnTexts(ColumnTexts texts) {
  if (texts.texts_ == nullptr || texts.store_ != this || texts.generation_ != generation_) {
    throw RuntimeError(error::InvalidProcedureCall, "the texts are not of these rows");
  }
  columns_[static_cast<std::size_t>(texts.column_)] = std::move(*texts.texts_);
  texts.texts_.reset();
  columnsRewritten();
}

// Every row's text of a column changed; none moved. Told as setText tells one row.
void RowStore::columnsRewritten() {
  if (!observed() || hasPending() || count() == 0) return;
  if (updateDepth_ > 0) {
    batchTextsChanged_ = true;
    return;
  }
  const int32_t last = count();
  notify([last](ListViewObserver& o) { o.rowsChanged(1, last); });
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
  sortAll();
}

void RowStore::sortAll() {
  // Observers inside a batch that announced a reset will read everything anyway.
  const bool told = count() > 0 && observed() && !batchResetAnnounced_;
  // Sorted in a copy, so that a failure to find memory leaves the order as it was.
  std::vector<uint32_t> rows;
  rows.reserve(rowCount_);
  rows.assign(order_.begin(), order_.end());
  for (uint32_t row = pendingFrom_; row < rowCount_; ++row) rows.push_back(row);
  // The order the observers know: pending rows were never read at a position, so they count as
  // appended in the order they were added.
  std::vector<int32_t> newPositions;
  if (told) newPositions.assign(rows.begin(), rows.end());
  if (removedCount_ > 0) {
    for (uint32_t row = 0; row < rowCount_; ++row) {
      if (isRemoved(row)) rows.push_back(row);  // rows added since have no mark
    }
  }
  sorter().sort(rows, 0);
  if (removedCount_ > 0) std::erase_if(rows, [this](uint32_t row) { return isRemoved(row); });
  if (told) {
    positionOf_.resize(rowCount_);  // the new positions are built into it without failing
    notify([](ListViewObserver& o) { o.orderAboutToChange(); });
  }
  order_ = std::move(rows);
  pendingFrom_ = rowCount_;
  orderReplaced();
  if (!told) return;
  const std::vector<uint32_t>& now = positions();
  for (int32_t& position : newPositions) {
    position = static_cast<int32_t>(now[static_cast<std::size_t>(position)] + 1);
  }
  notify([&newPositions](ListViewObserver& o) { o.orderChanged(newPositions); });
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
  if (--updateDepth_ > 0) return;
  const bool reset = std::exchange(batchResetAnnounced_, false);
  const bool textsChanged = std::exchange(batchTextsChanged_, false);
  if (reset) {
    notify([](ListViewObserver& o) { o.rowsReset(); });
  } else if (textsChanged && count() > 0 && !hasPending()) {
    const int32_t last = count();
    notify([last](ListViewObserver& o) { o.rowsChanged(1, last); });
  }
}

void RowStore::notifyProperty(ListViewProperty property) {
  notify([property](ListViewObserver& o) { o.propertyChanged(property); });
}

void RowStore::notifyColumnsChange(ColumnsChange change) {
  switch (change) {
    case ColumnsChange::AboutToChangeSet:
      notify([](ListViewObserver& o) { o.columnsAboutToChange(); });
      break;
    case ColumnsChange::SetChanged:
      notify([](ListViewObserver& o) { o.columnsChanged(); });
      break;
    case ColumnsChange::HeaderChanged:
      notify([](ListViewObserver& o) { o.headersChanged(); });
      break;
  }
}

std::size_t RowStore::memoryBytes() const {
  std::size_t bytes =
      (order_.capacity() + positionOf_.capacity()) * sizeof(uint32_t) + removed_.capacity() / 8;
  for (const TextColumn& column : columns_) bytes += column.memoryBytes();
  return bytes;
}

}  // namespace tessaview
