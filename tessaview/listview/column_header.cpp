/*
 * Stores one column's settings and passes each setter's change to the collection that holds the
 * header. The new value is in place before the report, so a listener reads it already. A header in
 * no collection changes silently.
 */
#include "tessaview/listview/column_header.hpp"

#include <cmath>

#include "tessaview/listview/column_headers.hpp"

namespace tessaview {

namespace {
constexpr double kHimetricPerInch = 2540.0;
constexpr double kPixelsPerInch = 96.0;
}  // namespace

ColumnHeader::ColumnHeader(std::u16string key, std::u16string text, float widthHimetric,
                           ColumnAlignment alignment)
    : key_(std::move(key)),
      text_(std::move(text)),
      widthHimetric_(widthHimetric),
      alignment_(alignment) {}

void ColumnHeader::setText(std::u16string text) {
  text_ = std::move(text);
  changed();
}

void ColumnHeader::setWidth(float widthHimetric) {
  widthHimetric_ = widthHimetric;
  changed();
}

int ColumnHeader::widthPixelsAt96Dpi() const {
  // A width of 1000 gives 1000 * 96 / 2540 = 37.8, so 38 pixels.
  return static_cast<int>(std::lround(widthHimetric_ * kPixelsPerInch / kHimetricPerInch));
}

void ColumnHeader::setAlignment(ColumnAlignment alignment) {
  alignment_ = alignment;
  changed();
}

void ColumnHeader::changed() const {
  if (owner_ != nullptr) owner_->changed(ColumnsChange::HeaderChanged);
}

}  // namespace tessaview
