#pragma once

// Internal to the control: the texts a column click writes for the list view's text sort.
// Exported from a shared library only so that the benchmarks reach it.

#include <array>
#include <cstddef>
#include <string_view>

namespace tessaview {

// Every key is written into a field of 20 characters that the caller keeps (a click makes one
// per row, so no key is a heap string of its own).
constexpr std::size_t kSortKeyWidth = 20;
using SortKeyField = std::array<char16_t, kSortKeyWidth>;

// The size key: the text right-aligned in the field, 20 spaces in front and the last 20 kept.
std::u16string_view sizeSortKey(std::u16string_view sizeText, SortKeyField& field);

// The text the date column sorts by, made from a row's date key (its Tag). The date key is the
// serial number right-aligned with spaces, which orders positive serials correctly, but a
// negative one (a date before 1899/12/30) has a "-" where the others have a space, so it sorts
// after every positive key, and negatives then sort by magnitude, backwards. Worse, the serial
// of such a date counts its time of day away from zero (-1.25 is 06:00 of 1899/12/29, -1.75
// is 18:00 of the same day), so even their numeric order is not the order of time.
//
// So the key written for the sort is the serial's moment as a non-negative count: the whole
// days plus an offset of 50,000,000,000 (ample for any date the file services give), a ".",
// and the eight decimals of the time of day as they stand, right-aligned in 20 characters.
// Digit runs of equal length in the same places make the text order the order of time, for
// every date. A Tag that is not a serial text (a host's own) is used as it is.
std::u16string_view dateSortKey(std::u16string_view tag, SortKeyField& field);

}  // namespace tessaview
