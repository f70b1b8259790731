#pragma once

#include <cstdio>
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

  void print(std::FILE* out) const;

  // A field for the tab-separated form: tab, newline and backslash as \t, \n and \\, each byte
  // that is not UTF-8 (a lone surrogate U+DC80..U+DCFF) as \xNN; everything else as UTF-8.
  static std::string tsvField(std::u16string_view text);
  // A field for the terminal: as tsvField, and every other control character as \xNN too, so
  // that no name can move the cursor or recolour the terminal.
  static std::string displayField(std::u16string_view text);
  // Terminal columns a text takes: 2 for wide East Asian characters, 1 for the others.
  static std::size_t displayWidth(std::u16string_view text);

 private:
  void printTsv(std::FILE* out) const;
  void printTable(std::FILE* out) const;

  const ListView& listView_;
  Options options_;
};

}  // namespace tessaview
