#pragma once

#include "tessaview/base/runtime_error.hpp"

namespace tessaview::test {

// The number of the run-time error that call raises, 0 when it raises none.
template <typename Call>
int errorNumberOf(Call&& call) {
  try {
    call();
  } catch (const RuntimeError& failure) {
    return failure.number();
  }
  return 0;
}

}  // namespace tessaview::test
