#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace tessaview {

// The texts of one column of a list, one per row, stored compactly: a row is a span (offset and
// length, 8 bytes) into the column's text buffer, which is a chain of fixed-size blocks so that a
// growing column never copies its texts nor holds a doubling's slack. Rows never given a text
// take no room at all.
//
// A text rewritten with one no longer than the old one is written in place; a longer one goes to
// the end and its old place becomes garbage. Garbage is compacted away once it outgrows the live
// text, so rewriting the same rows over and over keeps the storage bounded.
class TextColumn {
 public:
  TextColumn() = default;
  TextColumn(const TextColumn&) = delete;
  TextColumn& operator=(const TextColumn&) = delete;
  TextColumn(TextColumn&&) noexcept = default;
  TextColumn& operator=(TextColumn&&) noexcept = default;

  // The text of row; empty for a row never set. Valid until the next change of this column.
  std::u16string_view text(uint32_t row) const {
    if (row >= spans_.size()) return {};
    const Span span = spans_[row];
    if (span.length == 0) return {};
    return {slotBase_[span.offset >> kSlotShift] + (span.offset & kSlotMask), span.length};
  }
  // Text may not point into this column's own storage.
  void setText(uint32_t row, std::u16string_view text) {
    // Rows are mostly given their texts in order, each the row beyond the last, and most texts
    // fit in the room left in the last block: such a text is copied and its span appended here,
    // with nothing to replace and no garbage to weigh.
    const std::size_t length = text.size();
    if (row == spans_.size() && spans_.size() < spans_.capacity() && length > 0 &&
        length <= tailCapacity_ - tailFill_) {
      const auto offset = static_cast<uint32_t>(((slotBase_.size() - 1) << kSlotShift) + tailFill_);
      std::memcpy(slotBase_.back() + tailFill_, text.data(), length * sizeof(char16_t));
      tailFill_ += static_cast<uint32_t>(length);
      spans_.push_back(Span{offset, static_cast<uint32_t>(length)});
      liveUnits_ += length;
      return;
    }
    storeText(row, text);
  }
  // Empties the text of row without allocating, so that it can undo a setText whose row is then
  // not kept. The old text is garbage, compacted away by a later change.
  void dropText(uint32_t row) noexcept;
  // Forgets every text and gives all storage back.
  void clear();

  // Bytes held on the heap: spans, block tables and blocks.
  std::size_t memoryBytes() const;
  // Units of text that rows refer to, and units written and no longer referred to.
  std::size_t liveUnits() const { return liveUnits_; }
  std::size_t garbageUnits() const { return garbageUnits_; }

 private:
  struct Span {
    uint32_t offset = 0;  // slot << kSlotShift | unit within the slot
    uint32_t length = 0;
  };

  // A slot is kSlotUnits of the offset space, backed by one block (the last block may be smaller
  // and grows by doubling). A text longer than a slot gets a block of its own spanning several
  // consecutive slots.
  static constexpr unsigned kSlotShift = 14;
  static constexpr uint32_t kSlotUnits = uint32_t{1} << kSlotShift;
  static constexpr uint32_t kSlotMask = kSlotUnits - 1;
  static constexpr std::size_t kMaxSlots = (std::size_t{1} << 32) >> kSlotShift;
  static constexpr uint32_t kFirstBlockUnits = 256;

  // setText for any row and text.
  void storeText(uint32_t row, std::u16string_view text);
  // Stores text at the end of the buffer and returns its offset.
  uint32_t append(std::u16string_view text);
  uint32_t appendLong(std::u16string_view text);
  void growTail(uint32_t neededUnits);
  void startSlot(uint32_t capacity);
  void ensureSlotsLeft(std::size_t slots);
  char16_t* at(uint32_t offset) const {
    return slotBase_[offset >> kSlotShift] + (offset & kSlotMask);
  }
  void compactIfWorthIt();
  void compact();

  std::vector<Span> spans_;
  std::vector<std::unique_ptr<char16_t[]>> blocks_;
  std::vector<char16_t*> slotBase_;
  std::size_t blockUnits_ = 0;  // units allocated in all blocks
  uint32_t tailFill_ = 0;       // units used in the last slot
  uint32_t tailCapacity_ = 0;   // its block's size; 0 when there is no slot to append into
  std::size_t liveUnits_ = 0;
  std::size_t garbageUnits_ = 0;
};

}  // namespace tessaview
