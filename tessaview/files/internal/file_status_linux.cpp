#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <array>
#include <cerrno>

#include "tessaview/files/internal/file_status.hpp"

namespace tessaview {
namespace {

// statfs f_type values of the file systems whose name look-ups go to a server or a daemon:
// FUSE (every kind, NTFS drivers included), NFS, SMB (cifs, smb3 and the old smbfs), 9p, Ceph,
// AFS and Coda.
constexpr std::array<long, 9> kRequestingFileSystems = {
    0x65735546,                      // FUSE
    0x6969,                          // NFS
    static_cast<long>(0xFF534D42U),  // cifs
    static_cast<long>(0xFE534D42U),  // smb3
    0x517B,                          // smbfs
    0x01021997,                      // 9p
    0x00C36400,                      // Ceph
    0x5346414F,                      // AFS
    0x73757245,                      // Coda
};

int statusWith(int fd, const char* name, int flags, FileStatus& status) {
  struct statx info {};
  constexpr unsigned kMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME;
  if (::statx(fd, name, AT_STATX_SYNC_AS_STAT | flags, kMask, &info) != 0) return errno;
  status.mode = info.stx_mode;
  status.size = static_cast<int64_t>(info.stx_size);
  status.modified.tv_sec = static_cast<std::time_t>(info.stx_mtime.tv_sec);
  status.modified.tv_nsec = static_cast<long>(info.stx_mtime.tv_nsec);
  status.immutable = (info.stx_attributes_mask & STATX_ATTR_IMMUTABLE) != 0 &&
                     (info.stx_attributes & STATX_ATTR_IMMUTABLE) != 0;
  return 0;
}

}  // namespace

int statusAt(int folderFd, const char* name, FileStatus& status) {
  return statusWith(folderFd, name, 0, status);
}

int resolveName(int folderFd, const char* name) {
  return ::openat(folderFd, name, O_PATH | O_CLOEXEC);
}

int statusOf(int fileFd, FileStatus& status) {
  return statusWith(fileFd, "", AT_EMPTY_PATH, status);
}

bool namesCostRequests(int folderFd) {
  struct statfs info {};
  if (::fstatfs(folderFd, &info) != 0) return false;
  for (const long type : kRequestingFileSystems) {
    if (static_cast<long>(info.f_type) == type) return true;
  }
  return false;
}

}  // namespace tessaview
