#include "tessaview/files/date_time.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/files/internal/local_time.hpp"

namespace tessaview {
namespace {

constexpr int64_t kSecondsPerDay = 86400;

// Days from 1970/01/01 to a date of the proleptic Gregorian calendar, for any year.
int64_t daysFromCivil(int64_t year, int month, int day) {
  year -= month <= 2 ? 1 : 0;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const int64_t yearOfEra = year - era * 400;
  const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

bool isLeapYear(int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int64_t year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

const int64_t kBaseDay = daysFromCivil(1899, 12, 30);

// The value of `count` decimal digits at `at`, or -1 when any of them is not a digit.
int digitsAt(std::u16string_view text, std::size_t at, std::size_t count) {
  int value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return -1;
    value = value * 10 + (text[i] - u'0');
  }
  return value;
}

// "00" to "99", so that two digits are one look-up instead of two divisions.
constexpr std::array<char16_t, 200> kDigitPairs = [] {
  std::array<char16_t, 200> pairs{};
  for (std::size_t i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char16_t>(u'0' + i / 10);
    pairs[2 * i + 1] = static_cast<char16_t>(u'0' + i % 10);
  }
  return pairs;
}();

// The two digits of value (below 100) at `at`.
void putPair(char16_t* at, uint32_t value) {
  at[0] = kDigitPairs[2 * value];
  at[1] = kDigitPairs[2 * value + 1];
}

// A field of two digits: a value outside 0 to 99 (no date reads so) gives its last two digits
// as they were always written, digit by digit, a negative one with units below '0'.
void putField(char16_t* at, int value) {
  if (value >= 0 && value < 100) {
    putPair(at, static_cast<uint32_t>(value));
    return;
  }
  for (std::size_t i = 2; i-- > 0; value /= 10) at[i] = static_cast<char16_t>(u'0' + value % 10);
}

}  // namespace

DateTime DateTime::fromLocalTime(std::time_t moment) {
  std::tm parts{};
  int64_t cycles = 0;
  if (!localTimeOf(moment, parts)) {
    // Beyond the years the C library's calendar holds. The calendar repeats every 400 years to
    // the second, so the moment is moved by whole cycles to within 400 years of 1970, where
    // the zone's rules are those it applies to every later (or earlier) year.
    constexpr int64_t kCycleSeconds = 146097 * kSecondsPerDay;
    cycles = static_cast<int64_t>(moment) / kCycleSeconds;
    const std::time_t shifted = moment - static_cast<std::time_t>(cycles * kCycleSeconds);
    if (!localTimeOf(shifted, parts)) throw RuntimeError(error::Overflow, "date out of range");
  }
  DateTime date;
  date.year = parts.tm_year + int64_t{1900} + cycles * 400;
  date.month = parts.tm_mon + 1;
  date.day = parts.tm_mday;
  date.hour = parts.tm_hour;
  date.minute = parts.tm_min;
  // A leap second reads as the last second of its minute.
  date.second = parts.tm_sec > 59 ? 59 : parts.tm_sec;
  return date;
}

std::u16string DateTime::text() const {
  TextBuffer buffer;
  return std::u16string(text(buffer));
}

std::u16string_view DateTime::text(TextBuffer& out) const {
  // Written two digits at a time: this runs once per row, and a formatted print costs more than
  // the rest of the row's texts together.
  char16_t* const start = out.data();
  char16_t* at = start;
  if (year < 0) *at++ = u'-';
  // The magnitude as unsigned, which holds that of the lowest year too.
  const uint64_t magnitude =
      year < 0 ? 0 - static_cast<uint64_t>(year) : static_cast<uint64_t>(year);
  if (magnitude < 10000) {
    putPair(at, static_cast<uint32_t>(magnitude / 100));
    putPair(at + 2, static_cast<uint32_t>(magnitude % 100));
    at += 4;
  } else {
    at = writeDecimal(magnitude, at);
  }
  *at = u'/';
  putField(at + 1, month);
  at[3] = u'/';
  putField(at + 4, day);
  at[6] = u' ';
  putField(at + 7, hour);
  at[9] = u':';
  putField(at + 10, minute);
  at[12] = u':';
  putField(at + 13, second);
  return std::u16string_view(start, static_cast<std::size_t>(at + 15 - start));
}

bool DateTime::readText(std::u16string_view text, DateTime& date) {
  // The year: an optional "-" and four or more digits; then the fixed layout.
  static constexpr char16_t kLayout[] = u"/00/00 00:00:00";
  constexpr std::size_t kRest = sizeof kLayout / sizeof kLayout[0] - 1;
  const bool negative = !text.empty() && text.front() == u'-';
  const std::size_t yearAt = negative ? 1 : 0;
  if (text.size() < yearAt + 4 + kRest || text.size() > yearAt + 19 + kRest) return false;
  const std::size_t yearDigits = text.size() - kRest - yearAt;
  const std::u16string_view rest = text.substr(yearAt + yearDigits);
  for (std::size_t i = 0; i < kRest; ++i) {
    if (kLayout[i] != u'0' && rest[i] != kLayout[i]) return false;
  }
  int64_t year = 0;
  for (std::size_t i = yearAt; i < yearAt + yearDigits; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    if (year > (INT64_MAX - 9) / 10) return false;
    year = year * 10 + (text[i] - u'0');
  }
  // Only the width text() writes: four digits, or more without a leading zero.
  if (yearDigits > 4 && text[yearAt] == u'0') return false;
  date.year = negative ? -year : year;
  date.month = digitsAt(rest, 1, 2);
  date.day = digitsAt(rest, 4, 2);
  date.hour = digitsAt(rest, 7, 2);
  date.minute = digitsAt(rest, 10, 2);
  date.second = digitsAt(rest, 13, 2);
  const bool valid = date.month >= 1 && date.month <= 12 && date.day >= 1 &&
                     date.day <= daysInMonth(date.year, date.month) && date.hour >= 0 &&
                     date.hour <= 23 && date.minute >= 0 && date.minute <= 59 && date.second >= 0 &&
                     date.second <= 59;
  return valid;
}

DateTime DateTime::fromText(std::u16string_view text) {
  DateTime date;
  if (!readText(text, date)) throw RuntimeError(error::TypeMismatch, "not a date");
  return date;
}

int64_t DateTime::serialDays() const { return daysFromCivil(year, month, day) - kBaseDay; }

std::u16string DateTime::serialText() const {
  TextBuffer buffer;
  return std::u16string(serialText(buffer));
}

std::u16string_view DateTime::serialText(TextBuffer& out) const {
  const int64_t days = serialDays();
  // Eight decimals of seconds / 86400, rounded half away from zero; the fraction's magnitude
  // is the time of day on both sides of the base date. 86399 s gives 99998843, so rounding
  // never carries into the whole days.
  const int64_t fraction =
      (static_cast<int64_t>(secondsOfDay()) * 100'000'000 + kSecondsPerDay / 2) / kSecondsPerDay;
  char16_t* const start = out.data();
  char16_t* at = start;
  at = writeDecimal(days, at);
  *at++ = u'.';
  if (fraction >= 0 && fraction < 100'000'000) {
    const auto eight = static_cast<uint32_t>(fraction);
    putPair(at, eight / 1'000'000);
    putPair(at + 2, eight / 10'000 % 100);
    putPair(at + 4, eight / 100 % 100);
    putPair(at + 6, eight % 100);
  } else {
    // A time of day beyond a day's seconds: its last eight digits, as always written.
    int64_t rest = fraction;
    for (std::size_t i = 8; i-- > 0; rest /= 10) at[i] = static_cast<char16_t>(u'0' + rest % 10);
  }
  return std::u16string_view(start, static_cast<std::size_t>(at + 8 - start));
}

}  // namespace tessaview
