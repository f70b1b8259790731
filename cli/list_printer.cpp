#include "cli/list_printer.hpp"
#include "cli/windows_console.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <ctime>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/files/date_time.hpp"

namespace tessaview {
namespace {

constexpr int kColumnCount = 5;

struct CodePointRange {
  char32_t first;
  char32_t last;
};

// Characters a terminal draws in no column of their own: combining marks, joiners and
// variation selectors (the blocks names use; not every mark of every script).
constexpr CodePointRange kZeroWidth[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489}, {0x0591, 0x05BD}, {0x0610, 0x061A},   {0x064B, 0x065F},
    {0x0E31, 0x0E31}, {0x0E34, 0x0E3A}, {0x0E47, 0x0E4E}, {0x1160, 0x11FF},   {0x1AB0, 0x1AFF},
    {0x1DC0, 0x1DFF}, {0x200B, 0x200F}, {0x20D0, 0x20FF}, {0x302A, 0x302D},   {0x3099, 0x309A},
    {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}, {0xFEFF, 0xFEFF}, {0x1F3FB, 0x1F3FF}, {0xE0000, 0xE0FFF},
};

// Characters a terminal draws in two columns: East Asian wide and full-width forms, and the
// emoji shown as pictures by default.
constexpr CodePointRange kDoubleWidth[] = {
    {0x1100, 0x115F},   {0x231A, 0x231B},   {0x2329, 0x232A},   {0x23E9, 0x23EC},
    {0x23F0, 0x23F0},   {0x23F3, 0x23F3},   {0x25FD, 0x25FE},   {0x2614, 0x2615},
    {0x2648, 0x2653},   {0x267F, 0x267F},   {0x2693, 0x2693},   {0x26A1, 0x26A1},
    {0x26AA, 0x26AB},   {0x26BD, 0x26BE},   {0x26C4, 0x26C5},   {0x26CE, 0x26CE},
    {0x26D4, 0x26D4},   {0x26EA, 0x26EA},   {0x26F2, 0x26F3},   {0x26F5, 0x26F5},
    {0x26FA, 0x26FA},   {0x26FD, 0x26FD},   {0x2705, 0x2705},   {0x270A, 0x270B},
    {0x2728, 0x2728},   {0x274C, 0x274C},   {0x274E, 0x274E},   {0x2753, 0x2755},
    {0x2757, 0x2757},   {0x2795, 0x2797},   {0x27B0, 0x27B0},   {0x27BF, 0x27BF},
    {0x2B1B, 0x2B1C},   {0x2B50, 0x2B50},   {0x2B55, 0x2B55},   {0x2E80, 0x303E},
    {0x3041, 0x33FF},   {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xA000, 0xA4CF},
    {0xA960, 0xA97F},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
    {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},   {0x16FE0, 0x16FE4},
    {0x17000, 0x18CFF}, {0x1B000, 0x1B2FF}, {0x1F004, 0x1F004}, {0x1F0CF, 0x1F0CF},
    {0x1F18E, 0x1F18E}, {0x1F191, 0x1F19A}, {0x1F200, 0x1F202}, {0x1F210, 0x1F23B},
    {0x1F240, 0x1F248}, {0x1F250, 0x1F251}, {0x1F260, 0x1F265}, {0x1F300, 0x1F320},
    {0x1F32D, 0x1F335}, {0x1F337, 0x1F37C}, {0x1F37E, 0x1F393}, {0x1F3A0, 0x1F3CA},
    {0x1F3CF, 0x1F3D3}, {0x1F3E0, 0x1F3F0}, {0x1F3F4, 0x1F3F4}, {0x1F3F8, 0x1F3FA},
    {0x1F400, 0x1F43E}, {0x1F440, 0x1F440}, {0x1F442, 0x1F4FC}, {0x1F4FF, 0x1F53D},
    {0x1F54B, 0x1F54E}, {0x1F550, 0x1F567}, {0x1F57A, 0x1F57A}, {0x1F595, 0x1F596},
    {0x1F5A4, 0x1F5A4}, {0x1F5FB, 0x1F64F}, {0x1F680, 0x1F6C5}, {0x1F6CC, 0x1F6CC},
    {0x1F6D0, 0x1F6D2}, {0x1F6D5, 0x1F6D7}, {0x1F6DC, 0x1F6DF}, {0x1F6EB, 0x1F6EC},
    {0x1F6F4, 0x1F6FC}, {0x1F7E0, 0x1F7EB}, {0x1F7F0, 0x1F7F0}, {0x1F90C, 0x1F93A},
    {0x1F93C, 0x1F945}, {0x1F947, 0x1F9FF}, {0x1FA70, 0x1FAFF}, {0x20000, 0x2FFFD},
    {0x30000, 0x3FFFD},
};

template <std::size_t N>
constexpr bool inOrderAndApart(const CodePointRange (&ranges)[N]) {
  for (std::size_t i = 0; i < N; ++i) {
    if (ranges[i].first > ranges[i].last || (i > 0 && ranges[i - 1].last >= ranges[i].first))
      return false;
  }
  return true;
}
static_assert(inOrderAndApart(kZeroWidth) && inOrderAndApart(kDoubleWidth));

template <std::size_t N>
bool inRanges(const CodePointRange (&ranges)[N], char32_t codePoint) {
  // The ranges are in order, so the first that does not end before the code point decides.
  const auto* found = std::lower_bound(
      std::begin(ranges), std::end(ranges), codePoint,
      [](const CodePointRange& range, char32_t value) { return range.last < value; });
  return found != std::end(ranges) && found->first <= codePoint;
}

std::size_t terminalColumns(char32_t codePoint) {
  if (codePoint < 0x300) return 1;
  if (inRanges(kZeroWidth, codePoint)) return 0;
  return inRanges(kDoubleWidth, codePoint) ? 2 : 1;
}

// A failed write raises the system's error at once, while errno still tells what failed.
void write(std::FILE* out, std::string_view text, std::string_view outputName) {
#ifdef TESSAVIEW_WINDOWS
  if (bool failed = false; writeToConsole(out, text, failed)) {
    if (failed) throwFromErrno(errno, outputName);
    return;
  }
#endif
  if (std::fwrite(text.data(), 1, text.size(), out) != text.size())
    throwFromErrno(errno, outputName);
}

// The tab-separated form is gathered into a block of this size, written with one call once the
// next row does not fit: a few writes a megabyte instead of one a line.
constexpr std::size_t kBlockBytes = 256 * 1024;

// Writes a row's fields escaped, each ended by a tab and the last by the terminator, at `to`,
// which has room for tsvLineRoom(fields) bytes; returns the end of the line.
char* writeTsvLine(std::span<const std::u16string_view> fields, char terminator, char* to) {
  for (const std::u16string_view field : fields) {
    to = writeLosslessUtf8(field, to);
    *to++ = '\t';
  }
  to[-1] = terminator;
  return to;
}

std::size_t tsvLineRoom(std::span<const std::u16string_view> fields) {
  std::size_t room = fields.size();
  for (const std::u16string_view field : fields) room += kLosslessUtf8BytesPerUnit * field.size();
  return room;
}

void appendHex(std::string& out, unsigned value, int digits) {
  static constexpr char kHex[] = "0123456789abcdef";
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

void appendDecimal(std::string& out, uint64_t value, std::size_t atLeast) {
  char digits[20];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  for (; count < atLeast; --atLeast) out += '0';
  while (count > 0) out += digits[--count];
}

// The offset from UTC, in seconds, that the current time zone gives the moment, or nullopt
// where the C library's calendar cannot say.
std::optional<long> offsetAt(std::time_t moment) {
#ifdef TESSAVIEW_WINDOWS
  // Windows' C library keeps no offset in std::tm: the moment's local time, read as if it were
  // UTC, less the moment.
  try {
    const DateTime local = DateTime::fromLocalTime(moment);
    constexpr int64_t kDaysTo1970 = 25569;
    const int64_t asIfUtc = (local.serialDays() - kDaysTo1970) * 86400 + local.secondsOfDay();
    return static_cast<long>(asIfUtc - static_cast<int64_t>(moment));
  } catch (const RuntimeError&) {
    return std::nullopt;
  }
#else
  std::tm parts{};
  if (::localtime_r(&moment, &parts) == nullptr) return std::nullopt;
  return parts.tm_gmtoff;
#endif
}

constexpr int64_t kSecondsPerDay = 86400;
constexpr int64_t kDaysFrom1899To1970 = 25569;  // from the serial number's day 0 to 1970/01/01

// The offset of the local time `date`: of the moments that read as that local time, the
// earliest's. Years beyond the C library's calendar are moved by whole 400-year cycles to
// within 400 years of 1970 first, which repeats the calendar to the second (as
// DateTime::fromLocalTime reads them).
long offsetOfLocalTime(DateTime date) {
  constexpr int64_t kCycleYears = 400;
  constexpr int64_t kCalendarYears = 2'000'000'000;  // about the years std::tm holds
  if (date.year > kCalendarYears || date.year < -kCalendarYears)
    date.year -= (date.year - 1970) / kCycleYears * kCycleYears;
  const int64_t asIfUtc =
      (date.serialDays() - kDaysFrom1899To1970) * kSecondsPerDay + date.secondsOfDay();
  // The offsets about that time (a zone changes its offset at most once within a day), and
  // those of the moments they lead to.
  std::optional<long> candidates[6];
  std::size_t count = 0;
  for (const int64_t near : {asIfUtc - kSecondsPerDay, asIfUtc, asIfUtc + kSecondsPerDay}) {
    const std::optional<long> offset = offsetAt(static_cast<std::time_t>(near));
    candidates[count++] = offset;
    if (offset) candidates[count++] = offsetAt(static_cast<std::time_t>(asIfUtc - *offset));
  }
  std::optional<long> found;
  for (const std::optional<long>& offset : candidates) {
    if (!offset) continue;
    const auto moment = static_cast<std::time_t>(asIfUtc - *offset);
    // The largest offset that holds gives the earliest moment.
    if (offsetAt(moment) == offset && (!found || *offset > *found)) found = offset;
  }
  return found.value_or(candidates[1].value_or(0));
}

// Whether the terminal form of a text is the text itself: nothing in it that displayField
// escapes (tab, newline, backslash, the C0 and C1 controls, DEL, the bidirectional embeddings,
// overrides and isolates, a surrogate without its partner).
bool shownAsIs(std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit < 0x20 || unit == u'\\' || (unit >= 0x7F && unit <= 0x9F) ||
        (unit >= 0x202A && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069))
      return false;
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      ++i;
      continue;
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) return false;
  }
  return true;
}

}  // namespace

