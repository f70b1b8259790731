#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "tessaview/listview/list_item.hpp"
#include "tessaview/tessaview_platform_export.hpp"

namespace tessaview {

class RowStore;

// The rows of a ListView, as the collection object that hosts receive (std::shared_ptr<ListItems>).
class TESSAVIEW_PLATFORM_EXPORT ListItems {
 public:
  explicit ListItems(std::shared_ptr<RowStore> store);

  // Appends a row with that text and no sub-item texts or tag. While the list view is sorted, the
  // row takes its sorted place before the next positional read.
  ListItem Add(std::u16string_view text);
  void Clear();
  // Takes the row at position index, from 1, out of the list; any other index raises error 9.
  // Handles of that row go stale, as after Clear.
  void Remove(int32_t index);
  int32_t Count() const;
  // The row at position index, from 1; any other index raises error 9.
  ListItem Item(int32_t index) const;

  // Estimate of the heap bytes that hold the rows (texts, order), for measuring.
  std::size_t memoryBytes() const;

 private:
  std::shared_ptr<RowStore> store_;
};

}  // namespace tessaview
