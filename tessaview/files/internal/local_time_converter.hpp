#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <vector>

#include "tessaview/files/date_time.hpp"
#include "tessaview/tessaview_platform_export.hpp"

namespace tessaview {

// The local date and time of moments, as DateTime::fromLocalTime gives them, for one listing.
// The C library's conversion costs a lookup in the zone's rules and a process-wide lock per call;
// files in a folder mostly share a few hours, so it is asked once for the two ends of an hour
// and the moments inside that hour are computed from the hour's offset. An hour whose ends
// disagree on the offset, or whose dates the offset does not explain (a leap second, a change
// of offset inside the hour), is converted by the C library moment by moment, as before.
// The zone is that in effect when the object is made: make one per listing, so a host's change
// of TZ between listings is seen.
//
// Learning an hour costs two conversions, so it pays only when later moments fall in it. When
// they mostly do not (moments spread over more hours than the table holds, or about one a
// moment), it learns only every sixteenth miss and converts the rest directly: beyond its
// first hours, never more than a sixteenth of a conversion more a moment than converting each.
class TESSAVIEW_PLATFORM_EXPORT LocalTimeConverter {
 public:
  // `moments`: about how many moments will be converted, which sizes the table of hours.
  explicit LocalTimeConverter(std::size_t moments = 0);
  DateTime convert(std::time_t moment);

 private:
  // One hour [start, start + 3600) seen so far: its offset from UTC, or none when it is
  // converted by the C library.
  struct Hour {
    int64_t start = kNoHour;
    int32_t offset = 0;
    bool byOffset = false;
  };
  static constexpr int64_t kNoHour = INT64_MIN;

  bool learningPays();
  static Hour learnHour(int64_t start);

  // Direct-mapped by the hour's number; a power of two long.
  std::vector<Hour> hours_;
  uint64_t hits_ = 0;
  uint64_t learnt_ = 0;
  uint64_t missesNotLearnt_ = 0;
};

}  // namespace tessaview
