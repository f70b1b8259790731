#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "tessaview/files/internal/file_status.hpp"

namespace tessaview {

int statusAt(int folderFd, const char* name, FileStatus& status) {
  struct statx info {};
  constexpr unsigned kMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME;
  if (::statx(folderFd, name, AT_STATX_SYNC_AS_STAT, kMask, &info) != 0) return errno;
  status.mode = info.stx_mode;
  status.size = static_cast<int64_t>(info.stx_size);
  status.modified.tv_sec = static_cast<std::time_t>(info.stx_mtime.tv_sec);
  status.modified.tv_nsec = static_cast<long>(info.stx_mtime.tv_nsec);
  status.immutable = (info.stx_attributes_mask & STATX_ATTR_IMMUTABLE) != 0 &&
                     (info.stx_attributes & STATX_ATTR_IMMUTABLE) != 0;
  return 0;
}

}  // namespace tessaview
