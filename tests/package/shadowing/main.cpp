// Uses the program's own Font and Tessaview beside the package's, in one program.
#include <cstdio>

#include "tessaview/automation/headless_container.hpp"
#include "tessaview/base/font.hpp"
#include "tessaview/control/tessaview.hpp"

#define SHADOWING_CONSUMER_MAIN
#include "control/tessaview.hpp"
#include "font.hpp"
#include "platform/font.hpp"

int main() {
  // The printed line opens with these three: "own face", 3 and Header's default of 1.
  const consumer::Font ownFont{"own face"};
  const consumer::Tessaview ownControl{3};
  const consumer::Header ownHeader{};

  tessaview::HeadlessContainer site;
  tessaview::Tessaview control(site);
  // The control is built on its container before site() is handed it, and createNew comes after
  // both, so Font() is asked of a control already sited.
  site.site(control);
  site.createNew();
  const auto font = control.Font();
  std::printf("%s %d %d; the package's control has a %s font\n", ownFont.face, ownControl.rows,
              ownHeader.value, font ? "default" : "missing");
  return 0;
}
