#include "tessaview/base/text.hpp"

#ifdef TESSAVIEW_WINDOWS
#include <windows.h>
#else
#include <locale.h>
#endif
#include <clocale>
#include <cstdint>
#include <cstring>
#include <cwctype>
#include <iterator>

#include "tessaview/base/runtime_error.hpp"

namespace tessaview {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;

bool isContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Length of the valid UTF-8 sequence at the start of bytes, and its code point; 0 when invalid.
std::size_t validSequence(std::string_view bytes, char32_t& codePoint) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) {
    codePoint = lead;
    return 1;
  }
  std::size_t length = 0;
  char32_t minimum = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, codePoint = lead & 0x1F, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, codePoint = lead & 0x0F, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, codePoint = lead & 0x07, minimum = 0x10000;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    if (!isContinuation(byte)) return 0;
    codePoint = (codePoint << 6) | (byte & 0x3F);
  }
  const bool overlong = codePoint < minimum;
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  if (overlong || surrogate || codePoint > 0x10FFFF) return 0;
  return length;
}

void appendCodePoint(std::u16string& out, char32_t codePoint) {
  if (codePoint < 0x10000) {
    out.push_back(static_cast<char16_t>(codePoint));
  } else {
    codePoint -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
  }
}

// Writes the UTF-8 of a code point at `to` (room for 4 bytes) and returns the end.
char* writeUtf8(char* to, char32_t codePoint) {
  if (codePoint < 0x80) {
    *to++ = static_cast<char>(codePoint);
  } else if (codePoint < 0x800) {
    *to++ = static_cast<char>(0xC0 | (codePoint >> 6));
    *to++ = static_cast<char>(0x80 | (codePoint & 0x3F));
  } else if (codePoint < 0x10000) {
    *to++ = static_cast<char>(0xE0 | (codePoint >> 12));
    *to++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    *to++ = static_cast<char>(0x80 | (codePoint & 0x3F));
  } else {
    *to++ = static_cast<char>(0xF0 | (codePoint >> 18));
    *to++ = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
    *to++ = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
    *to++ = static_cast<char>(0x80 | (codePoint & 0x3F));
  }
  return to;
}

void appendUtf8(std::string& out, char32_t codePoint) {
  char bytes[4];
  out.append(bytes, static_cast<std::size_t>(writeUtf8(bytes, codePoint) - bytes));
}

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool isEscapedByte(char16_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }

// Walks a UTF-16 text: calls onCodePoint for each scalar value and onLone for each lone surrogate.
template <typename OnCodePoint, typename OnLone>
void forEachCodePoint(std::u16string_view text, OnCodePoint onCodePoint, OnLone onLone) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (isHighSurrogate(unit) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
      onCodePoint(0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
      ++i;
    } else if (isHighSurrogate(unit) || isLowSurrogate(unit)) {
      onLone(unit);
    } else {
      onCodePoint(unit);
    }
  }
}

#ifndef TESSAVIEW_WINDOWS
locale_t unicodeCtype() {
  static const locale_t locale = [] {
    locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return made;
  }();
  return locale;
}
#endif

bool isAscii(std::string_view bytes) {
  for (const char byte : bytes) {
    if (static_cast<unsigned char>(byte) >= 0x80) return false;
  }
  return true;
}

constexpr char kHexDigits[] = "0123456789abcdef";

// \xNN, for a byte that is not UTF-8 or a control character.
char* writeHexEscape(char* to, unsigned value) {
  *to++ = '\\';
  *to++ = 'x';
  *to++ = kHexDigits[(value >> 4) & 0xF];
  *to++ = kHexDigits[value & 0xF];
  return to;
}

// A character as \uNNNN: for the characters above U+007F that the table escapes, which \xNN
// (a byte that is not UTF-8) cannot name.
char* writeCodePointEscape(char* to, unsigned value) {
  *to++ = '\\';
  *to++ = 'u';
  for (const unsigned shift : {12u, 8u, 4u, 0u}) *to++ = kHexDigits[(value >> shift) & 0xF];
  return to;
}

bool isControl(char16_t unit) { return unit < 0x20 || unit == 0x7F; }
// C1 controls, and the bidirectional overrides and isolates, which reorder what follows them on
// the terminal's line: a name could make another row, or its own extension, read differently.
bool isControlAboveAscii(char16_t unit) {
  return (unit >= 0x80 && unit <= 0x9F) || (unit >= 0x202A && unit <= 0x202E) ||
         (unit >= 0x2066 && unit <= 0x2069);
}

