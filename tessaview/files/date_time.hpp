#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "tessaview/tessaview_platform_export.hpp"

namespace tessaview {

// A calendar date and time of day in local time, to the second.
struct TESSAVIEW_PLATFORM_EXPORT DateTime {
  int64_t year = 1899;  // any year a moment of 64-bit seconds can fall in
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;

  // The local date and time of a moment (seconds since 1970, UTC), under the current TZ; every
  // 64-bit moment has one.
  static DateTime fromLocalTime(std::time_t moment);
  // Room for any text below, so that a row's texts need no heap.
  using TextBuffer = std::array<char16_t, 48>;
  // The text "yyyy/mm/dd hh:nn:ss", fixed separators whatever the locale. A year beyond 9999
  // has as many digits as it takes; a year before 0 is "-" and at least four digits.
  std::u16string text() const;
  std::u16string_view text(TextBuffer& out) const;
  // Reads a text written by text() back; anything else raises error 13.
  static DateTime fromText(std::u16string_view text);
  // The same without an error: false for a text text() does not write, date then unspecified.
  static bool readText(std::u16string_view text, DateTime& date);

  // The serial number: days since 1899/12/30 00:00, the time of day as the fraction,
  // as an exact fraction: whole days and seconds of the day (0..86399). Days before the base
  // date are negative, and the fraction then counts away from zero as the serial number does.
  int64_t serialDays() const;
  int32_t secondsOfDay() const { return hour * 3600 + minute * 60 + second; }
  // The serial number formatted with "0.00000000": whole days, ".", eight decimals rounded to
  // nearest (half away from zero), computed in integers. 1899/12/31 12:00:00 gives "1.50000000".
  std::u16string serialText() const;
  std::u16string_view serialText(TextBuffer& out) const;

  friend bool operator==(const DateTime&, const DateTime&) = default;
};

}  // namespace tessaview
