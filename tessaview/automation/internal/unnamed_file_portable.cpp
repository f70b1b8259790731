#include <cerrno>

#include "tessaview/automation/internal/unnamed_file.hpp"

namespace tessaview {

// POSIX has no file without a name: a save names its new file from the start.
int openUnnamedFile(int /*folderFd*/, mode_t /*mode*/) { return -EOPNOTSUPP; }

int nameUnnamedFile(int /*fd*/, int /*folderFd*/, const char* /*name*/) { return EOPNOTSUPP; }

// Nor a rename that exchanges or refuses to replace: the save checks the name just before it.
int exchangeNames(int /*folderFd*/, const char* /*first*/, const char* /*second*/) {
  return EOPNOTSUPP;
}

int renameWithoutReplacing(int /*folderFd*/, const char* /*from*/, const char* /*to*/) {
  return EOPNOTSUPP;
}

}  // namespace tessaview
