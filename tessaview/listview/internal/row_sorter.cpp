#include "tessaview/listview/internal/row_sorter.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "tessaview/base/internal/radix_passes.hpp"
#include "tessaview/listview/internal/text_column.hpp"
#include "tessaview/listview/text_order.hpp"

namespace tessaview {

namespace {

// Encodes one text at a time into a buffer that only grows.
class KeyScratch {
 public:
  std::string_view encode(std::u16string_view text) {
    const std::size_t room = TextOrder::maxKeyBytes(text.size());
    if (room > buffer_.size()) buffer_.resize(std::max(room, 2 * buffer_.size()));
    const unsigned char* end = TextOrder::writeKeyBytes(text, buffer_.data());
    return {reinterpret_cast<const char*>(buffer_.data()),
            static_cast<std::size_t>(end - buffer_.data())};
  }

 private:
  std::vector<unsigned char> buffer_;
};

// The whole keys of the rows firstRow, firstRow + 1, ... (key k is row firstRow + k), back to
// back in one buffer.
class SortKeys {
 public:
  SortKeys(const TextColumn* column, uint32_t firstRow, std::size_t count) {
    ends_.reserve(count);
    KeyScratch scratch;
    for (std::size_t k = 0; k < count; ++k) {
      if (column != nullptr)
        bytes_ += scratch.encode(column->text(static_cast<uint32_t>(firstRow + k)));
      ends_.push_back(bytes_.size());
    }
  }
  std::string_view key(std::size_t k) const {
    const std::size_t begin = k == 0 ? 0 : ends_[k - 1];
    return std::string_view(bytes_).substr(begin, ends_[k] - begin);
  }

