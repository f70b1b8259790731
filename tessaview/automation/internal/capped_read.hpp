#pragma once

#ifdef TESSAVIEW_WINDOWS

#include <cstddef>
#include <string>

// Internal: reading a whole regular file of at most a given size, on Windows.

namespace tessaview {

// The bytes of the file at `path` (its bytes): 53 when it does not exist, 75 for a folder or a
// device, 7 "form document over 1 MiB: NAME" past maxBytes, or the system's error.
std::string readCappedFile(const std::string& path, const std::string& displayName,
                           std::size_t maxBytes);

}  // namespace tessaview

#endif
