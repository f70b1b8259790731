#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "tessaview/listview/list_view.hpp"

namespace tessaview {

// Prints the rows of a list view in list order: as tab-separated fields, as one JSON object a
// row, or as a table aligned for a terminal under the column captions.
class ListPrinter {
 public:
  struct Options {
    bool tsv = false;
    bool withTag = false;  // the table and the tab-separated form; the JSON form always has it
    bool json = false;
    // What ends a row of the tab-separated and JSON forms: a newline, or NUL.
    char terminator = '\n';
  };

  ListPrinter(const ListView& listView, Options options) : listView_(listView), options_(options) {}

  // Writes every row to out. A failed write raises the system's error for it (the errno's
  // number), naming outputName; what was written before stays written.
  void print(std::FILE* out, std::string_view outputName = "standard output") const;

  // A field for the tab-separated form: tab, newline and backslash as \t, \n and \\, each byte
  // that is not UTF-8 (a lone surrogate U+DC80..U+DCFF) as \xNN; everything else as UTF-8.
  static std::string tsvField(std::u16string_view text);
  // A field for the terminal: as tsvField, and every other control character escaped too, so
  // that no name can move the cursor, recolour the terminal or reorder what it shows: C0 controls
  // and DEL as \xNN, C1 controls (U+0080..U+009F) and the bidirectional overrides and isolates
  // (U+202A..U+202E, U+2066..U+2069) as \uNNNN.
  static std::string displayField(std::u16string_view text);
  // Terminal columns a text takes: 2 for East Asian wide and full-width characters and for
  // emoji, 0 for combining marks, joiners and variation selectors, 1 for the others. The same
  // whatever the locale, so that the table lines up the same everywhere.
  static std::size_t displayWidth(std::u16string_view text);
  // A JSON string, quotes included: `"`, `\` and the C0 controls escaped (as \n, \t, \uNNNN),
  // other characters as UTF-8, and each byte that is not UTF-8 (a lone surrogate U+DC80..U+DCFF)
  // as the escape of that surrogate, \udcNN: a reader that keeps lone surrogates (Python's json
  // with the "surrogateescape" error handler) gets the name's exact bytes back.
  static std::string jsonString(std::u16string_view text);
  // The ISO 8601 form of a date column's text ("2001/09/09 01:46:40"), with the offset from UTC
  // that the current time zone gives that local time: "2001-09-09T01:46:40+00:00". Where the
  // clocks go back and a local time is read twice, the earlier offset. "" for an empty text.
  static std::string isoTime(std::u16string_view dateText);

 private:
  void printTsv(std::FILE* out, std::string_view outputName) const;
  void tsvFields(int32_t position, std::span<std::u16string_view> fields) const;
  void printTable(std::FILE* out, std::string_view outputName) const;
  void printJson(std::FILE* out, std::string_view outputName) const;

  const ListView& listView_;
  Options options_;
};

}  // namespace tessaview
