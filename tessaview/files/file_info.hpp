#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "tessaview/tessaview_platform_export.hpp"

// MinGW-w64's C library has struct timespec but no timespec_get, so <ctime> leaves it out of std.
#if defined(__MINGW32__) && defined(__GLIBCXX__) && !defined(_GLIBCXX_HAVE_TIMESPEC_GET)
#include <time.h>
namespace std {
using ::timespec;
}  // namespace std
#endif

namespace tessaview {

// Attribute bits as the platform reports them.
namespace attribute {
inline constexpr uint32_t ReadOnly = 1;
inline constexpr uint32_t Hidden = 2;
inline constexpr uint32_t System = 4;
inline constexpr uint32_t Directory = 16;
inline constexpr uint32_t Archive = 32;
}  // namespace attribute

// What one look-up of a file gives.
struct FileDetails {
  int64_t length = 0;        // bytes, exact
  std::timespec modified{};  // last modification, seconds since 1970 (UTC) and nanoseconds
  uint32_t attributes = 0;   // attribute:: bits
};

// File information services. One statx per file (following a symbolic link to its target),
// plus the real attribute bits where the file system carries them. Never opens a FIFO, socket
// or device. FolderReader makes the same look-up relative to a folder opened once.
class TESSAVIEW_PLATFORM_EXPORT FileInfo {
 public:
  // folder: a folder prefix as the listing builds it ("" for the current folder, else ending
  // in "/"); name: the file's name. Raises 53 when the file does not exist, 70, 76, 52 or the
  // errno's error otherwise.
  static FileDetails lookUp(std::u16string_view folderPrefix, std::u16string_view name);
  // Same, for a full path.
  static FileDetails lookUp(std::u16string_view fullPath);

  // The four flags "rhsa": each position its letter when set, a space when clear.
  static std::u16string attributeFlags(uint32_t attributes);
};

}  // namespace tessaview
