#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>

#include "tessaview/files/file_info.hpp"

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

// Resolves `name` relative to folderFd once, following a symbolic link, into a descriptor that
// opens nothing (O_PATH: no FIFO or device sees an open, no read permission is needed); -1
// and errno on failure, and always -1 where the system has no such descriptors.
int resolveName(int folderFd, const char* name);

// The same look-up through a descriptor of the file itself (an O_PATH descriptor opened
// following links, as statusAt follows them), so that no name is resolved again.
int statusOf(int fileFd, FileStatus& status);

// Whether resolving a name in this folder is a request to a server: on FUSE mounts and network
// file systems every name a call resolves costs a round trip, so a look-up there resolves each
// name once and asks everything else through the descriptor it got. One fstatfs.
bool namesCostRequests(int folderFd);

}  // namespace tessaview
