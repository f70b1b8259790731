#include "tessaview/files/internal/repeated_names.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

#include "tessaview/files/internal/look_up_pool.hpp"

namespace tessaview {
namespace {

// Open addressing over entry numbers, each slot with its name's hash.
class NameTable {
 public:
  struct Slot {
    uint32_t entry;
    uint32_t hash;
  };
  static constexpr uint32_t kEmpty = UINT32_MAX;

  // Slots for a table of `expected` entries.
  static std::size_t slotsFor(std::size_t expected) {
    return std::bit_ceil(std::max<std::size_t>(64, expected * 2));
  }
  // The table's first slots are `storage`: made by the thread that shares out the tables, so
  // that a worker allocates nothing (a thread's first allocation makes it a heap of its own),
  // and emptied here, so that each worker first touches its own table's pages.
  explicit NameTable(std::span<Slot> storage) : slots_(storage) {
    std::fill(slots_.begin(), slots_.end(), Slot{kEmpty, 0});
  }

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
  // Each slot is placed again from the hash it keeps: no name is read again. Growing is rare
  // (the hashes share the names out evenly), so the grown slots are the worker's own.
  void grow() {
    const std::span<const Slot> old = slots_;
    const std::vector<Slot> oldGrown = std::move(grown_);  // what `old` may lie in
    grown_.assign(old.size() * 2, Slot{kEmpty, 0});
    slots_ = grown_;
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

  std::span<Slot> slots_;
  std::vector<Slot> grown_;  // once the table outgrows its first slots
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
  const std::size_t tableSlots = NameTable::slotsFor(count / parts);
  const auto storage = std::make_unique_for_overwrite<NameTable::Slot[]>(tableSlots * parts);
  const auto markTable = [&](std::size_t table) {
    NameTable seen(std::span(storage.get() + table * tableSlots, tableSlots));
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
