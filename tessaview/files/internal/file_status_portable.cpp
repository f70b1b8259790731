#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "tessaview/files/internal/file_status.hpp"

namespace tessaview {

int statusAt(int folderFd, const char* name, FileStatus& status) {
  struct stat info {};
  if (::fstatat(folderFd, name, &info, 0) != 0) return errno;
  status.mode = info.st_mode;
  status.size = static_cast<int64_t>(info.st_size);
  status.modified = info.st_mtim;
  status.immutable = false;  // no portable way to ask
  return 0;
}

}  // namespace tessaview