std::string ListPrinter::jsonString(std::u16string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    switch (unit) {
      case u'"':
        out += "\\\"";
        continue;
      case u'\\':
        out += "\\\\";
        continue;
      case u'\n':
        out += "\\n";
        continue;
      case u'\t':
        out += "\\t";
        continue;
      case u'\r':
        out += "\\r";
        continue;
      default:
        break;
    }
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool pair = high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    if (unit < 0x20 || (unit >= 0xD800 && unit <= 0xDFFF && !pair)) {
      // A control character, or a surrogate without its partner (a byte that is not UTF-8).
      out += "\\u";
      appendHex(out, unit, 4);
      continue;
    }
    const std::size_t units = pair ? 2 : 1;
    out += toDisplayUtf8(text.substr(i, units));
    i += units - 1;
  }
  out += '"';
  return out;
}

std::string ListPrinter::isoTime(std::u16string_view dateText) {
  if (dateText.empty()) return {};
  const DateTime date = DateTime::fromText(dateText);
  std::string out;
  const uint64_t magnitude =
      date.year < 0 ? 0 - static_cast<uint64_t>(date.year) : static_cast<uint64_t>(date.year);
  // Years beyond four digits, and those before year 0, in the expanded form: a sign first.
  if (date.year < 0) {
    out += '-';
  } else if (magnitude > 9999) {
    out += '+';
  }
  appendDecimal(out, magnitude, 4);
  for (const auto& [separator, value] :
       {std::pair{'-', date.month}, std::pair{'-', date.day}, std::pair{'T', date.hour},
        std::pair{':', date.minute}, std::pair{':', date.second}}) {
    out += separator;
    appendDecimal(out, static_cast<uint64_t>(value), 2);
  }
  const long offset = offsetOfLocalTime(date);
  const unsigned long offsetMagnitude =
      offset < 0 ? 0 - static_cast<unsigned long>(offset) : static_cast<unsigned long>(offset);
  out += offset < 0 ? '-' : '+';
  appendDecimal(out, offsetMagnitude / 3600, 2);
  out += ':';
  appendDecimal(out, offsetMagnitude / 60 % 60, 2);
  // The local mean times of the years before standard time are not whole minutes.
  if (offsetMagnitude % 60 != 0) {
    out += ':';
    appendDecimal(out, offsetMagnitude % 60, 2);
  }
  return out;
}

