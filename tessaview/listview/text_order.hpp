#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tessaview/tessaview_platform_export.hpp"

namespace tessaview {

// The list view's comparison of texts. A space orders before every digit, each maximal run of
// ASCII digits compares by its numeric value ("file2" before "file10", "007" equal to "7"), and
// letters compare without regard to case (lowerCaseAt: in every plane); everything else
// compares by code unit.
//
// The comparison is defined through a sort key: a text whose plain code-unit order is the order of
// the texts. Sorting keys with memcmp-like comparisons is what makes a large sort fast, and being
// a plain lexicographic order makes it a strict weak ordering by construction.
//
// Key form: every unit outside a digit run becomes its lower case; a digit run becomes the marker
// u'0', the number of its significant digits (one unit below 0xFFFF, else 0xFFFF and two units
// holding the 32-bit count), then those digits. The marker stands where any digit would, so a
// digit run against another unit orders as a digit does, and the count orders shorter numbers
// first.
class TESSAVIEW_PLATFORM_EXPORT TextOrder {
 public:
  // Appends the key of text to key.
  static void appendKey(std::u16string_view text, std::u16string& key);
  static std::u16string key(std::u16string_view text);
  // The same order as bytes, compared with memcmp. Each unit u is written as the UTF-8 form of
  // u + 1 (1 to 4 bytes), which keeps the order of the units, takes one byte for the ASCII of a
  // file list, and never gives a zero byte, so zeros can pad a key unambiguously; the digits of a
  // run go two to a byte.
  static void appendKeyBytes(std::u16string_view text, std::string& keyBytes);
  // Writes those bytes at out, which has room for maxKeyBytes(text.size()), and returns their end.
  static unsigned char* writeKeyBytes(std::u16string_view text, unsigned char* out);
  static constexpr std::size_t maxKeyBytes(std::size_t textUnits) { return 4 * textUnits + 12; }

  // Negative, zero or positive as a orders before, with or after b.
  static int compare(std::u16string_view a, std::u16string_view b);
  static bool less(std::u16string_view a, std::u16string_view b) { return compare(a, b) < 0; }
};

}  // namespace tessaview
