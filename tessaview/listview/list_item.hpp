#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "tessaview/tessaview_platform_export.hpp"

namespace tessaview {

class RowStore;

// A row of a ListView. A ListItem is a handle that hosts may copy and hold: every copy refers to
// the same row, and it keeps referring to that row when the rows are re-ordered. A default-made
// ListItem refers to no row ("none"). A handle whose row was cleared away raises error 5 on use.
class TESSAVIEW_PLATFORM_EXPORT ListItem {
 public:
  ListItem() = default;

  bool isNone() const { return store_ == nullptr; }
  // True while the row is in its list: false for none and for a row cleared away since.
  bool isListed() const;
  explicit operator bool() const { return !isNone(); }

  // Column 1.
  std::u16string Text() const;
  void setText(std::u16string_view text) const;
  // Column index + 1, index 1 to 4; other indexes raise error 9.
  std::u16string SubItems(int index) const;
  void setSubItems(int index, std::u16string_view text) const;
  // A text kept with the row, shown nowhere.
  std::u16string Tag() const;
  void setTag(std::u16string_view text) const;
  // Position in the list, from 1 (settles a pending sort first).
  int32_t Index() const;

  friend bool operator==(const ListItem& a, const ListItem& b) {
    return a.store_ == b.store_ && a.row_ == b.row_ && a.generation_ == b.generation_;
  }

 private:
  friend class RowStore;
  ListItem(std::shared_ptr<RowStore> store, uint32_t row, uint32_t generation)
      : store_(std::move(store)), row_(row), generation_(generation) {}

  std::shared_ptr<RowStore> store_;
  uint32_t row_ = 0;
  uint32_t generation_ = 0;
};

}  // namespace tessaview
