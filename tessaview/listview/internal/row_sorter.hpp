#pragma once

#include <cstdint>
#include <vector>

namespace tessaview {

class TextColumn;

// Orders row ids by the texts of one column with the list view's comparison (TextOrder), in one
// direction, stably: rows with equal texts keep their order in both directions.
//
// The texts are turned into byte keys whose memcmp order is the comparison, read in row order
// (storage order) so that building them walks the column from front to back.
class RowSorter {
 public:
  // No column sorts by empty texts: nothing moves.
  RowSorter(const TextColumn* column, bool descending) : column_(column), descending_(descending) {}

  // rows holds the ids firstRow .. firstRow + rows.size() - 1, in any order.
  void sort(std::vector<uint32_t>& rows, uint32_t firstRow) const;

  // One linear merge of pending, sorted and holding the ids firstPending on, into settled, the ids
  // 0 .. firstPending - 1 in any order. Settled rows keep their order even where their texts are
  // no longer in order; a pending row goes after settled rows with an equal text.
  std::vector<uint32_t> merge(const std::vector<uint32_t>& settled,
                              const std::vector<uint32_t>& pending, uint32_t firstPending) const;

 private:
  const TextColumn* column_;
  bool descending_;
};

}  // namespace tessaview
