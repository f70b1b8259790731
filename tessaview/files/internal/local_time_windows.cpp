/*
 * Turns a moment into UTC calendar fields, picks the zone's rules for that UTC year, and applies
 * them to get local fields. The result is written only after every conversion has succeeded, so a
 * false return leaves the caller's struct untouched.
 */
#include <windows.h>

#include <cstdint>

#include "tessaview/files/internal/local_time.hpp"

namespace tessaview {

bool localTimeOf(std::time_t moment, std::tm& parts) {
  // FILETIME counts 100 ns from 1601; SYSTEMTIME reaches the year 30827.
  constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;
  constexpr int64_t kLastSecond = 910'692'730'085;  // 30827/12/31 23:59:59 from 1601
  const int64_t seconds = static_cast<int64_t>(moment) + kSecondsFrom1601To1970;
  // Must precede the unsigned cast, where a negative count would wrap; the upper bound keeps the
  // ticks below 2^63 (about 9.11e18).
  if (seconds < 0 || seconds > kLastSecond) return false;
  const uint64_t ticks = static_cast<uint64_t>(seconds) * 10'000'000U;
  FILETIME utcTime{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  SYSTEMTIME utc{};
  if (!::FileTimeToSystemTime(&utcTime, &utc)) return false;
  // The zone's rules for that year, where the system keeps rules by year.
  DYNAMIC_TIME_ZONE_INFORMATION zone{};
  TIME_ZONE_INFORMATION rules{};
  const bool ofYear = ::GetDynamicTimeZoneInformation(&zone) != TIME_ZONE_ID_INVALID &&
                      ::GetTimeZoneInformationForYear(utc.wYear, &zone, &rules);
  SYSTEMTIME local{};
  // Null rules make Windows use the currently active zone, so failing to get the year's rules is
  // not an error.
  if (!::SystemTimeToTzSpecificLocalTime(ofYear ? &rules : nullptr, &utc, &local)) return false;
  parts = std::tm{};
  parts.tm_year = local.wYear - 1900;
  parts.tm_mon = local.wMonth - 1;
  parts.tm_mday = local.wDay;
  parts.tm_hour = local.wHour;
  parts.tm_min = local.wMinute;
  parts.tm_sec = local.wSecond;
  parts.tm_wday = local.wDayOfWeek;
  return true;
}

}  // namespace tessaview
