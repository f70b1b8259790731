#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "tessaview/automation/internal/unnamed_file.hpp"

namespace tessaview {

int openUnnamedFile(int folderFd, mode_t mode) {
  // Naming the file goes through its /proc entry (linkat's AT_EMPTY_PATH needs a privilege that
  // most processes lack), so without /proc the file could never be named.
  if (::access("/proc/self/fd", X_OK) != 0) return -EOPNOTSUPP;
  const int fd = ::openat(folderFd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
  if (fd >= 0) return fd;
  // Kernels before 3.11 answer EISDIR or EINVAL, file systems without such files EOPNOTSUPP.
  if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL) return -EOPNOTSUPP;
  return -errno;
}

int nameUnnamedFile(int fd, int folderFd, const char* name) {
  char procEntry[32];
  std::snprintf(procEntry, sizeof procEntry, "/proc/self/fd/%d", fd);
  if (::linkat(AT_FDCWD, procEntry, folderFd, name, AT_SYMLINK_FOLLOW) != 0) return errno;
  return 0;
}

namespace {

// A kernel before 3.15 has no renameat2 (ENOSYS), and a file system may not offer the flag
// (EINVAL): either way the save falls back to a checked rename.
int renameAt2(int folderFd, const char* from, const char* to, unsigned flags) {
  if (::renameat2(folderFd, from, folderFd, to, flags) == 0) return 0;
  const int failure = errno;
  return failure == ENOSYS || failure == EINVAL ? EOPNOTSUPP : failure;
}

}  // namespace

int exchangeNames(int folderFd, const char* first, const char* second) {
  return renameAt2(folderFd, first, second, RENAME_EXCHANGE);
}

int renameWithoutReplacing(int folderFd, const char* from, const char* to) {
  return renameAt2(folderFd, from, to, RENAME_NOREPLACE);
}

}  // namespace tessaview
