#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>

// Internal: the one look-up of a file that a listing makes.

namespace tessaview {

struct FileStatus {
  mode_t mode = 0;  // type and permission bits
  int64_t size = 0;
  std::timespec modified{};
  bool immutable = false;  // where the system can tell
};

// One look-up of `name` relative to folderFd (AT_FDCWD for a path), following a symbolic link:
// statx on Linux, fstatat elsewhere. Answers 0, or the errno of the failure.
int statusAt(int folderFd, const char* name, FileStatus& status);

}  // namespace tessaview
