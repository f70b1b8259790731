#include "tessaview/control/internal/column_sort_keys.hpp"

#include <algorithm>
#include <cstdint>

#include "tessaview/base/text.hpp"
#include "tessaview/files/date_time.hpp"

namespace tessaview {
namespace {

constexpr int64_t kDayOffset = 1'000'000'000'000'000;
constexpr std::size_t kDayDigits = 16;  // of days + kDayOffset, which lies below 2 * 10^15
constexpr std::size_t kDecimals = 8;
static_assert(kDayDigits + 1 + kDecimals == kDateSortKeyWidth);
// 2^63 s is 106,751,991,167,300 days and some: every 64-bit time's serial lies within the offset.
static_assert(INT64_MAX / 86400 + 25569 + 1 < kDayOffset);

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

// The key of a moment given as whole days (within the offset) and the eight decimals of the day.
std::u16string_view momentKey(int64_t days, std::u16string_view decimals, DateSortKeyField& field) {
  std::copy(decimals.begin(), decimals.end(), field.end() - kDecimals);
  std::size_t at = kDayDigits;
  field[at] = u'.';
  int64_t shifted = days + kDayOffset;  // 0 .. 2 * kDayOffset - 1: every digit written
  while (at > 0) {
    field[--at] = static_cast<char16_t>(u'0' + shifted % 10);
    shifted /= 10;
  }
  return std::u16string_view(field.data(), field.size());
}

std::u16string_view dateSortKey(std::u16string_view tag, DateSortKeyField& field) {
  const std::u16string_view serial = trimSpaces(tag);
  int64_t days = 0;
  if (!serialDays(serial, days)) return tag;
  return momentKey(days, serial.substr(serial.size() - kDecimals), field);
}

std::u16string_view dateSortKey(std::u16string_view dateText, std::u16string_view tag,
                                DateSortKeyField& field) {
  // A Tag with room to spare holds its serial whole: only one that fills its 20 characters may
  // have lost the front of it (and reading the date text is most of what a click costs).
  if (tag.size() != kDateKeyWidth || tag.front() == u' ') return dateSortKey(tag, field);
  DateTime date;
  // Beyond the years of 64-bit seconds no listing writes a date, and the days would overflow.
  constexpr int64_t kLargestYear = 300'000'000'000;
  if (DateTime::readText(dateText, date) && date.year <= kLargestYear &&
      date.year >= -kLargestYear) {
    DateTime::TextBuffer buffer;
    const std::u16string_view serial = date.serialText(buffer);
    DateKeyField listed;
    if (rowDateKey(serial, listed) == tag) {
      return momentKey(date.serialDays(), serial.substr(serial.size() - kDecimals), field);
    }
  }
  return dateSortKey(tag, field);
}

std::u16string_view rowDateKey(std::u16string_view serialText, DateKeyField& field) {
  field.fill(u' ');
  const std::size_t kept = std::min(serialText.size(), kDateKeyWidth);
  serialText.substr(serialText.size() - kept).copy(field.data() + (kDateKeyWidth - kept), kept);
  return std::u16string_view(field.data(), field.size());
}

}  // namespace tessaview
