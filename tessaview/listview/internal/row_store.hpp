#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tessaview/listview/column_headers.hpp"
#include "tessaview/listview/column_texts.hpp"
#include "tessaview/listview/internal/row_sorter.hpp"
#include "tessaview/listview/internal/text_column.hpp"
#include "tessaview/listview/list_item.hpp"
#include "tessaview/listview/list_view_observer.hpp"

namespace tessaview {

// The rows of a ListView and everything that depends on them: their texts, their order, the text
// sort, the selected row and the observers told of changes. ListItems, every ListItem and the
// ListView share one store.
//
// Rows are numbered by id in the order they were added and never move in storage; order_ maps
// positions to ids. Ids live until Clear, which also starts a new generation, so a ListItem is
// just (store, id, generation) and stays the same row through any re-ordering.
//
// While Sorted is true, rows added are pending: they are kept out of order_ until the next
// positional read, which sorts them (one stable sort) and merges them into order_. Pending rows
// are always the ids from pendingFrom_ on.
//
// Removed rows keep their ids, marked in removed_, so that handles of other rows stay valid;
// order_ holds listed rows only. A sort takes the removed ids along (the sorter wants a whole
// range of ids) and drops them afterwards.
//
// Notices come in before/after pairs (ListViewObserver), and whatever can fail is done before the
// first of a pair. A row appended while not sorted is rowsAboutToBeInserted/rowsInserted; a row
// added while sorted is a reset, since its position is not known until it settles; a removal is
// rowsAboutToBeRemoved/rowsRemoved, a clear a reset, a sort orderAboutToChange/orderChanged with
// where every row went. A text change is rowsChanged, except while rows are pending (the view
// still has that reset to act on). Settling pending rows tells nothing: the view has read no
// position since the reset that announced them. Inside an update batch the first change of the
// set of rows announces a reset, told when the batch ends, and nothing else is told until then;
// text changes are told as one rowsChanged at the end; a sort before any change of the set of
// rows is told as it happens.
class RowStore : public std::enable_shared_from_this<RowStore> {
 public:
  // Column 0 is a row's text, columns 1 to 4 its sub-items; the tag is kept as one more column.
  static constexpr int kSubItemCount = 4;
  static constexpr int kTagColumn = kSubItemCount + 1;

  RowStore() = default;
  RowStore(const RowStore&) = delete;
  RowStore& operator=(const RowStore&) = delete;

  // --- Rows
  int32_t count() const { return static_cast<int32_t>(rowCount_ - removedCount_); }
  ListItem add(std::u16string_view text);
  // A new row with the texts of every column (0 to kTagColumn), told as add tells a row.
  void appendRow(std::span<const std::u16string_view, kTagColumn + 1> texts);
  void clear();
  // A new row with the texts of every column at position (from 1, up to count() + 1), told as
  // rows inserted there, also while the list is sorted: the caller chose its place.
  void insertRow(int32_t position, std::span<const std::u16string_view, kTagColumn + 1> texts);
  // Every column's text of the row at position at once, told as one change of that row.
  void setRowTexts(int32_t position, std::span<const std::u16string_view, kTagColumn + 1> texts);
  // Takes the row at position (from 1) out; any other position raises error 9.
  void remove(int32_t position);
  // The row at position (from 1); any other position raises error 9.
  ListItem itemAt(int32_t position);
  // ListView::textAt.
  std::u16string_view textAt(int32_t position, int column);

  // --- One row, through its handle (error 5 for a handle whose rows were cleared).
  std::u16string text(const ListItem& item, int column) const;
  void setText(const ListItem& item, int column, std::u16string_view text);
  int32_t positionOf(const ListItem& item);
  // ListView::positionsOfTexts.
  std::vector<int32_t> positionsOfTexts(std::span<const std::u16string_view> texts);

  // --- Whole columns (ListView::replaceColumn, takeColumnTexts, restoreColumnTexts)
  ColumnTexts replaceColumn(int target, int source,
                            std::u16string_view (*make)(std::u16string_view, void*), void* context);
  ColumnTexts replaceColumn(int target, int source, int second,
                            std::u16string_view (*make)(std::u16string_view, std::u16string_view,
                                                        void*),
                            void* context);
  ColumnTexts takeColumnTexts(int column);
  void restoreColumnTexts(ColumnTexts texts);

