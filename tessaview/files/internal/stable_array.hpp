#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

// Internal: a growing array whose elements never move.

namespace tessaview {

// A growing array whose elements stay where they are: its storage is a series of blocks, each
// twice the size of the one before, so that other threads may work on elements already handed
// to them while one thread appends more. Only one thread appends or shrinks at a time; the
// others reach only elements handed over to them (through an atomic count or a lock).
template <typename T, std::size_t kFirstBlock = 1024>
class StableArray {
  static_assert(std::has_single_bit(kFirstBlock));
  // Blocks are raw storage, elements made in place as they are added and never destroyed: a
  // block's memory is touched only as far as it is used (a large block, half empty, costs no
  // page faults for its empty half).
  static_assert(std::is_trivially_destructible_v<T>);

 public:
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }

  T& operator[](std::size_t index) { return at(index); }
  const T& operator[](std::size_t index) const { return const_cast<StableArray&>(*this).at(index); }

  // A new element at the end, value-initialized.
  T& emplaceBack() {
    const auto [block, offset] = placeOf(size_);
    if (!blocks_[block]) blocks_[block] = Block(new Storage[kFirstBlock << block]);
    T* const element = new (&blocks_[block][offset]) T{};
    ++size_;
    return *element;
  }

 private:
  // Block b holds kFirstBlock << b elements, from kFirstBlock * (2^b - 1) on.
  static std::pair<std::size_t, std::size_t> placeOf(std::size_t index) {
    const std::size_t block = std::bit_width(index / kFirstBlock + 1) - 1;
    return {block, index - kFirstBlock * ((std::size_t{1} << block) - 1)};
  }
  T& at(std::size_t index) {
    const auto [block, offset] = placeOf(index);
    return *std::launder(reinterpret_cast<T*>(&blocks_[block][offset]));
  }

  // Room for one element, not made until it is added.
  struct Storage {
    alignas(T) std::byte bytes[sizeof(T)];
  };
  using Block = std::unique_ptr<Storage[]>;
  std::array<Block, 48> blocks_;
  std::size_t size_ = 0;
};

}  // namespace tessaview
