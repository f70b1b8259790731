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
// is 18:00 of the same day), so even their numeric order is not the order of time. And a time
// far from today (a memory file system keeps any 64-bit time, down to -2^63 s) has a serial of
// up to 15 digits before the point, longer than the Tag's 20 characters.
//
// So the key written for the sort is the serial's moment as a non-negative count, read exactly
// from the serial's digits: the whole days plus an offset of 10^15 (more than the days of any
// 64-bit time), a ".", and the eight decimals of the time of day as they stand, 25 characters
// in all. Digit runs of equal length in the same places make the text order the order of time,
// for every time a file system can hold. A Tag that is not a serial text (a host's own) is used
// as it is.
constexpr std::size_t kDateSortKeyWidth = 25;
using DateSortKeyField = std::array<char16_t, kDateSortKeyWidth>;
std::u16string_view dateSortKey(std::u16string_view tag, DateSortKeyField& field);

// The Tag keeps only the last 20 characters of a longer serial, so the key of a row whose Tag
// fills its 20 characters and is the listing's own (that of its date text, as a listing writes
// it) is made from the date text's exact serial instead; any other row's key is that of its Tag,
// as above.
std::u16string_view dateSortKey(std::u16string_view dateText, std::u16string_view tag,
                                DateSortKeyField& field);

// The date key a listing keeps in a row's Tag: the serial text right-aligned in 20 characters,
// of which only the last 20 are kept.
constexpr std::size_t kDateKeyWidth = 20;
using DateKeyField = std::array<char16_t, kDateKeyWidth>;
std::u16string_view rowDateKey(std::u16string_view serialText, DateKeyField& field);

}  // namespace tessaview
