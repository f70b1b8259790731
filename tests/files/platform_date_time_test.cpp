/*
 * Checks how a DateTime is written as text and as a serial day number, how it is read back from
 * text, and how a time_t moment becomes a local date. The dates of a fixed table go out through
 * text() and serialText() and come back through fromText(), each way against written literals.
 * Moments go through fromLocalTime() under a time zone that has to be set before the call, since
 * the result depends on it.
 */
#include "tessaview/files/date_time.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tests/support/error_number.hpp"
#include "tests/support/temp_folder.hpp"

namespace tessaview {
namespace {

using test::errorNumberOf;
using test::ScopedTimeZone;

// A std::string compares by content with the tables' const char* and prints readably when a check
// fails.
std::string utf8(const std::u16string& text) { return toDisplayUtf8(text); }

// One date with its two written forms. The serial counts days from 1899/12/30, with the time of
// day as a fraction to eight places: 1899/12/31 12:00 is a day and a half later, so 1.50000000.
struct SerialCase {
  DateTime date;
  const char* text;
  const char* serial;
};

// Before day zero the time of day takes the sign of the whole days: 1899/12/29 06:00 is day -1 and
// a quarter, giving -1.25 and not -0.75. The last second of a day is 86399/86400 = 0.99998843 and
// must not round up to the next day. Year 0 exists, so -0001/12/31 is the day just before
// 0000/01/01, -693960 against -693959.
const SerialCase kSerialCases[] = {
    {{1899, 12, 30, 0, 0, 0}, "1899/12/30 00:00:00", "0.00000000"},
    {{1899, 12, 31, 12, 0, 0}, "1899/12/31 12:00:00", "1.50000000"},
    {{1899, 12, 29, 6, 0, 0},
     "1899/12/29 06:00:00",
     "-1.25000000"},  // the fraction counts away from zero
    {{1899, 12, 29, 0, 0, 0}, "1899/12/29 00:00:00", "-1.00000000"},
    {{1900, 1, 1, 0, 0, 1}, "1900/01/01 00:00:01", "2.00001157"},  // 0.0000115740... rounds down
    {{1900, 1, 1, 0, 0, 2}, "1900/01/01 00:00:02", "2.00002315"},  // 0.0000231481... rounds up
    {{1969, 12, 31, 23, 59, 59}, "1969/12/31 23:59:59", "25568.99998843"},
    {{1970, 1, 1, 0, 0, 0}, "1970/01/01 00:00:00", "25569.00000000"},
    {{2038, 1, 19, 3, 14, 8}, "2038/01/19 03:14:08", "50424.13481481"},
    {{2100, 3, 1, 12, 0, 0}, "2100/03/01 12:00:00", "73110.50000000"},  // 2100 is not a leap year
    {{1600, 2, 29, 0, 0, 0}, "1600/02/29 00:00:00", "-109512.00000000"},
    {{0, 1, 1, 0, 0, 0}, "0000/01/01 00:00:00", "-693959.00000000"},
    {{9999, 12, 31, 23, 59, 59}, "9999/12/31 23:59:59", "2958465.99998843"},
    // Years beyond four digits take as many as they need, and read back.
    {{10000, 1, 1, 0, 0, 0}, "10000/01/01 00:00:00", "2958466.00000000"},
    {{123456, 7, 8, 9, 10, 11}, "123456/07/08 09:10:11", "44397608.38207176"},
    {{-1, 12, 31, 0, 0, 0}, "-0001/12/31 00:00:00", "-693960.00000000"},
};

TEST(DateTimeTest, TextAndSerialNumberOfTableOfDates) {
  for (const SerialCase& row : kSerialCases) {
    EXPECT_EQ(utf8(row.date.text()), row.text);
    EXPECT_EQ(utf8(row.date.serialText()), row.serial) << row.text;
    EXPECT_EQ(DateTime::fromText(fromUtf8(row.text)), row.date) << row.text;
  }
}

TEST(DateTimeTest, FromTextRefusesAnythingButTheWrittenForm) {
  const char* const kRefused[] = {
      "",
      "2000/01/01",
      "2000-01-01 00:00:00",
      "2000/1/01 00:00:00",
      "2000/01/01 00:00:00 ",
      " 2000/01/01 00:00:00",
      "2000/01/01T00:00:00",
      "02000/01/01 00:00:00",  // a year of five digits has no leading zero
      "-2000/01/01",
      "--2000/01/01 00:00:00",
      "2000/13/01 00:00:00",
      "2000/00/10 00:00:00",
      "2000/04/31 00:00:00",
      "1900/02/29 00:00:00",  // not a leap year
      "2000/01/01 24:00:00",
      "2000/01/01 23:60:00",
      "2000/01/01 23:59:60",
      "20x0/01/01 00:00:00",
      "２０００/01/01 00:00:00",  // full-width digits
  };
  for (const char* text : kRefused) {
    EXPECT_EQ(errorNumberOf([&] { (void)DateTime::fromText(fromUtf8(text)); }), error::TypeMismatch)
        << text;
  }
  // 2000 is divisible by 400 and so has a 29 February, unlike 1900 above. A reader that refused
  // everything would pass the loop but fail here.
  EXPECT_EQ(DateTime::fromText(u"2000/02/29 23:59:59"), (DateTime{2000, 2, 29, 23, 59, 59}));
}

TEST(DateTimeTest, LocalTimeOfMomentsBeforeEpochAndAfter2038) {
  // With no offset from UTC, the texts follow from the moments alone: -2209161600 / 86400 is
  // -25569 days, which leads from 1970/01/01 back to 1899/12/30.
  const ScopedTimeZone zone("UTC0");
  const struct {
    std::time_t moment;
    const char* text;
  } kMoments[] = {
      {0, "1970/01/01 00:00:00"},           {-1, "1969/12/31 23:59:59"},
      {-2209161600, "1899/12/30 00:00:00"}, {-11644473600, "1601/01/01 00:00:00"},
      {2147483648, "2038/01/19 03:14:08"},  {4107542400, "2100/03/01 00:00:00"},
  };
  for (const auto& row : kMoments) {
    EXPECT_EQ(utf8(DateTime::fromLocalTime(row.moment).text()), row.text) << row.moment;
  }
  EXPECT_EQ(utf8(DateTime::fromLocalTime(-2209161600).serialText()), "0.00000000");
}

TEST(DateTimeTest, LocalTimeFollowsDaylightSavingOfTheZone) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "Windows takes its zone from the system, not from TZ set while running "
                  "(WindowsBackendTest.LocalTimesFollowTheZonesRulesAtEachDate)";
#endif
  const struct {
    // A POSIX zone rule: EST5 lies five hours behind UTC, CET-1 one hour ahead, and M3.2.0 is the
    // second Sunday of March. 1636263000 and 1636266600 are an hour apart yet both read 01:30, the
    // first in EDT, the second in EST.
    const char* zone;
    std::time_t moment;
    const char* text;
  } kCases[] = {
      // New York: clocks go from 02:00 EST to 03:00 EDT on 2021/03/14 (07:00 UTC).
      {"EST5EDT,M3.2.0,M11.1.0", 1615705199, "2021/03/14 01:59:59"},
      {"EST5EDT,M3.2.0,M11.1.0", 1615705200, "2021/03/14 03:00:00"},
      // ... and back on 2021/11/07: 01:30 happens twice.
      {"EST5EDT,M3.2.0,M11.1.0", 1636263000, "2021/11/07 01:30:00"},
      {"EST5EDT,M3.2.0,M11.1.0", 1636266600, "2021/11/07 01:30:00"},
      {"EST5EDT,M3.2.0,M11.1.0", 1625140800, "2021/07/01 08:00:00"},
      // Central Europe: 02:00 CET to 03:00 CEST on 2021/03/28 (01:00 UTC).
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1616893199, "2021/03/28 01:59:59"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1616893200, "2021/03/28 03:00:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1625140800, "2021/07/01 14:00:00"},
      {"CET-1CEST,M3.5.0,M10.5.0/3", 1609459200, "2021/01/01 01:00:00"},
  };
  for (const auto& row : kCases) {
    const ScopedTimeZone zone(row.zone);
    EXPECT_EQ(utf8(DateTime::fromLocalTime(row.moment).text()), row.text)
        << row.zone << " " << row.moment;
  }
}

TEST(DateTimeTest, EveryMomentHasADateEvenBeyondTheCalendarOfTheCLibrary) {
  const ScopedTimeZone zone("UTC0");
  const struct {
    // The two limits of a 64-bit time_t fall in years too large for the int tm_year of struct tm,
    // so their dates cannot be taken straight from one.
    std::time_t moment;
    const char* text;
  } kMoments[] = {
      {253402300800, "10000/01/01 00:00:00"},
      {std::numeric_limits<std::time_t>::max(), "292277026596/12/04 15:30:07"},
      {std::numeric_limits<std::time_t>::min(), "-292277022657/01/27 08:29:52"},
  };
  for (const auto& row : kMoments) {
    const DateTime date = DateTime::fromLocalTime(row.moment);
    EXPECT_EQ(utf8(date.text()), row.text) << row.moment;
    EXPECT_EQ(DateTime::fromText(date.text()), date) << row.text;
  }
}

}  // namespace
}  // namespace tessaview