 private:
  std::string bytes_;
  std::vector<std::size_t> ends_;
};

// "a goes before b" in the given direction. Descending is the ascending test turned round, not
// its negation, so equal keys are never "before" each other and equal rows keep their order.
bool before(std::string_view a, std::string_view b, bool descending) {
  return descending ? b < a : a < b;
}

// The sort looks at a window of 16 key bytes after the bytes that every key shares. A window
// holds a 20-character right-aligned number whole, so most comparisons end inside it.
constexpr std::size_t kWindowBytes = 16;
// Marks, in SortEntry::tie, the entry that goes second of two with equal windows where one key
// ends in its window and the other goes on past it.
constexpr uint32_t kGoesSecond = 0x80000000u;

// What the sort moves: its order is the plain ascending order of (high, low, tie), which is the
// order of the rows in the sort's direction with ties by position, except among keys whose
// windows are equal and that both go on past them (their tails decide, then the position).
// Keys have no zero byte, so zeros past a key's end pad its window without making it equal to a
// longer key's; descending, the window bytes are inverted, the padding too.
struct SortEntry {
  uint64_t high;  // window bytes 0-7, big-endian
  uint64_t low;   // window bytes 8-15
  uint32_t key;   // the row is firstRow + key
  uint32_t tie;   // the position before the sort, | kGoesSecond
};

bool entryBefore(const SortEntry& a, const SortEntry& b) {
  if (a.high != b.high) return a.high < b.high;
  if (a.low != b.low) return a.low < b.low;
  return a.tie < b.tie;
}

// ---- A radix sort of the entries by (high, low, tie), that is by 20 bytes, each a digit:
// digits 0-3 are tie's, 4-11 low's, 12-19 high's, least significant first. Positions are unique,
// so the order is total and unstable passes give it exactly. A column with few distinct texts
// costs a few passes of O(n), where a comparison sort costs O(n log n).

constexpr std::size_t kDigits = 20;

unsigned digitOf(const SortEntry& entry, std::size_t digit) {
  if (digit < 4) return entry.tie >> (8 * digit) & 0xFFu;
  const uint64_t half = digit < 12 ? entry.low : entry.high;
  return static_cast<unsigned>(half >> (8 * ((digit - 4) % 8)) & 0xFFu);
}

// The digits in which some entries differ, least significant first; the others (the bytes every
// window shares, the top bytes of the positions) need no pass.
std::vector<std::size_t> differingDigits(std::span<const SortEntry> entries) {
  SortEntry all{~uint64_t{0}, ~uint64_t{0}, 0, ~uint32_t{0}};
  SortEntry any{0, 0, 0, 0};
  for (const SortEntry& entry : entries) {
    all.high &= entry.high;
    any.high |= entry.high;
    all.low &= entry.low;
    any.low |= entry.low;
    all.tie &= entry.tie;
    any.tie |= entry.tie;
  }
  const SortEntry differing{all.high ^ any.high, all.low ^ any.low, 0, all.tie ^ any.tie};
  std::vector<std::size_t> digits;
  for (std::size_t digit = 0; digit < kDigits; ++digit) {
    if (digitOf(differing, digit) != 0) digits.push_back(digit);
  }
  return digits;
}

// Below this many entries a comparison sort is cheaper than a pass of counts.
constexpr std::size_t kRadixFrom = 256;
// Entries that fit in a core's cache, with scratch as large.
constexpr std::size_t kEntriesThatFitInCache = std::size_t{1} << 15;
// A part that fits in the cache and differs in at most this many digits is sorted least digit
// first, one pass a digit; one that differs in more (texts that differ all through their
// windows) is split on, where a few splits leave parts small enough for the comparison sort.
constexpr std::size_t kMostLeastDigitPasses = 4;
constexpr radix::Plan kRadixPlan{kRadixFrom, kEntriesThatFitInCache, kMostLeastDigitPasses};

// Splits entries in place by their most significant digit that differs, each part on its own,
// until a part is small, or fits in the cache and needs few passes. At most 20 levels, one a
// digit, each O(n).
void radixSort(std::span<SortEntry> entries, std::span<SortEntry> scratch) {
  radix::sortByDigits(entries, scratch, kRadixPlan, digitOf, differingDigits, entryBefore);
}

uint64_t bigEndianAt(std::string_view bytes, std::size_t start) {
  uint64_t value = 0;
  for (std::size_t i = start; i < start + 8; ++i) {
    value = (value << 8) | (i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0u);
  }
  return value;
}

// The bytes of key past its window, kept only for the keys that have any.
class KeyTails {
 public:
  void add(std::size_t key, std::string_view tail) {
    if (ends_.empty()) ends_.assign(key, 0);
    bytes_ += tail;
    ends_.push_back(bytes_.size());
  }
  void skip() {
    if (!ends_.empty()) ends_.push_back(bytes_.size());
  }
  std::string_view tail(std::size_t key) const {
    const std::size_t begin = key == 0 ? 0 : ends_[key - 1];
    return std::string_view(bytes_).substr(begin, ends_[key] - begin);
  }

