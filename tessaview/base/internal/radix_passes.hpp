#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

// Internal: the passes of a byte-wise radix sort, shared by the sorts of names and of column
// keys. A record's digits are bytes that digitOf(record, digit) gives, digit 0 the least
// significant.

namespace tessaview::radix {

using DigitCount = std::array<uint32_t, 256>;

// One stable pass by one digit, from `from` into `to`; count holds how many records have each
// value of that digit.
template <typename Record, typename DigitOf>
void scatterByDigit(std::span<const Record> from, Record* to, std::size_t digit, DigitCount count,
                    const DigitOf& digitOf) {
  uint32_t start = 0;
  for (uint32_t& bucket : count) start += std::exchange(bucket, start);
  for (const Record& record : from) to[count[digitOf(record, digit)]++] = record;
}

// Least significant digit first, one stable pass a digit in `digits` (those in which some
// records differ, least significant first), the counts of all of them taken in one pass. O(n) a
// pass; scratch holds as many records.
template <typename Record, typename DigitOf>
void sortLeastDigitFirst(std::span<Record> records, std::span<Record> scratch,
                         const std::vector<std::size_t>& digits, const DigitOf& digitOf) {
  std::vector<DigitCount> counts(digits.size());
  for (const Record& record : records) {
    for (std::size_t k = 0; k < digits.size(); ++k) ++counts[k][digitOf(record, digits[k])];
  }
  Record* from = records.data();
  Record* to = scratch.data();
  for (std::size_t k = 0; k < digits.size(); ++k) {
    scatterByDigit<Record>({from, records.size()}, to, digits[k], counts[k], digitOf);
    std::swap(from, to);
  }
  if (from != records.data()) std::copy(from, from + records.size(), records.data());
}

// Moves every record into the part of its digit, in place, each moved once or twice: no second
// buffer of all the records (a million 24-byte keys are 24 MB). Not stable.
template <typename Record, typename DigitOf>
void splitInPlace(std::span<Record> records, std::size_t digit, const DigitCount& count,
                  const DigitOf& digitOf) {
  DigitCount next;
  DigitCount end;
  uint32_t start = 0;
  for (std::size_t part = 0; part < count.size(); ++part) {
    next[part] = start;
    start += count[part];
    end[part] = start;
  }
  for (std::size_t part = 0; part < count.size(); ++part) {
    while (next[part] < end[part]) {
      Record record = records[next[part]];
      for (unsigned belongs = digitOf(record, digit); belongs != part;
           belongs = digitOf(record, digit))
        std::swap(record, records[next[belongs]++]);
      records[next[part]++] = record;
    }
  }
}

// When a sort by digits takes which way: a comparison sort below `comparisonBelow` records, the
// least-digit-first passes for a part of at most `fitsInCache` records that differs in at most
// `mostLeastDigitPasses` digits, and otherwise a split in place by the most significant digit
// that differs, each part on its own.
struct Plan {
  std::size_t comparisonBelow = 0;
  std::size_t fitsInCache = 0;
  std::size_t mostLeastDigitPasses = SIZE_MAX;
};

// Sorts records by their digits, least significant first as digitOf numbers them, following
// `plan`; differingDigits(records) names the digits in which some records differ, least
// significant first, and `less` is the order of those digits for the comparison sort. Not
// stable: records that agree in every digit end in no particular order. At most one level of
// recursion a digit, each O(n); scratch holds `plan.fitsInCache` records.
template <typename Record, typename DigitOf, typename DifferingDigits, typename Less>
void sortByDigits(std::span<Record> records, std::span<Record> scratch, const Plan& plan,
                  const DigitOf& digitOf, const DifferingDigits& differingDigits,
                  const Less& less) {
  if (records.size() < plan.comparisonBelow) {
    std::sort(records.begin(), records.end(), less);
    return;
  }
  const std::vector<std::size_t> digits = differingDigits(records);
  if (digits.empty()) return;  // every record the same
  if (records.size() <= plan.fitsInCache && digits.size() <= plan.mostLeastDigitPasses) {
    sortLeastDigitFirst<Record>(records, scratch.first(records.size()), digits, digitOf);
    return;
  }
  const std::size_t digit = digits.back();
  DigitCount count{};
  for (const Record& record : records) ++count[digitOf(record, digit)];
  splitInPlace<Record>(records, digit, count, digitOf);
  std::size_t first = 0;
  for (const uint32_t inPart : count) {
    if (inPart > 1)
      sortByDigits(records.subspan(first, inPart), scratch, plan, digitOf, differingDigits, less);
    first += inPart;
  }
}

}  // namespace tessaview::radix
