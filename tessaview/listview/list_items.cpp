/*
 * Passes the host's collection calls on to the RowStore shared with the list view, and keeps no
 * row state of its own.
 */
#include "tessaview/listview/list_items.hpp"

#include <cassert>

#include "tessaview/listview/internal/row_store.hpp"

namespace tessaview {

ListItems::ListItems(std::shared_ptr<RowStore> store) : store_(std::move(store)) {
  // No method tests store_ again, so the caller must pass a store.
  assert(store_ != nullptr);
}

ListItem ListItems::Add(std::u16string_view text) { return store_->add(text); }

void ListItems::Clear() { store_->clear(); }

void ListItems::Remove(int32_t index) { store_->remove(index); }

int32_t ListItems::Count() const { return store_->count(); }

ListItem ListItems::Item(int32_t index) const { return store_->itemAt(index); }

std::size_t ListItems::memoryBytes() const { return store_->memoryBytes(); }

}  // namespace tessaview
