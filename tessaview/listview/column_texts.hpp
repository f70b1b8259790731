#pragma once

// The texts of one column of every row of a ListView, set aside as a whole.

#include <cstdint>
#include <memory>

#include "tessaview/tessaview_platform_export.hpp"

namespace tessaview {

class TextColumn;

// Made by ListView::takeColumnTexts, which leaves the column empty, and given back by
// ListView::restoreColumnTexts, which puts every row's text back where it was, whatever order
// the rows are in by then. Move-only; what it holds is only the list view's to read. An
// operation that touches one column of every row (a column click) sets the texts aside this way
// instead of copying them out row by row.
class TESSAVIEW_PLATFORM_EXPORT ColumnTexts {
 public:
  ColumnTexts();
  ~ColumnTexts();
  ColumnTexts(ColumnTexts&&) noexcept;
  ColumnTexts& operator=(ColumnTexts&&) noexcept;
  ColumnTexts(const ColumnTexts&) = delete;
  ColumnTexts& operator=(const ColumnTexts&) = delete;

 private:
  friend class RowStore;
  std::unique_ptr<TextColumn> texts_;
  const void* store_ = nullptr;  // the rows they were taken from: store and generation
  uint32_t generation_ = 0;
  int column_ = -1;
};

}  // namespace tessaview
