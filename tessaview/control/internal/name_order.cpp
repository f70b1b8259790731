#include "tessaview/control/internal/name_order.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <limits>
#include <memory>
#include <utility>

#include "tessaview/base/internal/radix_passes.hpp"
namespace tessaview {
namespace {

// Eight code units of a name from some offset, packed so that comparing the numbers compares
// the units, and inverted so that ascending keys are greatest names first; and the name's
// position. Sorting these, in storage order, reads no name: names lie scattered over a large
// buffer.
struct NameKey {
  uint64_t high;
  uint64_t low;
  uint32_t index;
};

constexpr std::size_t kUnitsPerKey = 8;
// Below this many keys a comparison sort is cheap, and needs no counting passes.
constexpr std::size_t kRadixFrom = 1024;

uint64_t packedUnits(std::u16string_view name, std::size_t from) {
  uint64_t packed = 0;
  for (std::size_t i = from; i < from + 4; ++i) {
    // A shorter name's missing units order below every unit, as a prefix orders below the
    // longer name (a NUL, which no file name holds, orders as a missing unit).
    const uint64_t unit = i < name.size() ? name[i] : 0;
    packed = packed << 16 | unit;
  }
  return ~packed;
}

bool keyBefore(const NameKey& a, const NameKey& b) {
  return a.high != b.high ? a.high < b.high : a.low < b.low;
}

bool sameKey(const NameKey& a, const NameKey& b) { return a.high == b.high && a.low == b.low; }

// Byte `digit` of the key, 0 the least significant of low, 15 the most significant of high.
unsigned digitOf(const NameKey& key, std::size_t digit) {
  const uint64_t half = digit < 8 ? key.low : key.high;
  return static_cast<unsigned>(half >> (8 * (digit % 8)) & 0xFF);
}

// The digits in which some keys differ, least significant first; the others (the upper byte
// of most units, the units that many names share) need no pass.
std::vector<std::size_t> differingDigits(std::span<const NameKey> keys) {
  uint64_t highAll = ~uint64_t{0};
  uint64_t highAny = 0;
  uint64_t lowAll = ~uint64_t{0};
  uint64_t lowAny = 0;
  for (const NameKey& key : keys) {
    highAll &= key.high;
    highAny |= key.high;
    lowAll &= key.low;
    lowAny |= key.low;
  }
  const NameKey differing{highAll ^ highAny, lowAll ^ lowAny, 0};
  std::vector<std::size_t> digits;
  for (std::size_t digit = 0; digit < 16; ++digit) {
    if (digitOf(differing, digit) != 0) digits.push_back(digit);
  }
  return digits;
}

// Keys that fit in a core's cache are sorted least digit first through scratch, which holds
// this many; a larger set is first split in place by its most significant digit that differs,
// each part on its own, until the parts fit.
constexpr std::size_t kKeysThatFitInCache = std::size_t{1} << 15;
constexpr radix::Plan kRadixPlan{0, kKeysThatFitInCache};

void radixSort(std::span<NameKey> keys, std::span<NameKey> scratch) {
  radix::sortByDigits(keys, scratch, kRadixPlan, digitOf, differingDigits, keyBefore);
}

// Keys still to be ordered by the names' units from `offset` on: keys[first, first + count).
struct Run {
  std::size_t first;
  std::size_t count;
  std::size_t offset;
};

// Keys the names' eight units from `offset` on, and sorts them by those.
void sortRun(std::span<const std::u16string_view> names, std::span<NameKey> keys,
             std::span<NameKey> scratch, std::size_t offset) {
  for (NameKey& key : keys) {
    const std::u16string_view name = names[key.index];
    key.high = packedUnits(name, offset);
    key.low = packedUnits(name, offset + 4);
  }
  if (keys.size() < kRadixFrom) {
    std::sort(keys.begin(), keys.end(), keyBefore);
  } else {
    radixSort(keys, scratch);
  }
}

std::size_t longestName(std::span<const std::u16string_view> names, std::span<const NameKey> keys) {
  std::size_t longest = 0;
  for (const NameKey& key : keys) longest = std::max(longest, names[key.index].size());
  return longest;
}

// Orders keys by the names' units from `offset` on: by the eight units there, each run of names
// that agree in all eight by the next eight, and so on until the names end. A list of runs to
// do instead of recursion, so that long names that agree far into them cost no stack.
void orderFrom(std::span<const std::u16string_view> names, std::span<NameKey> keys,
               std::span<NameKey> scratch, std::size_t offset) {
  std::vector<Run> toDo{{0, keys.size(), offset}};
  while (!toDo.empty()) {
    const Run run = toDo.back();
    toDo.pop_back();
    const std::span<NameKey> part = keys.subspan(run.first, run.count);
    sortRun(names, part, scratch, run.offset);
    const std::size_t next = run.offset + kUnitsPerKey;
    for (std::size_t first = 0; first < part.size();) {
      std::size_t end = first + 1;
      while (end < part.size() && sameKey(part[end], part[first])) ++end;
      const std::span<NameKey> agreeing = part.subspan(first, end - first);
      if (agreeing.size() > 1) {
        // Names that agree here and all end within these units are equal: they keep their
        // order, which the sorts did not.
        if (longestName(names, agreeing) > next) {
          toDo.push_back({run.first + first, agreeing.size(), next});
        } else {
          std::sort(agreeing.begin(), agreeing.end(),
                    [](const NameKey& a, const NameKey& b) { return a.index < b.index; });
        }
      }
      first = end;
    }
  }
}

// The units every name begins with decide nothing, so the keys start after them.
std::size_t sharedPrefix(std::span<const std::u16string_view> names) {
  std::size_t shared = names[0].size();
  for (std::size_t j = 1; j < names.size() && shared > 0; ++j) {
    const std::size_t limit = std::min(shared, names[j].size());
    shared = static_cast<std::size_t>(
        std::mismatch(names[j].begin(), names[j].begin() + static_cast<std::ptrdiff_t>(limit),
                      names[0].begin())
            .first -
        names[j].begin());
  }
  return shared;
}

}  // namespace

std::vector<int32_t> orderGreatestFirst(std::span<const std::u16string_view> names) {
  assert(names.size() <= static_cast<std::size_t>(std::numeric_limits<int32_t>::max()));
  if (names.empty()) return {};
  // Made without zeroing: every key is written before it is read (a million names' are 24 MB).
  const auto keyBuffer = std::make_unique_for_overwrite<NameKey[]>(names.size());
  const std::span<NameKey> keys(keyBuffer.get(), names.size());
  for (std::size_t j = 0; j < names.size(); ++j) keys[j].index = static_cast<uint32_t>(j);
  std::vector<NameKey> scratch(std::min(names.size(), kKeysThatFitInCache));
  orderFrom(names, keys, scratch, sharedPrefix(names));
  std::vector<int32_t> order(names.size());
  for (std::size_t j = 0; j < names.size(); ++j) order[j] = static_cast<int32_t>(keys[j].index);
  return order;
}

}  // namespace tessaview
