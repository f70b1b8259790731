#pragma once
// The program's own control/tessaview.hpp.
#ifndef SHADOWING_CONSUMER_MAIN
#error "an installed Tessaview header included the program's own control/tessaview.hpp"
#endif
namespace consumer {
struct Tessaview {
  int rows;
};
}  // namespace consumer
