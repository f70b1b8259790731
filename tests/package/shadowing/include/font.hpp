#pragma once
// The program's own font.hpp.
#ifndef SHADOWING_CONSUMER_MAIN
#error "an installed Tessaview header included the program's own font.hpp"
#endif
namespace consumer {
struct Header {
  int value = 1;
};
}  // namespace consumer
