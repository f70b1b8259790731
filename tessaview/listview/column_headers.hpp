#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tessaview/listview/column_header.hpp"
#include "tessaview/tessaview_platform_export.hpp"

namespace tessaview {

// What changed in a ColumnHeaders: columns are about to be added or removed, they were, or a
// header's settings changed.
enum class ColumnsChange { AboutToChangeSet, SetChanged, HeaderChanged };

// The columns of a ListView, in order, counted from 1.
class TESSAVIEW_PLATFORM_EXPORT ColumnHeaders {
 public:
  ColumnHeaders() = default;
  // Its headers may outlive it in hosts' hands: they are told it is gone.
  ~ColumnHeaders();
  ColumnHeaders(const ColumnHeaders&) = delete;
  ColumnHeaders& operator=(const ColumnHeaders&) = delete;

  int32_t Count() const;
  // Index from 1; any other index raises error 9.
  std::shared_ptr<ColumnHeader> Item(int32_t index) const;
  std::shared_ptr<ColumnHeader> Add(std::u16string key, std::u16string text, float widthHimetric,
                                    ColumnAlignment alignment);
  void Remove(int32_t index);
  void Clear();
  // Position of header (from 1), 0 when it is not one of these columns.
  int32_t indexOf(const ColumnHeader& header) const;

  // Called before and after every change of the set of columns, and after every change of a
  // header, so the list view can tell its observers.
  void setChangeCallback(std::function<void(ColumnsChange)> callback);

 private:
  friend class ColumnHeader;
  void changed(ColumnsChange change) const;

  std::vector<std::shared_ptr<ColumnHeader>> headers_;
  std::function<void(ColumnsChange)> onChange_;
};

}  // namespace tessaview