 private:
  std::string bytes_;
  std::vector<std::size_t> ends_;
};

bool hasTail(const SortEntry& entry, bool descending) {
  return ((entry.tie & kGoesSecond) != 0) != descending;
}

// The radix order leaves the keys with equal windows that both go on past them by position:
// each such run is sorted by the tails, in the sort's direction, then by position.
void orderByTails(std::span<SortEntry> entries, const KeyTails& tails, bool descending) {
  const auto sameWindow = [](const SortEntry& a, const SortEntry& b) {
    return a.high == b.high && a.low == b.low && (a.tie & kGoesSecond) == (b.tie & kGoesSecond);
  };
  const auto tailBefore = [&tails, descending](const SortEntry& a, const SortEntry& b) {
    const int order = tails.tail(a.key).compare(tails.tail(b.key));
    if (order != 0) return descending ? order > 0 : order < 0;
    return a.tie < b.tie;
  };
  for (std::size_t first = 0; first < entries.size();) {
    std::size_t end = first + 1;
    while (end < entries.size() && sameWindow(entries[end], entries[first])) ++end;
    if (end - first > 1 && hasTail(entries[first], descending)) {
      std::sort(entries.begin() + static_cast<std::ptrdiff_t>(first),
                entries.begin() + static_cast<std::ptrdiff_t>(end), tailBefore);
    }
    first = end;
  }
}

bool isAsciiDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

// How many bytes every key of the texts begins with, or fewer. Found on the texts themselves,
// which is cheaper than encoding them all: the units every text begins with, less a digit run
// they end in (it may go on differently), encode to bytes every key begins with.
template <typename TextOf>
std::size_t sharedKeyBytes(const TextOf& textOf, std::size_t count, KeyScratch& scratch) {
  const std::u16string_view first = textOf(0);
  std::size_t shared = first.size();
  for (std::size_t k = 1; k < count && shared > 0; ++k) {
    const std::u16string_view text = textOf(k);
    const std::size_t limit = std::min(shared, text.size());
    shared = static_cast<std::size_t>(
        std::mismatch(first.begin(), first.begin() + static_cast<std::ptrdiff_t>(limit),
                      text.begin())
            .first -
        first.begin());
  }
  while (shared > 0 && isAsciiDigit(first[shared - 1])) --shared;
  return scratch.encode(first.substr(0, shared)).size();
}

}  // namespace

// Ties are broken by the position before the sort, which makes the order total: a sort that is
// not stable then gives exactly the stable order. Only the windows are kept, and the tails of the
// keys longer than theirs, not the whole keys.
void RowSorter::sort(std::vector<uint32_t>& rows, uint32_t firstRow) const {
  if (rows.size() < 2 || column_ == nullptr) return;
  const std::size_t count = rows.size();
  assert(count < kGoesSecond);
  const auto textOf = [this, firstRow](std::size_t k) {
    return column_->text(static_cast<uint32_t>(firstRow + k));
  };

  KeyScratch scratch;
  const std::size_t shared = sharedKeyBytes(textOf, count, scratch);
  std::vector<uint32_t> positionOfKey(count);
  for (std::size_t position = 0; position < count; ++position) {
    assert(rows[position] >= firstRow && rows[position] - firstRow < count);
    positionOfKey[rows[position] - firstRow] = static_cast<uint32_t>(position);
  }
  const bool down = descending_;
  // Descending turns the windows round; of equal windows the key that goes on past its window
  // goes first, as the greater.
  const uint64_t turn = down ? ~uint64_t{0} : 0;
  std::vector<SortEntry> entries(count);
  KeyTails tails;
  for (std::size_t k = 0; k < count; ++k) {
    const std::string_view key = scratch.encode(textOf(k));
    const bool hasTail = key.size() > shared + kWindowBytes;
    if (hasTail) {
      tails.add(k, key.substr(shared + kWindowBytes));
    } else {
      tails.skip();
    }
    const uint32_t tie = positionOfKey[k] | (hasTail != down ? kGoesSecond : 0u);
    entries[k] = SortEntry{bigEndianAt(key, shared) ^ turn, bigEndianAt(key, shared + 8) ^ turn,
                           static_cast<uint32_t>(k), tie};
  }
  positionOfKey = {};

  std::vector<SortEntry> radixScratch(std::min(count, kEntriesThatFitInCache));
  radixSort(entries, radixScratch);
  orderByTails(entries, tails, down);
  for (std::size_t i = 0; i < count; ++i) rows[i] = firstRow + entries[i].key;
}

std::vector<uint32_t> RowSorter::merge(const std::vector<uint32_t>& settled,
                                       const std::vector<uint32_t>& pending,
                                       uint32_t firstPending) const {
  const SortKeys settledKeys(column_, 0, firstPending);
  const SortKeys pendingKeys(column_, firstPending, pending.size());
  std::vector<uint32_t> merged;
  merged.reserve(settled.size() + pending.size());
  std::size_t s = 0;
  std::size_t p = 0;
  while (s < settled.size() || p < pending.size()) {
    const bool takePending =
        p < pending.size() &&
        (s == settled.size() || before(pendingKeys.key(pending[p] - firstPending),
                                       settledKeys.key(settled[s]), descending_));
    merged.push_back(takePending ? pending[p++] : settled[s++]);
  }
  return merged;
}

}  // namespace tessaview
