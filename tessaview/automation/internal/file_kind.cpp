/*
 * Turns a file's mode bits into the words of an error and raises that error for whatever is not a
 * regular file.
 */
#include "tessaview/automation/internal/file_kind.hpp"

#include <cerrno>

#include "tessaview/base/runtime_error.hpp"

namespace tessaview {

const char* kindOfFile(mode_t mode) {
  // The mask drops the permission bits: octal 040755 becomes 040000, which is S_IFDIR.
  switch (mode & S_IFMT) {
    case S_IFDIR:
      return "a folder";
    case S_IFIFO:
      return "a FIFO";
    case S_IFCHR:
    case S_IFBLK:
      return "a device";
#ifdef S_IFSOCK
    case S_IFSOCK:
      return "a socket";
#endif
#ifdef S_IFLNK
    case S_IFLNK:
      return "a symbolic link";
#endif
    default:
      return "not a regular file";
  }
}

void refuseNonRegularFile(const std::string& displayName, mode_t mode) {
  throw RuntimeError(error::PathFileAccessError,
                     displayName + ": " + kindOfFile(mode) + ", not a regular file",
                     S_ISDIR(mode) ? errnoText(EISDIR) : std::string());
}

}  // namespace tessaview
