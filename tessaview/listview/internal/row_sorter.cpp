#include "tessaview/listview/internal/row_sorter.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <string>
#include <string_view>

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
// Marks, in SortEntry::position, a key that goes on past its window.
constexpr uint32_t kHasTail = 0x80000000u;

// What the sort moves. Keys have no zero byte, so zeros past a key's end pad its window without
// making it equal to a longer key's.
struct SortEntry {
  uint64_t high;      // window bytes 0-7, big-endian
  uint64_t low;       // window bytes 8-15
  uint32_t key;       // the row is firstRow + key
  uint32_t position;  // before the sort, | kHasTail
};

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

// Ties are broken by the position before the sort, which makes the order total: std::sort, the
// faster sort, then gives exactly the stable order. Only the windows are kept, and the tails of
// the keys longer than theirs, not the whole keys.
void RowSorter::sort(std::vector<uint32_t>& rows, uint32_t firstRow) const {
  if (rows.size() < 2 || column_ == nullptr) return;
  const std::size_t count = rows.size();
  assert(count < kHasTail);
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
  std::vector<SortEntry> entries(count);
  KeyTails tails;
  for (std::size_t k = 0; k < count; ++k) {
    const std::string_view key = scratch.encode(textOf(k));
    uint32_t position = positionOfKey[k];
    if (key.size() > shared + kWindowBytes) {
      position |= kHasTail;
      tails.add(k, key.substr(shared + kWindowBytes));
    } else {
      tails.skip();
    }
    entries[k] = SortEntry{bigEndianAt(key, shared), bigEndianAt(key, shared + 8),
                           static_cast<uint32_t>(k), position};
  }
  positionOfKey = {};

  const bool down = descending_;
  std::sort(entries.begin(), entries.end(), [&tails, down](const SortEntry& a, const SortEntry& b) {
    if (a.high != b.high) return down ? b.high < a.high : a.high < b.high;
    if (a.low != b.low) return down ? b.low < a.low : a.low < b.low;
    const bool aLonger = (a.position & kHasTail) != 0;
    const bool bLonger = (b.position & kHasTail) != 0;
    // Equal windows: a key that ends there is a prefix of one that goes on.
    if (aLonger != bLonger) return down ? aLonger : bLonger;
    if (aLonger) {
      const int order = tails.tail(a.key).compare(tails.tail(b.key));
      if (order != 0) return down ? order > 0 : order < 0;
    }
    return (a.position & ~kHasTail) < (b.position & ~kHasTail);
  });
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
