#pragma once

#include <sys/types.h>

// Internal: a new file that has no name until it is whole, where the system keeps such files.
// Killed before it is named, a save leaves nothing behind.

namespace tessaview {

// Opens a new file without a name in the folder folderFd for writing, with permission bits
// mode less the umask (O_TMPFILE on Linux): its descriptor, or -errno. -EOPNOTSUPP where the
// system or the folder's file system has no such files, or no way to name one afterwards.
int openUnnamedFile(int folderFd, mode_t mode);

// Gives the file fd, opened by openUnnamedFile, the name `name` in the folder folderFd: 0, or
// the errno (EEXIST when the name is taken).
int nameUnnamedFile(int fd, int folderFd, const char* name);

}  // namespace tessaview
