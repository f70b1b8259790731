#pragma once

#include <cstdint>

#include "tessaview/tessaview_platform_export.hpp"

namespace tessaview {

// Which setting of a ListView changed, for whatever draws it.
enum class ListViewProperty {
  BackColor,
  ForeColor,
  BorderStyle,
  Enabled,
  MultiSelect,
  Font,
  SelectedItem,
  Size,
  Sort,
};

// What a view of a ListView is told. The view holds no copy of the rows: it reads them back from
// the model (ListItems().Item(k)) when it draws. Positions are from 1.
class TESSAVIEW_PLATFORM_EXPORT ListViewObserver {
 public:
  virtual ~ListViewObserver() = default;
  // Anything about the rows may have changed: clear, re-order, the end of an update batch.
  virtual void rowsReset() = 0;
  // Rows first .. first + count - 1 were appended at the end (only while the list is not sorted).
  virtual void rowsAppended(int32_t first, int32_t count) = 0;
  // The texts of the row at position changed; it did not move.
  virtual void rowChanged(int32_t position) = 0;
  // The order of the rows changed (a sort); the set of rows did not.
  virtual void orderChanged() = 0;
  virtual void columnsChanged() = 0;
  virtual void propertyChanged(ListViewProperty property) = 0;
};

}  // namespace tessaview
