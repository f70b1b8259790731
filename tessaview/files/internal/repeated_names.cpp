#include "tessaview/files/internal/repeated_names.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "tessaview/files/internal/look_up_pool.hpp"

namespace tessaview {
namespace {

// Open addressing over entry numbers, each slot with its name's hash.
class NameTable {
 public:
  explicit NameTable(std::size_t expected)
      : slots_(std::bit_ceil(std::max<std::size_t>(64, expected * 2)), Slot{kEmpty, 0}) {}

  // True when no entry with this hash and the same name (sameName(earlier)) was added; the
  // entry is then added.
  template <typename SameName>
  bool add(uint32_t hash, uint32_t entry, const SameName& sameName) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    for (std::size_t at = placeOf(hash);; at = (at + 1) & (slots_.size() - 1)) {
      Slot& slot = slots_[at];
      if (slot.entry == kEmpty) {
        slot = {entry, hash};
        ++count_;
        return true;
      }
      if (slot.hash == hash && sameName(slot.entry)) return false;
    }
  }

 private:
  struct Slot {
    uint32_t entry;
    uint32_t hash;
  };
  static constexpr uint32_t kEmpty = UINT32_MAX;

  // Each slot is placed again from the hash it keeps: no name is read again.
  void grow() {
    std::vector<Slot> old(slots_.size() * 2, Slot{kEmpty, 0});
    old.swap(slots_);
    for (const Slot& slot : old) {
      if (slot.entry == kEmpty) continue;
      std::size_t at = placeOf(slot.hash);
      while (slots_[at].entry != kEmpty) at = (at + 1) & (slots_.size() - 1);
      slots_[at] = slot;
    }
  }
  // From the hash's lower bits, mixed: its top bits chose the table.
  std::size_t placeOf(uint32_t hash) const {
    return static_cast<std::size_t>(hash * uint64_t{0x9E3779B97F4A7C15u} >> 16) &
           (slots_.size() - 1);
  }

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

std::size_t tableOf(uint32_t hash, std::size_t parts) {
  return static_cast<std::size_t>((uint64_t{hash} * parts) >> 32);
}

}  // namespace

uint32_t RepeatedNames::hashOf(std::string_view name) {
  uint64_t hash = 0x9E3779B97F4A7C15u ^ name.size();
  const auto mix = [&hash](uint64_t word) {
    hash = (hash ^ word) * 0xBF58476D1CE4E5B9u;
    hash ^= hash >> 31;
  };
  std::size_t at = 0;
  for (; at + 8 <= name.size(); at += 8) {
    uint64_t word = 0;
    std::memcpy(&word, name.data() + at, 8);
    mix(word);
  }
  uint64_t tail = 0;
  std::memcpy(&tail, name.data() + at, name.size() - at);
  mix(tail);
  return static_cast<uint32_t>((hash ^ (hash >> 29)) >> 32);
}

void RepeatedNames::mark(const StableArray<uint32_t>& hashes,
                         const std::function<std::string_view(std::size_t)>& nameOf,
                         const std::function<void(std::size_t)>& markRepeated, std::size_t parts,
                         std::size_t threads) {
  const std::size_t count = hashes.size();
  parts = std::max<std::size_t>(parts, 1);
  const auto markTable = [&](std::size_t table) {
    NameTable seen(count / parts);
    for (std::size_t i = 0; i < count; ++i) {
      const uint32_t hash = hashes[i];
      if (tableOf(hash, parts) != table) continue;
      const auto sameName = [&](uint32_t earlier) { return nameOf(earlier) == nameOf(i); };
      if (!seen.add(hash, static_cast<uint32_t>(i), sameName)) markRepeated(i);
    }
  };
  LookUpPool::shared().runEach(parts, threads, markTable);
}

}  // namespace tessaview
