#pragma once

#include <cstdint>
#include <span>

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
//
// A change of the rows or columns comes as a pair of notices: the "AboutTo" one while everything
// is still as it was, the other once the change is made, so that a view can keep track of rows it
// refers to (Qt's begin/end protocol). Between the two the view reads nothing. Every notice does
// nothing unless overridden.
class TESSAVIEW_PLATFORM_EXPORT ListViewObserver {
 public:
  virtual ~ListViewObserver() = default;

  // Anything about the rows may change: a clear, a row added while the list is sorted (its place
  // is settled later), the end of an update batch that added or removed rows.
  virtual void rowsAboutToBeReset() {}
  virtual void rowsReset() {}
  // count rows go in at positions first .. first + count - 1.
  virtual void rowsAboutToBeInserted(int32_t /*first*/, int32_t /*count*/) {}
  virtual void rowsInserted(int32_t /*first*/, int32_t /*count*/) {}
  // The rows at positions first .. first + count - 1 go.
  virtual void rowsAboutToBeRemoved(int32_t /*first*/, int32_t /*count*/) {}
  virtual void rowsRemoved(int32_t /*first*/, int32_t /*count*/) {}
  // The texts of the rows at positions first .. last changed; none of them moved. Told after the
  // change only.
  virtual void rowsChanged(int32_t /*first*/, int32_t /*last*/) {}
  // The rows are about to be re-ordered (a sort); the set of rows stays.
  virtual void orderAboutToChange() {}
  // newPositions[p - 1] is the position now of the row that was at position p.
  virtual void orderChanged(std::span<const int32_t> /*newPositions*/) {}
  // Columns are about to be added or removed; they were.
  virtual void columnsAboutToChange() {}
  virtual void columnsChanged() {}
  // A column's caption, width or alignment changed; the set of columns did not.
  virtual void headersChanged() {}
  virtual void propertyChanged(ListViewProperty /*property*/) {}
};

}  // namespace tessaview
