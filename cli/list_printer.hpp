#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "tessaview/listview/list_view.hpp"

namespace tessaview {

// Prints the rows of a list view in list order: as tab-separated fields, or as a table aligned
// for a terminal under the column captions.
class ListPrinter {
 public:
  struct Options {
    bool tsv = false;
    bool withTag = false;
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

 private:
  void printTsv(std::FILE* out, std::string_view outputName) const;
  void tsvFields(int32_t position, std::span<std::u16string_view> fields) const;
  void printTable(std::FILE* out, std::string_view outputName) const;

  const ListView& listView_;
  Options options_;
};

}  // namespace tessaview