std::string ListPrinter::tsvField(std::u16string_view text) { return losslessUtf8(text); }

std::string ListPrinter::displayField(std::u16string_view text) { return terminalUtf8(text); }

std::size_t ListPrinter::displayWidth(std::u16string_view text) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t codePoint = text[i];
    const bool pair = codePoint >= 0xD800 && codePoint <= 0xDBFF && i + 1 < text.size() &&
                      text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    if (pair) codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (text[++i] - 0xDC00u);
    width += terminalColumns(codePoint);
  }
  return width;
}

void ListPrinter::print(std::FILE* out, std::string_view outputName) const {
  if (options_.json) {
    printJson(out, outputName);
  } else if (options_.tsv) {
    printTsv(out, outputName);
  } else {
    printTable(out, outputName);
  }
}

// The rows' texts are read in place and escaped straight into the block: nothing is copied or
// allocated for a row.
void ListPrinter::printTsv(std::FILE* out, std::string_view outputName) const {
  const int32_t count = listView_.ListItems()->Count();
  // Not zeroed: only what a row writes is read, and a short listing touches only its start.
  std::size_t capacity = kBlockBytes;
  std::unique_ptr<char[]> block = std::make_unique_for_overwrite<char[]>(capacity);
  std::size_t used = 0;
  std::array<std::u16string_view, kColumnCount + 1> row;
  const std::span<std::u16string_view> fields(row.data(),
                                              kColumnCount + (options_.withTag ? 1 : 0));
  for (int32_t position = 1; position <= count; ++position) {
    tsvFields(position, fields);
    const std::size_t room = tsvLineRoom(fields);
    if (capacity - used < room) {
      write(out, {block.get(), used}, outputName);
      used = 0;
      if (capacity < room) {  // a row longer than a block: rare
        block = std::make_unique_for_overwrite<char[]>(room);
        capacity = room;
      }
    }
    used = static_cast<std::size_t>(writeTsvLine(fields, options_.terminator, block.get() + used) -
                                    block.get());
  }
  write(out, {block.get(), used}, outputName);
}

