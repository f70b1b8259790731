#pragma once
// The program's own platform/font.hpp.
#ifndef SHADOWING_CONSUMER_MAIN
#error "an installed Tessaview header included the program's own platform/font.hpp"
#endif
namespace consumer {
struct Font {
  const char* face;
};
}  // namespace consumer