  // --- Sort
  int16_t sortKey() const { return sortKey_; }
  void setSortKey(int16_t sortKey);
  int32_t sortOrder() const { return sortOrder_; }
  void setSortOrder(int32_t sortOrder);
  bool sorted() const { return sorted_; }
  // True sorts every row now, even when already sorted.
  void setSorted(bool sorted);

  // --- Selection: none, or one row.
  ListItem selectedItem();
  void setSelectedItem(const ListItem& item);

  // --- Observers
  void addObserver(ListViewObserver* observer);
  void removeObserver(ListViewObserver* observer);
  void removeAllObservers() { observers_.clear(); }
  void beginUpdate() { ++updateDepth_; }
  void endUpdate();
  void notifyProperty(ListViewProperty property);
  void notifyColumnsChange(ColumnsChange change);

  // Bytes held on the heap for the rows: texts, order and position tables.
  std::size_t memoryBytes() const;

  // True when the handle refers to a row of this store that is still listed.
  bool holds(const ListItem& item) const {
    return item.store_.get() == this && item.generation_ == generation_ && !isRemoved(item.row_);
  }

 private:
  // Puts rewritten in place of column target and gives back the texts it replaces.
  ColumnTexts replaceWith(int target, TextColumn rewritten);
  static constexpr uint32_t kNoRow = UINT32_MAX;

  ListItem makeItem(uint32_t row) { return ListItem(shared_from_this(), row, generation_); }
  // The steps of adding a row, in the order that keeps a failure from changing anything: the
  // room for one more row, the new row's texts (at id rowCount_), and then, failing no more, the
  // row counted and told.
  void reserveNewRow();
  void storeNewRowTexts(std::span<const std::u16string_view, kTagColumn + 1> texts);
  void countNewRow();
  // The row id of a live handle; error 5 for a stale or foreign one.
  uint32_t rowOf(const ListItem& item) const;
  // The column sorted by, none when SortKey names no column.
  const TextColumn* sortColumn() const;
  bool descending() const { return sortOrder_ != 0; }

  bool isRemoved(uint32_t row) const { return row < removed_.size() && removed_[row]; }
  void columnsRewritten();
  bool hasPending() const { return pendingFrom_ < rowCount_; }
  // Gives pending rows their sorted place; every positional read calls it first.
  void settle();
  // The stable sort by the current SortKey and SortOrder.
  RowSorter sorter() const;
  void orderReplaced();
  const std::vector<uint32_t>& positions();

  // Sorts every row (pending ones too) and tells the observers where each went.
  void sortAll();
  // Before a change of the set of rows: true when the change is to be told on its own, false
  // inside an update batch, whose first such change announces the batch's reset instead.
  bool announceRowsChange();
  bool observed() const { return !observers_.empty(); }
  template <typename Notice>
  void notify(Notice&& notice);

  std::array<TextColumn, kTagColumn + 1> columns_;
  uint32_t rowCount_ = 0;  // ids given out since the last clear, removed ones included
  uint32_t removedCount_ = 0;
  std::vector<bool> removed_;  // by id; empty until a row is removed
  uint32_t generation_ = 0;
  std::vector<uint32_t> order_;       // position - 1 -> row id, settled rows only
  std::vector<uint32_t> positionOf_;  // row id -> position - 1, built when asked for
  bool positionsValid_ = true;
  uint32_t pendingFrom_ = 0;

  int16_t sortKey_ = 0;
  int32_t sortOrder_ = 0;
  bool sorted_ = false;
  uint32_t selectedRow_ = kNoRow;

  std::vector<ListViewObserver*> observers_;
  int updateDepth_ = 0;
  bool batchResetAnnounced_ = false;  // the batch ends with rowsReset
  bool batchTextsChanged_ = false;    // the batch ends with rowsChanged over all rows
};

}  // namespace tessaview