// Printable ASCII other than the backslash: copied as it is by every escape.
bool isPlainAscii(char16_t unit) { return unit >= 0x20 && unit < 0x7F && unit != u'\\'; }

// Four units read as one 64-bit word, a unit to each 16-bit lane (in the machine's order, which
// the test below does not depend on).
constexpr uint64_t kLanes = 0x0001000100010001;
constexpr uint64_t kLaneTops = kLanes << 15;

// isPlainAscii of four units at once, without a branch. Each of the three tests sets the top
// bit of a lane that fails it; a borrow or carry runs only from a lane that failed into the lanes
// above it, so the lowest failing lane is always flagged and the answer is exact.
bool allPlainAscii(uint64_t units) {
  const uint64_t belowSpace = (units - kLanes * 0x20) & ~units & kLaneTops;
  const uint64_t aboveTilde = ((units + kLanes * (0x7FFF - 0x7E)) | units) & kLaneTops;
  const uint64_t backslashLanes = units ^ (kLanes * u'\\');
  const uint64_t backslash = (backslashLanes - kLanes) & ~backslashLanes & kLaneTops;
  return (belowSpace | aboveTilde | backslash) == 0;
}

// Copies the run of plain ASCII at `at`, narrowed, to `to`, and moves both past it. Most fields
// are nothing else: four units are tested at a time, then the rest of the run one by one. The
// pointers are copied in, as every byte written could otherwise be one of them.
void copyPlainAscii(const char16_t*& at, const char16_t* end, char*& to) {
  constexpr std::ptrdiff_t kGroup = sizeof(uint64_t) / sizeof(char16_t);
  const char16_t* from = at;
  char* into = to;
  while (end - from >= kGroup) {
    uint64_t units;
    std::memcpy(&units, from, sizeof units);
    if (!allPlainAscii(units)) break;
    for (std::ptrdiff_t k = 0; k < kGroup; ++k) into[k] = static_cast<char>(from[k]);
    from += kGroup;
    into += kGroup;
  }
  while (from != end && isPlainAscii(*from)) *into++ = static_cast<char>(*from++);
  at = from;
  to = into;
}

// The most bytes an escaped unit takes: \uNNNN; \xNN, and a pair's or a unit's UTF-8 take 4.
constexpr std::size_t bytesPerUnit(bool escapeControls) {
  return escapeControls ? 6 : kLosslessUtf8BytesPerUnit;
}

// Writes a field at `to`, escaped, and returns the end of what it wrote; `to` has room for
// bytesPerUnit bytes a unit. escapeControls adds every control character to the three named
// escapes. Runs of plain ASCII are copied as blocks, runs of other characters go through as
// UTF-8 (lone surrogates as U+FFFD, as toDisplayUtf8 writes them), and whatever is left is
// looked at unit by unit.
char* writeEscaped(char* to, std::u16string_view text, bool escapeControls) {
  const char16_t* at = text.data();
  const char16_t* const end = at + text.size();
  for (copyPlainAscii(at, end, to); at != end; copyPlainAscii(at, end, to)) {
    const char16_t unit = *at;
    if (unit == u'\t' || unit == u'\n' || unit == u'\\') {
      *to++ = '\\';
      *to++ = unit == u'\t' ? 't' : unit == u'\n' ? 'n' : '\\';
    } else if (isEscapedByte(unit)) {
      to = writeHexEscape(to, unit - 0xDC00u);
    } else if (escapeControls && isControl(unit)) {
      to = writeHexEscape(to, unit);
    } else if (escapeControls && isControlAboveAscii(unit)) {
      to = writeCodePointEscape(to, unit);
    } else if (unit < 0x80) {
      *to++ = static_cast<char>(unit);
    } else {
      // The run ends before an escaped byte, but not before the low half of a surrogate pair,
      // which may lie in the same range (U+10080 is U+D800 U+DC80).
      const char16_t* runEnd = at + 1;
      while (runEnd != end && *runEnd >= 0x80 &&
             (!isEscapedByte(*runEnd) || isHighSurrogate(runEnd[-1])) &&
             !(escapeControls && isControlAboveAscii(*runEnd))) {
        ++runEnd;
      }
      forEachCodePoint(
          std::u16string_view(at, static_cast<std::size_t>(runEnd - at)),
          [&](char32_t codePoint) { to = writeUtf8(to, codePoint); },
          [&](char16_t) { to = writeUtf8(to, 0xFFFD); });
      at = runEnd;
      continue;
    }
    ++at;
  }
  return to;
}

