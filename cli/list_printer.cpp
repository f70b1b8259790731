#include "cli/list_printer.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "tessaview/base/text.hpp"

namespace tessaview {
namespace {

constexpr int kColumnCount = 5;

std::string hexEscape(unsigned value) {
  static constexpr char kDigits[] = "0123456789abcdef";
  return {'\\', 'x', kDigits[(value >> 4) & 0xF], kDigits[value & 0xF]};
}

bool isEscapedByte(char16_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }
bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isControl(char16_t unit) { return unit < 0x20 || unit == 0x7F; }

// Appends a field to out, escaped; escapeControls adds every control character to the three
// named escapes. Runs of other characters go through as UTF-8, plain ASCII unit by unit (most
// fields are nothing else).
void appendEscaped(std::string& out, std::u16string_view text, bool escapeControls) {
  std::size_t i = 0;
  while (i < text.size()) {
    const char16_t unit = text[i];
    if (unit == u'\t') {
      out += "\\t";
    } else if (unit == u'\n') {
      out += "\\n";
    } else if (unit == u'\\') {
      out += "\\\\";
    } else if (isEscapedByte(unit)) {
      out += hexEscape(unit - 0xDC00u);
    } else if (escapeControls && isControl(unit)) {
      out += hexEscape(unit);
    } else if (unit < 0x80) {
      out.push_back(static_cast<char>(unit));
    } else {
      // The run ends before an escaped byte, but not before the low half of a surrogate pair,
      // which may lie in the same range (U+10080 is U+D800 U+DC80).
      std::size_t end = i + 1;
      while (end < text.size() && text[end] >= 0x80 &&
             (!isEscapedByte(text[end]) || isHighSurrogate(text[end - 1]))) {
        ++end;
      }
      out += toDisplayUtf8(text.substr(i, end - i));
      i = end;
      continue;
    }
    ++i;
  }
}

std::string escapeField(std::u16string_view text, bool escapeControls) {
  std::string out;
  out.reserve(text.size());
  appendEscaped(out, text, escapeControls);
  return out;
}

bool isWide(char32_t codePoint) {
  return (codePoint >= 0x1100 && codePoint <= 0x115F) ||
         (codePoint >= 0x2E80 && codePoint <= 0xA4CF) ||
         (codePoint >= 0xAC00 && codePoint <= 0xD7A3) ||
         (codePoint >= 0xF900 && codePoint <= 0xFAFF) ||
         (codePoint >= 0xFE30 && codePoint <= 0xFE4F) ||
         (codePoint >= 0xFF00 && codePoint <= 0xFF60) ||
         (codePoint >= 0xFFE0 && codePoint <= 0xFFE6) ||
         (codePoint >= 0x1F300 && codePoint <= 0x1F64F) ||
         (codePoint >= 0x20000 && codePoint <= 0x3FFFD);
}

std::u16string cellText(const ListItem& row, int column) {
  return column == 0 ? row.Text() : row.SubItems(column);
}

}  // namespace

std::string ListPrinter::tsvField(std::u16string_view text) { return escapeField(text, false); }

std::string ListPrinter::displayField(std::u16string_view text) { return escapeField(text, true); }

std::size_t ListPrinter::displayWidth(std::u16string_view text) {
  std::size_t width = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t codePoint = text[i];
    const bool pair = codePoint >= 0xD800 && codePoint <= 0xDBFF && i + 1 < text.size() &&
                      text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF;
    if (pair) codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (text[++i] - 0xDC00u);
    width += isWide(codePoint) ? 2 : 1;
  }
  return width;
}

void ListPrinter::print(std::FILE* out) const {
  if (options_.tsv) {
    printTsv(out);
  } else {
    printTable(out);
  }
}

void ListPrinter::printTsv(std::FILE* out) const {
  const auto items = listView_.ListItems();
  const int32_t count = items->Count();
  std::string line;
  for (int32_t k = 1; k <= count; ++k) {
    const ListItem row = items->Item(k);
    line.clear();
    for (int column = 0; column < kColumnCount; ++column) {
      if (column > 0) line += '\t';
      appendEscaped(line, cellText(row, column), false);
    }
    if (options_.withTag) {
      line += '\t';
      appendEscaped(line, row.Tag(), false);
    }
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out);
  }
}

void ListPrinter::printTable(std::FILE* out) const {
  const auto headers = listView_.ColumnHeaders();
  const auto items = listView_.ListItems();
  const int columnCount =
      std::min<int>(kColumnCount, headers->Count()) + (options_.withTag ? 1 : 0);

  // Every cell as shown, the captions first, to measure the columns before printing.
  std::vector<std::vector<std::u16string>> table;
  std::vector<std::u16string> captions;
  for (int column = 1; column <= std::min<int>(kColumnCount, headers->Count()); ++column) {
    captions.push_back(headers->Item(column)->Text());
  }
  if (options_.withTag) captions.push_back(u"Tag");
  table.push_back(std::move(captions));
  for (int32_t k = 1; k <= items->Count(); ++k) {
    const ListItem row = items->Item(k);
    std::vector<std::u16string> cells;
    for (int column = 0; column < columnCount - (options_.withTag ? 1 : 0); ++column) {
      cells.push_back(decodeFileName(displayField(cellText(row, column))));
    }
    if (options_.withTag) cells.push_back(row.Tag());
    table.push_back(std::move(cells));
  }

  std::vector<std::size_t> widths(static_cast<std::size_t>(columnCount), 0);
  for (const auto& cells : table) {
    for (std::size_t c = 0; c < cells.size(); ++c)
      widths[c] = std::max(widths[c], displayWidth(cells[c]));
  }
  for (const auto& cells : table) {
    std::string line;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      const bool rightAligned =
          c < static_cast<std::size_t>(headers->Count()) &&
          headers->Item(static_cast<int32_t>(c) + 1)->Alignment() == ColumnAlignment::Right;
      const std::string padding(widths[c] - displayWidth(cells[c]), ' ');
      if (c > 0) line += "  ";
      line += rightAligned ? padding + toDisplayUtf8(cells[c]) : toDisplayUtf8(cells[c]) + padding;
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out);
  }
}

}  // namespace tessaview
