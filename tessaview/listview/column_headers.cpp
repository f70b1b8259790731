/*
 * Keeps the columns in order and brackets each change of the set with two callback calls, one
 * while the old set is still in place and one once the new set is. Each held header points back
 * here, so its own changes reach the same callback.
 */
#include "tessaview/listview/column_headers.hpp"

#include "tessaview/base/runtime_error.hpp"

namespace tessaview {

ColumnHeaders::~ColumnHeaders() {
  for (const auto& header : headers_) header->owner_ = nullptr;
}

int32_t ColumnHeaders::Count() const { return static_cast<int32_t>(headers_.size()); }

std::shared_ptr<ColumnHeader> ColumnHeaders::Item(int32_t index) const {
  if (index < 1 || index > Count()) throw RuntimeError(error::SubscriptOutOfRange);
  return headers_[static_cast<std::size_t>(index - 1)];
}

std::shared_ptr<ColumnHeader> ColumnHeaders::Add(std::u16string key, std::u16string text,
                                                 float widthHimetric, ColumnAlignment alignment) {
  auto header =
      std::make_shared<ColumnHeader>(std::move(key), std::move(text), widthHimetric, alignment);
  headers_.reserve(headers_.size() + 1);  // so that nothing fails once the change is told
  changed(ColumnsChange::AboutToChangeSet);
  header->owner_ = this;
  headers_.push_back(header);
  changed(ColumnsChange::SetChanged);
  return header;
}

void ColumnHeaders::Remove(int32_t index) {
  if (index < 1 || index > Count()) throw RuntimeError(error::SubscriptOutOfRange);
  changed(ColumnsChange::AboutToChangeSet);
  // Computed after the callback, from index 1 for element 0. The owner is cleared before the
  // erase, which may free the header; one that a host still holds then no longer reports here.
  const auto at = headers_.begin() + (index - 1);
  (*at)->owner_ = nullptr;
  headers_.erase(at);
  changed(ColumnsChange::SetChanged);
}

void ColumnHeaders::Clear() {
  // Clearing an empty set tells the callback nothing.
  if (headers_.empty()) return;
  changed(ColumnsChange::AboutToChangeSet);
  for (const auto& header : headers_) header->owner_ = nullptr;
  headers_.clear();
  changed(ColumnsChange::SetChanged);
}

int32_t ColumnHeaders::indexOf(const ColumnHeader& header) const {
  // Compares addresses, so another header with the same key and text gives 0.
  for (std::size_t i = 0; i < headers_.size(); ++i) {
    if (headers_[i].get() == &header) return static_cast<int32_t>(i + 1);
  }
  return 0;
}

void ColumnHeaders::setChangeCallback(std::function<void(ColumnsChange)> callback) {
  onChange_ = std::move(callback);
}

void ColumnHeaders::changed(ColumnsChange change) const {
  if (onChange_) onChange_(change);
}

}  // namespace tessaview