// Appends a field to out, escaped (writeEscaped), with room made for the most it can take.
void appendEscaped(std::string& out, std::u16string_view text, bool escapeControls) {
  const std::size_t start = out.size();
  out.resize(start + bytesPerUnit(escapeControls) * text.size());
  char* const end = writeEscaped(out.data() + start, text, escapeControls);
  out.resize(static_cast<std::size_t>(end - out.data()));
}

}  // namespace

// Most names are ASCII: those take a plain widening or narrowing copy.
std::u16string decodeFileName(std::string_view bytes) {
  if (isAscii(bytes)) return std::u16string(bytes.begin(), bytes.end());
  std::u16string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    char32_t codePoint = 0;
    const std::size_t length = validSequence(bytes, codePoint);
#ifdef TESSAVIEW_WINDOWS
    // Windows' names are UTF-16 with any unit, a lone surrogate included: their bytes carry a
    // lone surrogate as its three-byte form (ED A0..BF 80..BF), which gives the unit back.
    if (length == 0 && bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xED &&
        (static_cast<unsigned char>(bytes[1]) & 0xE0) == 0xA0 && isContinuation(bytes[2])) {
      out.push_back(static_cast<char16_t>(0xD000 | (bytes[1] & 0x3F) << 6 | (bytes[2] & 0x3F)));
      bytes.remove_prefix(3);
      continue;
    }
#endif
    if (length == 0) {
      out.push_back(static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[0])));
      bytes.remove_prefix(1);
    } else {
      appendCodePoint(out, codePoint);
      bytes.remove_prefix(length);
    }
  }
  return out;
}

std::string encodeFileName(std::u16string_view text) {
  std::string out;
  encodeFileNameInto(text, out);
  return out;
}

void encodeFileNameInto(std::u16string_view text, std::string& out) {
  out.resize(text.size());
  char16_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    seen |= text[i];
    out[i] = static_cast<char>(text[i]);
  }
  if (seen < 0x80) return;
  out.clear();
  bool hasEscapes = false;
  forEachCodePoint(
      text, [&](char32_t codePoint) { appendUtf8(out, codePoint); },
      [&](char16_t lone) {
#ifdef TESSAVIEW_WINDOWS
        // Windows' names are UTF-16 with any unit: a lone surrogate that is no escaped byte
        // takes its three-byte form, which decodeFileName gives back as the unit.
        if (!isEscapedByte(lone)) {
          appendUtf8(out, lone);
          return;
        }
#endif
        if (!isEscapedByte(lone))
          throw RuntimeError(error::BadFileNameOrNumber, "lone surrogate in name");
        out.push_back(static_cast<char>(lone - kEscapeBase));
        hasEscapes = true;
      });
  // Escaped bytes that join into valid UTF-8 would decode to other text: refuse them.
  if (hasEscapes && decodeFileName(out) != text) {
#ifdef TESSAVIEW_WINDOWS
    // A name's own lone surrogates, not bytes: each in its three-byte form.
    out.clear();
    forEachCodePoint(
        text, [&](char32_t codePoint) { appendUtf8(out, codePoint); },
        [&](char16_t lone) { appendUtf8(out, lone); });
    return;
#endif
    throw RuntimeError(error::BadFileNameOrNumber, "escaped bytes form valid UTF-8");
  }
}

std::string toDisplayUtf8(std::u16string_view text) {
  std::string ascii(text.size(), '\0');
  char16_t seen = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    seen |= text[i];
    ascii[i] = static_cast<char>(text[i]);
  }
  if (seen < 0x80) return ascii;
  std::string out;
  out.reserve(text.size());
  forEachCodePoint(
      text, [&](char32_t codePoint) { appendUtf8(out, codePoint); },
      [&](char16_t) { appendUtf8(out, 0xFFFD); });
  return out;
}

