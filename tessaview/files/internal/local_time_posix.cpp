/*
 * Converts through localtime_r, which fills the caller's struct, not shared storage.
 */
#include <time.h>

#include "tessaview/files/internal/local_time.hpp"

namespace tessaview {

bool localTimeOf(std::time_t moment, std::tm& parts) {
  return ::localtime_r(&moment, &parts) != nullptr;
}

}  // namespace tessaview
