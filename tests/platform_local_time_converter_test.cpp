// The listing's conversion of moments to local time, against the C library's moment by moment.

#include "tessaview/files/internal/local_time_converter.hpp"

#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "tessaview/base/text.hpp"
#include "tests/support/temp_folder.hpp"

namespace tessaview {
namespace {

using test::ScopedTimeZone;

// Seconds east of UTC that the local date of `moment` shows.
int64_t offsetShown(std::time_t moment, const DateTime& date) {
  constexpr int64_t kEpochSerialDay = 25569;  // 1970/01/01
  return (date.serialDays() - kEpochSerialDay) * 86400 + date.secondsOfDay() - moment;
}

struct ZoneCase {
  const char* zone;
  // Moments next to which the zone's offset changes (or, for a leap-second zone, where a leap
  // second falls); every second within three hours either side is compared.
  std::vector<std::time_t> changes;
};

const ZoneCase kZones[] = {
    {"UTC", {}},
    {"Asia/Tokyo", {}},
    // 2021: 01:00 UTC on 03/28 and 10/31.
    {"Europe/London", {1616893200, 1635642000}},
    // -3:30 and -2:30: 2021/03/14 05:30 UTC and 2021/11/07 04:30 UTC.
    {"America/St_Johns", {1615699800, 1636259400}},
    // +10:30 and +11:00, a change of half an hour: 2021/04/03 15:00 UTC and 2021/10/02 15:30.
    {"Australia/Lord_Howe", {1617462000, 1633188600}},
    // The leap second at the end of 2016 (26 leap seconds earlier in the count).
    {"right/UTC", {1483228826}},
    // -0:44:30 until 1972/01/07, then UTC; before 1919, -0:43:08.
    {"Africa/Monrovia", {63593070}},
    // Offsets in seconds: +0:19:32 to +1:19:32 on 1937/05/22 at 01:40:28 UTC, then a change of
    // 28 s to +1:20 on 1937/06/30 at 22:40:28 UTC.
    {"Europe/Amsterdam", {-1029190772, -1025745572}},
};

bool zoneIsInstalled(const char* zone) {
  return std::string(zone) == "UTC" ||
         std::filesystem::exists(std::string("/usr/share/zoneinfo/") + zone);
}

void expectSameAsTheCLibrary(LocalTimeConverter& converter, std::time_t moment, const char* zone) {
  const DateTime expected = DateTime::fromLocalTime(moment);
  const DateTime converted = converter.convert(moment);
  ASSERT_EQ(converted, expected) << zone << " at " << moment << ": "
                                 << toDisplayUtf8(converted.text()) << " instead of "
                                 << toDisplayUtf8(expected.text());
}

TEST(LocalTimeConverterTest, EverySecondAroundOffsetChangesIsTheCLibrarysDate) {
  for (const ZoneCase& row : kZones) {
    if (!zoneIsInstalled(row.zone)) {
      ADD_FAILURE() << "the time-zone data has no " << row.zone;
      continue;
    }
    const ScopedTimeZone zone(row.zone);
    LocalTimeConverter converter;
    for (const std::time_t change : row.changes) {
      constexpr std::time_t kAround = 3 * 3600;
      // The moment really is one: the offset shown before and after it differs.
      EXPECT_NE(offsetShown(change - kAround, DateTime::fromLocalTime(change - kAround)),
                offsetShown(change + kAround, DateTime::fromLocalTime(change + kAround)))
          << row.zone << " at " << change;
      for (std::time_t moment = change - kAround; moment <= change + kAround; ++moment) {
        expectSameAsTheCLibrary(converter, moment, row.zone);
      }
    }
  }
}

TEST(LocalTimeConverterTest, MomentsAcrossTwoCenturiesAreTheCLibrarysDates) {
  // A step that is no whole number of hours or minutes lands on every second of the hour and
  // of the minute in turn, across every change of offset a zone had since 1890.
  constexpr std::time_t kStep = 5 * 3600 + 7 * 60 + 13;
  constexpr std::time_t kFrom = -2524521600;  // 1890/01/01
  constexpr std::time_t kTo = 4102444800;     // 2100/01/01
  for (const ZoneCase& row : kZones) {
    if (!zoneIsInstalled(row.zone)) continue;
    const ScopedTimeZone zone(row.zone);
    LocalTimeConverter converter;
    for (std::time_t moment = kFrom; moment < kTo; moment += kStep) {
      expectSameAsTheCLibrary(converter, moment, row.zone);
      // The same hour again, now from what the converter learnt of it.
      expectSameAsTheCLibrary(converter, moment + 1, row.zone);
    }
  }
}

TEST(LocalTimeConverterTest, MomentsBeyondTheCalendarOfTheCLibraryStillHaveTheirDates) {
  const std::time_t kMoments[] = {
      253402300800,  // 10000/01/01
      int64_t{1} << 56,
      (int64_t{1} << 56) + 1,
      -(int64_t{1} << 56) - 1,
      std::numeric_limits<std::time_t>::max(),
      std::numeric_limits<std::time_t>::max() - 3599,
      std::numeric_limits<std::time_t>::min(),
      std::numeric_limits<std::time_t>::min() + 1,
  };
  for (const char* name : {"UTC", "Europe/London", "America/St_Johns"}) {
    const ScopedTimeZone zone(name);
    LocalTimeConverter converter;
    for (const std::time_t moment : kMoments) expectSameAsTheCLibrary(converter, moment, name);
  }
}

}  // namespace
}  // namespace tessaview
