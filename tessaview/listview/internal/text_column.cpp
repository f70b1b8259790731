#include "tessaview/listview/internal/text_column.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "tessaview/base/runtime_error.hpp"

namespace tessaview {

namespace {

// Grows by half instead of doubling: a column of a million rows keeps at most a third of its
// spans as slack.
template <typename T>
void reserveForIndex(std::vector<T>& items, std::size_t index) {
  if (index < items.capacity()) return;
  items.reserve(std::max<std::size_t>({index + 1, items.capacity() + items.capacity() / 2, 16}));
}

// Room for `more` items beyond the size, grown as reserveForIndex grows, so that the push_backs
// that follow cannot fail: a block must never be in one table and not in the other.
template <typename T>
void reserveMore(std::vector<T>& items, std::size_t more) {
  reserveForIndex(items, items.size() + more - 1);
}

void copyUnits(char16_t* to, std::u16string_view from) {
  std::memmove(to, from.data(), from.size() * sizeof(char16_t));
}

}  // namespace

void TextColumn::storeText(uint32_t row, std::u16string_view text) {
  if (text.size() > UINT32_MAX) throw RuntimeError(error::OutOfMemory, "text too long");
  const auto length = static_cast<uint32_t>(text.size());
  if (row >= spans_.size()) {
    if (length == 0) return;
    reserveForIndex(spans_, row);
    // Rows are mostly given their texts in order, one row beyond the last.
    if (row == spans_.size()) {
      spans_.emplace_back();
    } else {
      spans_.resize(std::size_t{row} + 1);
    }
  }
  Span& old = spans_[row];
  liveUnits_ -= old.length;
  if (length <= old.length) {
    // In place: the old text's tail, if any, is left as garbage.
    if (length > 0) copyUnits(at(old.offset), text);
    garbageUnits_ += old.length - length;
    old.length = length;
    liveUnits_ += length;
  } else {
    garbageUnits_ += old.length;
    old = Span{};
    // append() may compact, which moves every span: look the row up again afterwards.
    const uint32_t offset = append(text);
    spans_[row] = Span{offset, length};
    liveUnits_ += length;
  }
  compactIfWorthIt();
}

void TextColumn::dropText(uint32_t row) noexcept {
  if (row >= spans_.size()) return;
  Span& old = spans_[row];
  liveUnits_ -= old.length;
  garbageUnits_ += old.length;
  old.length = 0;
}

void TextColumn::clear() { *this = TextColumn{}; }

std::size_t TextColumn::memoryBytes() const {
  return spans_.capacity() * sizeof(Span) +
         blocks_.capacity() * sizeof(std::unique_ptr<char16_t[]>) +
         slotBase_.capacity() * sizeof(char16_t*) + blockUnits_ * sizeof(char16_t);
}

uint32_t TextColumn::append(std::u16string_view text) {
  const auto length = static_cast<uint32_t>(text.size());
  assert(length > 0);
  if (length > kSlotUnits) return appendLong(text);
  if (tailCapacity_ == 0 || tailFill_ + length > kSlotUnits) {
    startSlot(slotBase_.empty() ? std::max(kFirstBlockUnits, length) : kSlotUnits);
  } else if (tailFill_ + length > tailCapacity_) {
    growTail(tailFill_ + length);
  }
  const auto offset = static_cast<uint32_t>(((slotBase_.size() - 1) << kSlotShift) + tailFill_);
  copyUnits(slotBase_.back() + tailFill_, text);
  tailFill_ += length;
  return offset;
}

uint32_t TextColumn::appendLong(std::u16string_view text) {
  const std::size_t slots = (text.size() + kSlotUnits - 1) / kSlotUnits;
  ensureSlotsLeft(slots);
  const auto offset = static_cast<uint32_t>(slotBase_.size() << kSlotShift);
  reserveMore(slotBase_, slots);
  reserveMore(blocks_, 1);
  auto block = std::make_unique_for_overwrite<char16_t[]>(text.size());
  copyUnits(block.get(), text);
  for (std::size_t slot = 0; slot < slots; ++slot)
    slotBase_.push_back(block.get() + slot * kSlotUnits);
  blockUnits_ += text.size();
  blocks_.push_back(std::move(block));
  // The long text fills its slots: the next text starts a slot of its own.
  tailFill_ = 0;
  tailCapacity_ = 0;
  return offset;
}

// Only the last block grows, and spans hold offsets within a slot, so moving it moves no span.
void TextColumn::growTail(uint32_t neededUnits) {
  const uint32_t capacity = std::min(kSlotUnits, std::max(neededUnits, tailCapacity_ * 2));
  auto block = std::make_unique_for_overwrite<char16_t[]>(capacity);
  std::memcpy(block.get(), slotBase_.back(), tailFill_ * sizeof(char16_t));
  blockUnits_ += capacity - tailCapacity_;
  slotBase_.back() = block.get();
  blocks_.back() = std::move(block);
  tailCapacity_ = capacity;
}

// Blocks are made without zeroing them (16,384 units a slot): only units written are ever read.
void TextColumn::startSlot(uint32_t capacity) {
  ensureSlotsLeft(1);
  reserveMore(slotBase_, 1);
  reserveMore(blocks_, 1);
  auto block = std::make_unique_for_overwrite<char16_t[]>(capacity);
  slotBase_.push_back(block.get());
  blocks_.push_back(std::move(block));
  blockUnits_ += capacity;
  tailFill_ = 0;
  tailCapacity_ = capacity;
}

void TextColumn::ensureSlotsLeft(std::size_t slots) {
  if (slotBase_.size() + slots <= kMaxSlots) return;
  compact();
  if (slotBase_.size() + slots > kMaxSlots) throw RuntimeError(error::OutOfMemory, "column full");
}

void TextColumn::compactIfWorthIt() {
  // A floor of one slot keeps small columns from compacting over and over.
  if (garbageUnits_ > liveUnits_ && garbageUnits_ >= kSlotUnits) compact();
}

// Rewrites the live texts in row order into new blocks and drops the old ones. O(live text).
void TextColumn::compact() {
  TextColumn fresh;
  fresh.spans_.reserve(spans_.size());
  fresh.spans_.resize(spans_.size());
  for (std::size_t row = 0; row < spans_.size(); ++row) {
    const std::u16string_view live = text(static_cast<uint32_t>(row));
    if (!live.empty())
      fresh.spans_[row] = Span{fresh.append(live), static_cast<uint32_t>(live.size())};
  }
  fresh.liveUnits_ = liveUnits_;
  *this = std::move(fresh);
}

}  // namespace tessaview
