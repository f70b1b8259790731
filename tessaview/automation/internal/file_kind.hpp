#pragma once

#include <sys/stat.h>

#include <string>

// Internal: what stands at a path, in the words of an error, for the reading and the saving of a
// file that must be a regular one.

namespace tessaview {

// "a folder", "a FIFO", "a device", "a socket", "a symbolic link" or "not a regular file".
const char* kindOfFile(mode_t mode);

// Raises 75 "displayName: a FIFO, not a regular file" (the kind as kindOfFile says it), with
// the system's text for EISDIR as the cause for a folder.
[[noreturn]] void refuseNonRegularFile(const std::string& displayName, mode_t mode);

}  // namespace tessaview