// The texts of the row at position: its columns, then its tag when asked for.
void ListPrinter::tsvFields(int32_t position, std::span<std::u16string_view> fields) const {
  for (std::size_t field = 0; field < fields.size(); ++field) {
    const int column = field < kColumnCount ? static_cast<int>(field) : ListView::kTagColumn;
    fields[field] = listView_.textAt(position, column);
  }
}

// One object a row: the texts as JSON strings, the size as a number, the date also in ISO 8601,
// the attributes as their letters, the date key (the Tag) without its padding. A field a row
// does not have (a row whose look-up failed has its name alone) is null.
void ListPrinter::printJson(std::FILE* out, std::string_view outputName) const {
  const int32_t count = listView_.ListItems()->Count();
  std::string block;
  block.reserve(kBlockBytes);
  auto textOrNull = [&block](std::u16string_view text, bool keep) {
    block += keep ? jsonString(text) : std::string("null");
  };
  for (int32_t position = 1; position <= count; ++position) {
    const std::u16string_view size = listView_.textAt(position, 2);
    const std::u16string_view date = listView_.textAt(position, 3);
    std::u16string attributes(listView_.textAt(position, 4));
    std::erase(attributes, u' ');
    const std::u16string_view tag = trimSpaces(listView_.textAt(position, ListView::kTagColumn));
    const bool listed = !date.empty();
    block += "{\"name\":";
    textOrNull(listView_.textAt(position, 0), true);
    block += ",\"extension\":";
    textOrNull(listView_.textAt(position, 1), true);
    block += ",\"size\":";
    const bool digits = !size.empty() && std::all_of(size.begin(), size.end(), [](char16_t unit) {
      return unit >= u'0' && unit <= u'9';
    });
    block += digits ? toDisplayUtf8(size) : std::string("null");
    block += ",\"date\":";
    textOrNull(date, listed);
    block += ",\"time\":";
    if (listed) {
      // Appended piece by piece: GCC 12 reports a false -Wrestrict in "\"" + std::string&&.
      block += '"';
      block += isoTime(date);
      block += '"';
    } else {
      block += "null";
    }
    block += ",\"attributes\":";
    textOrNull(attributes, listed);
    block += ",\"tag\":";
    textOrNull(tag, listed);
    block += '}';
    block += options_.terminator;
    if (block.size() >= kBlockBytes) {
      write(out, block, outputName);
      block.clear();
    }
  }
  write(out, block, outputName);
}

