/*
 * Lets a host read and write one row through a handle, by passing the handle itself to the shared
 * RowStore, which checks it against its rows before using a column. A handle that refers to no row
 * is turned away here with error 5.
 */
#include "tessaview/listview/list_item.hpp"

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/listview/internal/row_store.hpp"

namespace tessaview {

namespace {

// Column of SubItems(index); the indexes are those of the list's sub-items only.
int subItemColumn(int index) {
  // Without this check index 0 would reach the row's text and index 5 its tag, both being columns
  // of the same store.
  if (index < 1 || index > RowStore::kSubItemCount) throw RuntimeError(error::SubscriptOutOfRange);
  return index;
}

RowStore& storeOf(const std::shared_ptr<RowStore>& store) {
  if (store == nullptr)
    throw RuntimeError(error::InvalidProcedureCall, "the item refers to no row");
  return *store;
}

}  // namespace

// The null test comes first, so none answers false here instead of raising an error.
bool ListItem::isListed() const { return store_ != nullptr && store_->holds(*this); }

std::u16string ListItem::Text() const { return storeOf(store_).text(*this, 0); }

void ListItem::setText(std::u16string_view text) const { storeOf(store_).setText(*this, 0, text); }

std::u16string ListItem::SubItems(int index) const {
  return storeOf(store_).text(*this, subItemColumn(index));
}

void ListItem::setSubItems(int index, std::u16string_view text) const {
  storeOf(store_).setText(*this, subItemColumn(index), text);
}

std::u16string ListItem::Tag() const { return storeOf(store_).text(*this, RowStore::kTagColumn); }

void ListItem::setTag(std::u16string_view text) const {
  storeOf(store_).setText(*this, RowStore::kTagColumn, text);
}

int32_t ListItem::Index() const { return storeOf(store_).positionOf(*this); }

}  // namespace tessaview
