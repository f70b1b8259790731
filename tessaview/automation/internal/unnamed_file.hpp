#pragma once

#include <sys/types.h>

// Internal: the system calls of a save that not every system has. A new file that has no name
// until it is whole, where the system keeps such files: killed before it is named, a save leaves
// nothing behind. And a rename that exchanges two names at once, or that never replaces.

namespace tessaview {

// Opens a new file without a name in the folder folderFd for writing, with permission bits
// mode less the umask (O_TMPFILE on Linux): its descriptor, or -errno. -EOPNOTSUPP where the
// system or the folder's file system has no such files, or no way to name one afterwards.
int openUnnamedFile(int folderFd, mode_t mode);

// Gives the file fd, opened by openUnnamedFile, the name `name` in the folder folderFd: 0, or
// the errno (EEXIST when the name is taken).
int nameUnnamedFile(int fd, int folderFd, const char* name);

// Exchanges what the names first and second of the folder folderFd lead to, in one step
// (renameat2 with RENAME_EXCHANGE): 0, or the errno. EOPNOTSUPP where the system or the file
// system cannot.
int exchangeNames(int folderFd, const char* first, const char* second);

// Renames from to to in the folder folderFd unless to exists (renameat2 with RENAME_NOREPLACE):
// 0, or the errno (EEXIST when to exists). EOPNOTSUPP where the system or the file system
// cannot.
int renameWithoutReplacing(int folderFd, const char* from, const char* to);

}  // namespace tessaview
