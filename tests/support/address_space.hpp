#pragma once

#ifndef TESSAVIEW_WINDOWS
#include <unistd.h>
#endif

#include <cstddef>
#include <fstream>

// For tests that run out of memory under an address-space limit (setrlimit RLIMIT_AS), which a
// sanitizer's shadow memory cannot fit in: TESSAVIEW_UNDER_SANITIZER says when they skip.

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TESSAVIEW_UNDER_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define TESSAVIEW_UNDER_SANITIZER 1
#endif
#endif

#ifndef TESSAVIEW_WINDOWS
namespace tessaview::test {

// The address space this process uses now, in bytes.
inline std::size_t addressSpaceInUse() {
  std::ifstream statm("/proc/self/statm");
  std::size_t pages = 0;
  statm >> pages;
  return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

}  // namespace tessaview::test
#endif