char32_t lowerCaseCodePoint(char32_t codePoint) {
  if (codePoint < 0x80)
    return (codePoint >= U'A' && codePoint <= U'Z') ? codePoint + 32 : codePoint;
  if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return codePoint;
#ifdef TESSAVIEW_WINDOWS
  // The three signs that are letters of other blocks lower as Unicode says, whatever the
  // system's table (Wine's leaves them).
  if (codePoint == 0x2126) return 0x03C9;  // OHM SIGN
  if (codePoint == 0x212A) return U'k';    // KELVIN SIGN
  if (codePoint == 0x212B) return 0x00E5;  // ANGSTROM SIGN
  wchar_t units[2];
  int count = 1;
  if (codePoint >= 0x10000) {
    units[0] = static_cast<wchar_t>(0xD800 + ((codePoint - 0x10000) >> 10));
    units[1] = static_cast<wchar_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
    count = 2;
  } else {
    units[0] = static_cast<wchar_t>(codePoint);
  }
  wchar_t lowered[2];
  const int got = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, units, count, lowered, 2,
                                  nullptr, nullptr, 0);
  if (got == 1 && (lowered[0] < 0xD800 || lowered[0] > 0xDFFF)) return lowered[0];
  if (got == 2 && lowered[0] >= 0xD800 && lowered[0] <= 0xDBFF && lowered[1] >= 0xDC00 &&
      lowered[1] <= 0xDFFF)
    return 0x10000 + ((char32_t(lowered[0]) - 0xD800) << 10) + (char32_t(lowered[1]) - 0xDC00);
  return codePoint;
#else
  const locale_t locale = unicodeCtype();
  if (locale == static_cast<locale_t>(nullptr)) return codePoint;
  const wint_t lowered = towlower_l(static_cast<wint_t>(codePoint), locale);
  return lowered <= 0x10FFFF ? static_cast<char32_t>(lowered) : codePoint;
#endif
}

char16_t lowerCaseUnit(char16_t unit) {
  const char32_t lowered = lowerCaseCodePoint(unit);
  return lowered <= 0xFFFF ? static_cast<char16_t>(lowered) : unit;
}

std::size_t lowerCaseAt(std::u16string_view text, std::size_t at, char16_t (&lowered)[2]) {
  const char16_t unit = text[at];
  if (isHighSurrogate(unit) && at + 1 < text.size() && isLowSurrogate(text[at + 1])) {
    const char32_t codePoint =
        0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[at + 1]) - 0xDC00);
    const char32_t lower = lowerCaseCodePoint(codePoint);
    if (lower >= 0x10000) {
      lowered[0] = static_cast<char16_t>(0xD800 + ((lower - 0x10000) >> 10));
      lowered[1] = static_cast<char16_t>(0xDC00 + ((lower - 0x10000) & 0x3FF));
      return 2;
    }
    // No simple mapping leaves the supplementary planes, but a pair that lowered into the BMP
    // would still be one character.
    lowered[0] = static_cast<char16_t>(lower);
    lowered[1] = 0;
    return 2;
  }
  lowered[0] = lowerCaseUnit(unit);
  lowered[1] = 0;
  return 1;
}

void appendLowerCase(std::u16string_view text, std::u16string& out) {
  for (std::size_t i = 0; i < text.size();) {
    char16_t lowered[2];
    const std::size_t consumed = lowerCaseAt(text, i, lowered);
    out.push_back(lowered[0]);
    if (lowered[1] != 0) out.push_back(lowered[1]);
    i += consumed;
  }
}

std::u16string lowerCase(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  appendLowerCase(text, out);
  return out;
}

std::u16string_view trimSpaces(std::u16string_view text) {
  const auto first = text.find_first_not_of(u' ');
  if (first == std::u16string_view::npos) return {};
  const auto last = text.find_last_not_of(u' ');
  return text.substr(first, last - first + 1);
}

bool equalsIgnoringCase(std::u16string_view a, std::u16string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    char16_t loweredA[2];
    char16_t loweredB[2];
    i += lowerCaseAt(a, i, loweredA);
    j += lowerCaseAt(b, j, loweredB);
    if (loweredA[0] != loweredB[0] || loweredA[1] != loweredB[1]) return false;
  }
  return i == a.size() && j == b.size();
}

std::u16string decimalText(long long value) {
  char16_t digits[kMostDecimalUnits];
  return std::u16string(digits, writeDecimal(value, digits));
}

void appendLosslessUtf8(std::u16string_view text, std::string& out) {
  appendEscaped(out, text, false);
}

char* writeLosslessUtf8(std::u16string_view text, char* to) {
  return writeEscaped(to, text, false);
}

std::string losslessUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  appendLosslessUtf8(text, out);
  return out;
}

void appendTerminalUtf8(std::u16string_view text, std::string& out) {
  appendEscaped(out, text, true);
}

std::string terminalUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  appendTerminalUtf8(text, out);
  return out;
}

}  // namespace tessaview
