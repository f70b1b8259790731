#include "tessaview/files/date_time.hpp"

#include <cstdio>
#include <cstdlib>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"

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

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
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

}  // namespace

DateTime DateTime::fromLocalTime(std::time_t moment) {
  std::tm parts{};
  // Fails only for a moment whose year does not fit the calendar's integer.
  if (::localtime_r(&moment, &parts) == nullptr)
    throw RuntimeError(error::Overflow, "date out of range");
  DateTime date;
  date.year = parts.tm_year + 1900;
  date.month = parts.tm_mon + 1;
  date.day = parts.tm_mday;
  date.hour = parts.tm_hour;
  date.minute = parts.tm_min;
  // A leap second reads as the last second of its minute.
  date.second = parts.tm_sec > 59 ? 59 : parts.tm_sec;
  return date;
}

std::u16string DateTime::text() const {
  if (year < 0 || year > 9999) throw RuntimeError(error::Overflow, "year " + std::to_string(year));
  // Written digit by digit: this runs once per row, and a formatted print costs more than the
  // rest of the row's texts together.
  std::u16string out(19, u' ');
  auto put = [&out](std::size_t at, int value, int width) {
    for (int i = width - 1; i >= 0; --i, value /= 10)
      out[at + static_cast<std::size_t>(i)] = static_cast<char16_t>(u'0' + value % 10);
  };
  put(0, year, 4);
  out[4] = u'/';
  put(5, month, 2);
  out[7] = u'/';
  put(8, day, 2);
  put(11, hour, 2);
  out[13] = u':';
  put(14, minute, 2);
  out[16] = u':';
  put(17, second, 2);
  return out;
}

DateTime DateTime::fromText(std::u16string_view text) {
  static constexpr char16_t kLayout[] = u"0000/00/00 00:00:00";
  constexpr std::size_t kLength = sizeof kLayout / sizeof kLayout[0] - 1;
  if (text.size() != kLength) throw RuntimeError(error::TypeMismatch, "not a date");
  for (std::size_t i = 0; i < kLength; ++i) {
    if (kLayout[i] != u'0' && text[i] != kLayout[i])
      throw RuntimeError(error::TypeMismatch, "not a date");
  }
  DateTime date;
  date.year = digitsAt(text, 0, 4);
  date.month = digitsAt(text, 5, 2);
  date.day = digitsAt(text, 8, 2);
  date.hour = digitsAt(text, 11, 2);
  date.minute = digitsAt(text, 14, 2);
  date.second = digitsAt(text, 17, 2);
  const bool valid = date.year >= 0 && date.month >= 1 && date.month <= 12 && date.day >= 1 &&
                     date.day <= daysInMonth(date.year, date.month) && date.hour >= 0 &&
                     date.hour <= 23 && date.minute >= 0 && date.minute <= 59 && date.second >= 0 &&
                     date.second <= 59;
  if (!valid) throw RuntimeError(error::TypeMismatch, "not a date");
  return date;
}

int64_t DateTime::serialDays() const { return daysFromCivil(year, month, day) - kBaseDay; }

std::u16string DateTime::serialText() const {
  const int64_t days = serialDays();
  // Eight decimals of seconds / 86400, rounded half away from zero; the fraction's magnitude
  // is the time of day on both sides of the base date. 86399 s gives 99998843, so rounding
  // never carries into the whole days.
  const int64_t fraction =
      (static_cast<int64_t>(secondsOfDay()) * 100'000'000 + kSecondsPerDay / 2) / kSecondsPerDay;
  std::u16string out = decimalText(days < 0 ? -days : days);
  if (days < 0) out.insert(out.begin(), u'-');
  out.push_back(u'.');
  int64_t rest = fraction;
  char16_t decimals[8];
  for (int i = 7; i >= 0; --i, rest /= 10) decimals[i] = static_cast<char16_t>(u'0' + rest % 10);
  out.append(decimals, 8);
  return out;
}

}  // namespace tessaview
