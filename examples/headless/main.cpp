// tessaview-example-list FOLDER [PATTERN]
//
// Lists the files of FOLDER that match PATTERN (default "*.*", several patterns separated by
// ";") the way the control lists them, and prints one row a line: name, extension, size, date and
// attributes, separated by tabs. A numbered error is printed on stderr, with exit status 1.
#include <cstdio>
#include <string>

#include "tessaview/automation/headless_container.hpp"
#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/control/tessaview.hpp"
#include "tessaview/listview/list_item.hpp"
#include "tessaview/listview/list_items.hpp"
#include "tessaview/version.hpp"

namespace {

// Column 1 is the row's own text; columns 2 to 5 are its sub-items 1 to 4.
void printRow(const tessaview::ListItem& row) {
  std::string line = tessaview::toDisplayUtf8(row.Text());
  for (int column = 1; column <= 4; ++column) {
    line += '\t';
    line += tessaview::toDisplayUtf8(row.SubItems(column));
  }
  std::puts(line.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: tessaview-example-list FOLDER [PATTERN]   (Tessaview %s)\n",
                 tessaview::kVersion);
    return 2;
  }

  // A host without a window is the control's container; the control lives as long as it.
  tessaview::HeadlessContainer site;
  tessaview::Tessaview control(site);
  site.site(control);
  try {
    site.createNew();  // a new control: Path is the program's folder, Pattern "*.*"
    // Each assignment lists the folder at once. File names are bytes; decodeFileName keeps
    // every byte, so even a name that is not UTF-8 is listed and can be opened again.
    control.setPath(tessaview::decodeFileName(argv[1]));
    if (argc == 3) control.setPattern(tessaview::decodeFileName(argv[2]));

    const auto rows = control.ListItems();
    for (int index = 1; index <= rows->Count(); ++index) printRow(rows->Item(index));
  } catch (const tessaview::RuntimeError& error) {
    // Every failure is a numbered run-time error; what was listed before it stays listed.
    std::fprintf(stderr, "tessaview-example-list: error %d: %s\n", error.number(), error.what());
    return 1;
  }
  return 0;
}
