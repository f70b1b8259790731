#include "tessaview/control/internal/column_sort_keys.hpp"

#include <algorithm>
#include <cstdint>

#include "tessaview/base/text.hpp"

namespace tessaview {
namespace {

constexpr int64_t kDayOffset = 50'000'000'000;
constexpr int64_t kDayLimit = 2 * kDayOffset;  // 11 digits: with ".", 8 decimals, 20 characters
constexpr std::size_t kDecimals = 8;

bool isDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

// The whole days of "[-]digits.dddddddd", or false when the text is not of that form or its
// days lie beyond the offset.
bool serialDays(std::u16string_view serial, int64_t& days) {
  const bool negative = !serial.empty() && serial.front() == u'-';
  if (negative) serial.remove_prefix(1);
  const std::size_t point = serial.find(u'.');
  if (point == 0 || point == std::u16string_view::npos || serial.size() - point - 1 != kDecimals)
    return false;
  int64_t magnitude = 0;
  for (std::size_t i = 0; i < point; ++i) {
    if (!isDigit(serial[i]) || magnitude >= kDayOffset) return false;
    magnitude = magnitude * 10 + (serial[i] - u'0');
  }
  if (!std::all_of(serial.begin() + static_cast<std::ptrdiff_t>(point) + 1, serial.end(), isDigit))
    return false;
  if (magnitude >= kDayOffset) return false;
  // -1.25 is one day back and then a quarter of a day forward: its moment lies in day -1, at
  // the fraction as written. "-0.5" is the same moment as "0.5".
  days = negative ? -magnitude : magnitude;
  return true;
}

}  // namespace

std::u16string_view sizeSortKey(std::u16string_view sizeText, SortKeyField& field) {
  field.fill(u' ');
  const std::size_t kept = std::min(sizeText.size(), kSortKeyWidth);
  sizeText.substr(sizeText.size() - kept).copy(field.data() + (kSortKeyWidth - kept), kept);
  return std::u16string_view(field.data(), field.size());
}

std::u16string_view dateSortKey(std::u16string_view tag, SortKeyField& field) {
  const std::u16string_view serial = trimSpaces(tag);
  int64_t days = 0;
  if (!serialDays(serial, days)) return tag;
  const std::u16string_view decimals = serial.substr(serial.size() - kDecimals);
  field.fill(u' ');
  std::copy(decimals.begin(), decimals.end(), field.end() - kDecimals);
  std::size_t at = kSortKeyWidth - kDecimals - 1;
  field[at] = u'.';
  int64_t shifted = days + kDayOffset;  // 0 .. kDayLimit - 1
  static_assert(kDayLimit <= 100'000'000'000, "the days must fit in 11 digits");
  do {
    field[--at] = static_cast<char16_t>(u'0' + shifted % 10);
    shifted /= 10;
  } while (shifted != 0);
  return std::u16string_view(field.data(), field.size());
}

}  // namespace tessaview