// Two passes over the rows, the cells made afresh in each: the first measures the columns, the
// second prints. Nothing is kept for a row, so a large folder's table needs no more memory than
// its listing (a table of every cell took some 300 bytes a row).
void ListPrinter::printTable(std::FILE* out, std::string_view outputName) const {
  const auto headers = listView_.ColumnHeaders();
  const int32_t count = listView_.ListItems()->Count();
  const int textColumns = std::min<int>(kColumnCount, headers->Count());
  const int columnCount = textColumns + (options_.withTag ? 1 : 0);

  std::vector<std::u16string> captions;
  std::vector<bool> rightAligned;
  for (int column = 1; column <= textColumns; ++column) {
    captions.push_back(headers->Item(column)->Text());
    rightAligned.push_back(headers->Item(column)->Alignment() == ColumnAlignment::Right);
  }
  if (options_.withTag) {
    captions.push_back(u"Tag");
    rightAligned.push_back(false);
  }
  // A cell as shown: the texts escaped for the terminal (most need no escape, and are shown in
  // place), the Tag as it is.
  auto cell = [this, textColumns](int32_t position, int column,
                                  std::u16string& scratch) -> std::u16string_view {
    if (column >= textColumns) return listView_.textAt(position, ListView::kTagColumn);
    const std::u16string_view text = listView_.textAt(position, column);
    if (shownAsIs(text)) return text;
    scratch = decodeFileName(displayField(text));
    return scratch;
  };

  std::vector<std::size_t> widths(static_cast<std::size_t>(columnCount), 0);
  for (int column = 0; column < columnCount; ++column)
    widths[column] = displayWidth(captions[column]);
  std::u16string scratch;
  for (int32_t position = 1; position <= count; ++position) {
    for (int column = 0; column < columnCount; ++column)
      widths[column] = std::max(widths[column], displayWidth(cell(position, column, scratch)));
  }

  std::string block;
  auto appendLine = [&](auto&& cellText) {
    const std::size_t lineStart = block.size();
    for (int column = 0; column < columnCount; ++column) {
      const std::u16string_view text = cellText(column);
      const std::size_t padding = widths[column] - displayWidth(text);
      if (column > 0) block += "  ";
      if (rightAligned[column]) block.append(padding, ' ');
      block += toDisplayUtf8(text);
      if (!rightAligned[column]) block.append(padding, ' ');
    }
    while (block.size() > lineStart && block.back() == ' ') block.pop_back();
    block += '\n';
    if (block.size() >= kBlockBytes) {
      write(out, block, outputName);
      block.clear();
    }
  };
  appendLine([&captions](int column) { return std::u16string_view(captions[column]); });
  for (int32_t position = 1; position <= count; ++position)
    appendLine([&cell, &scratch, position](int column) { return cell(position, column, scratch); });
  write(out, block, outputName);
}

}  // namespace tessaview
