#pragma once

#include <algorithm>
#include <charconv>
#include <concepts>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include "tessaview/tessaview_platform_export.hpp"

namespace tessaview {

// Texts of the system are UTF-16. File names are bytes: decodeFileName reads them as strict UTF-8
// and maps every byte of an invalid sequence to the lone surrogate U+DC00 + byte, so that
// encodeFileName(decodeFileName(b)) == b for every byte string b.
TESSAVIEW_PLATFORM_EXPORT std::u16string decodeFileName(std::string_view bytes);

// The exact bytes of a text made by decodeFileName. Throws RuntimeError 52 for a lone surrogate
// outside U+DC80..U+DCFF, and for a text that decodeFileName would not give back (for example
// U+DCC3 U+DCA9, whose bytes form the valid UTF-8 of U+00E9).
TESSAVIEW_PLATFORM_EXPORT std::string encodeFileName(std::u16string_view text);
// The same into out, whose buffer is reused: for look-ups made once per row.
TESSAVIEW_PLATFORM_EXPORT void encodeFileNameInto(std::u16string_view text, std::string& out);

// UTF-8 for showing a text on a terminal or in a message: lone surrogates become U+FFFD.
TESSAVIEW_PLATFORM_EXPORT std::string toDisplayUtf8(std::u16string_view text);

// UTF-8 that gives back the exact bytes of a file name: tab, newline and backslash as \t, \n and
// \\, each byte that is not UTF-8 (a lone surrogate U+DC80..U+DCFF) as \xNN; everything else as
// UTF-8. Undoing those four escapes rebuilds the bytes.
TESSAVIEW_PLATFORM_EXPORT std::string losslessUtf8(std::u16string_view text);
TESSAVIEW_PLATFORM_EXPORT void appendLosslessUtf8(std::u16string_view text, std::string& out);
// The same written at `to`, which has room for kLosslessUtf8BytesPerUnit bytes for each unit of
// text; returns the end of what it wrote. For callers that gather many texts in a buffer of
// their own (printing a list), without a size kept up to date for every text.
inline constexpr std::size_t kLosslessUtf8BytesPerUnit = 4;
TESSAVIEW_PLATFORM_EXPORT char* writeLosslessUtf8(std::u16string_view text, char* to);
// UTF-8 for a terminal, with nothing in it that can steer one: the escapes of losslessUtf8, and
// every other control escaped too, so that no text can move the cursor, recolour the terminal or
// reorder what it shows: C0 controls and DEL as \xNN, C1 controls (U+0080..U+009F) and the
// bidirectional overrides and isolates (U+202A..U+202E, U+2066..U+2069) as \uNNNN.
TESSAVIEW_PLATFORM_EXPORT std::string terminalUtf8(std::u16string_view text);
TESSAVIEW_PLATFORM_EXPORT void appendTerminalUtf8(std::u16string_view text, std::string& out);

// A UTF-16 text from UTF-8 source text (literals, JSON strings); invalid bytes as in decodeFileName.
inline std::u16string fromUtf8(std::string_view utf8) { return decodeFileName(utf8); }

// Letters in lower case: the platform's lower case, the Unicode simple mapping, over every
// plane (a surrogate pair such as U+10400 is lowered as the one character it is). Lone
// surrogates stay as they are.
TESSAVIEW_PLATFORM_EXPORT std::u16string lowerCase(std::u16string_view text);
TESSAVIEW_PLATFORM_EXPORT void appendLowerCase(std::u16string_view text, std::u16string& out);
TESSAVIEW_PLATFORM_EXPORT char32_t lowerCaseCodePoint(char32_t codePoint);
// One code unit of the BMP lowered (a surrogate comes back unchanged): for callers that know
// their text holds no pair.
TESSAVIEW_PLATFORM_EXPORT char16_t lowerCaseUnit(char16_t unit);
// The lower case of the character at `at` (a pair or one unit) into lowered, its second unit 0
// when it is one unit; returns the units of text it covers.
TESSAVIEW_PLATFORM_EXPORT std::size_t lowerCaseAt(std::u16string_view text, std::size_t at,
                                                  char16_t (&lowered)[2]);

// The text without leading and trailing U+0020 spaces.
TESSAVIEW_PLATFORM_EXPORT std::u16string_view trimSpaces(std::u16string_view text);

// Compares two texts without regard to letter case (lowerCaseAt of each character).
TESSAVIEW_PLATFORM_EXPORT bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b);

// Decimal digits of a 64-bit integer as a UTF-16 text, "-" only when negative.
TESSAVIEW_PLATFORM_EXPORT std::u16string decimalText(long long value);
// The same written from `at`, which has room for kMostDecimalUnits; returns the end of the
// digits. For texts made once per row.
inline constexpr std::size_t kMostDecimalUnits = 20;  // "-" and 19 digits, or 20 digits
template <std::integral Integer>
char16_t* writeDecimal(Integer value, char16_t* at) {
  static_assert(sizeof(Integer) <= 8, "at most 64 bits");
  char digits[kMostDecimalUnits];
  const char* const end = std::to_chars(std::begin(digits), std::end(digits), value).ptr;
  return std::copy(static_cast<const char*>(digits), end, at);  // ASCII, a unit for a byte
}

}  // namespace tessaview
