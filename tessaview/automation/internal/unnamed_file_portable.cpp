#include <cerrno>

#include "tessaview/automation/internal/unnamed_file.hpp"

namespace tessaview {

// POSIX has no file without a name: a save names its new file from the start.
int openUnnamedFile(int /*folderFd*/, mode_t /*mode*/) { return -EOPNOTSUPP; }

int nameUnnamedFile(int /*fd*/, int /*folderFd*/, const char* /*name*/) { return EOPNOTSUPP; }

}  // namespace tessaview
