#include "tessaview/files/internal/local_time_converter.hpp"

#include <time.h>

#include <algorithm>
#include <bit>
#include <cstdint>

namespace tessaview {
namespace {

constexpr int64_t kSecondsPerHour = 3600;
constexpr int64_t kSecondsPerDay = 86400;
// Moments this far from 1970 keep an hour's start and end within 64 bits; the C library's
// calendar ends well inside it (its years are an int), so nothing it converts is beyond.
constexpr int64_t kFarthestMoment = int64_t{1} << 56;
// The table of hours: 1 MiB at most, enough for every hour of seven years.
constexpr std::size_t kFewestHours = 16;
constexpr std::size_t kMostHours = std::size_t{1} << 16;
// Hours learnt before their hits are weighed, and how often an hour is learnt while they do
// not pay (so that moments that come to share hours are noticed).
constexpr uint64_t kHoursOnTrial = 64;
constexpr uint64_t kLearnEveryNthMiss = 16;

int64_t floorDivide(int64_t value, int64_t by) {
  const int64_t quotient = value / by;
  return quotient * by > value ? quotient - 1 : quotient;
}

// The date of a day counted from 1970/01/01, in the proleptic Gregorian calendar.
DateTime civilFromDays(int64_t days) {
  days += 719468;
  const int64_t era = floorDivide(days, 146097);
  const int64_t dayOfEra = days - era * 146097;
  const int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  DateTime date;
  date.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  date.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  date.year = yearOfEra + era * 400 + (date.month <= 2 ? 1 : 0);
  return date;
}

// The local date and time of a moment whose offset from UTC is known, by arithmetic alone.
DateTime byOffset(int64_t moment, int64_t offset) {
  const int64_t local = moment + offset;
  const int64_t days = floorDivide(local, kSecondsPerDay);
  const int64_t secondOfDay = local - days * kSecondsPerDay;
  DateTime date = civilFromDays(days);
  date.hour = static_cast<int>(secondOfDay / 3600);
  date.minute = static_cast<int>(secondOfDay / 60 % 60);
  date.second = static_cast<int>(secondOfDay % 60);
  return date;
}

bool sameFields(const DateTime& date, const std::tm& parts) {
  return date.year == parts.tm_year + int64_t{1900} && date.month == parts.tm_mon + 1 &&
         date.day == parts.tm_mday && date.hour == parts.tm_hour && date.minute == parts.tm_min &&
         date.second == parts.tm_sec;
}

}  // namespace

LocalTimeConverter::LocalTimeConverter(std::size_t moments)
    : hours_(std::bit_ceil(std::clamp(moments, kFewestHours, kMostHours))) {}

DateTime LocalTimeConverter::convert(std::time_t moment) {
  if (moment > kFarthestMoment || moment < -kFarthestMoment) return DateTime::fromLocalTime(moment);
  const int64_t start = floorDivide(moment, kSecondsPerHour) * kSecondsPerHour;
  Hour& slot = hours_[static_cast<uint64_t>(start / kSecondsPerHour) & (hours_.size() - 1)];
  if (slot.start == start) {
    ++hits_;
  } else if (learningPays()) {
    ++learnt_;
    slot = learnHour(start);
  } else {
    return DateTime::fromLocalTime(moment);
  }
  if (!slot.byOffset) return DateTime::fromLocalTime(moment);
  return byOffset(moment, slot.offset);
}

bool LocalTimeConverter::learningPays() {
  // Learning an hour costs one conversion more than converting the moment directly, and each
  // hit in it saves one.
  if (learnt_ < kHoursOnTrial || hits_ >= learnt_) return true;
  return ++missesNotLearnt_ % kLearnEveryNthMiss == 0;
}

LocalTimeConverter::Hour LocalTimeConverter::learnHour(int64_t start) {
  Hour hour;
  hour.start = start;
  const std::time_t first = start;
  const std::time_t last = start + kSecondsPerHour - 1;
  std::tm atFirst{};
  std::tm atLast{};
  if (::localtime_r(&first, &atFirst) == nullptr || ::localtime_r(&last, &atLast) == nullptr)
    return hour;
  // Only an offset that holds at both ends and gives both their dates stands for the hour;
  // otherwise the C library converts each moment of it.
  if (atFirst.tm_gmtoff != atLast.tm_gmtoff) return hour;
  const int64_t offset = atFirst.tm_gmtoff;
  if (!sameFields(byOffset(first, offset), atFirst) || !sameFields(byOffset(last, offset), atLast))
    return hour;
  hour.offset = static_cast<int32_t>(offset);
  hour.byOffset = true;
  return hour;
}

}  // namespace tessaview
