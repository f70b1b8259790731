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

int resolveName(int, const char*) {
  errno = ENOTSUP;
  return -1;
}

int statusOf(int fileFd, FileStatus& status) {
  struct stat info {};
  if (::fstat(fileFd, &info) != 0) return errno;
  status.mode = info.st_mode;
  status.size = static_cast<int64_t>(info.st_size);
  status.modified = info.st_mtim;
  status.immutable = false;
  return 0;
}

// Every name is looked up where it is: without O_PATH there is no descriptor to resolve it
// into without opening the file itself.
bool namesCostRequests(int) { return false; }

}  // namespace tessaview
