#pragma once

#ifdef TESSAVIEW_WINDOWS

#include <string>
#include <string_view>

// Internal: Windows' error codes (GetLastError) where an errno value travels. A code is carried
// as kWindowsErrorBase + code, above every errno value, so the listing's failures, a save's and
// the tool's reach errorNumberFromErrno and errnoText as they do on other systems.

namespace tessaview {

inline constexpr int kWindowsErrorBase = 0x10000;

inline int errnoOfWindowsError(unsigned long code) {
  return kWindowsErrorBase + static_cast<int>(code & 0x3FFFFFFF);
}

// The numbered error for a Windows error code: file not found 53, path not found 76, access
// denied and sharing violations 70, disk full 61, ...
int errorNumberFromWindowsError(unsigned long code);
// The system's own text for the code (FormatMessageW), as UTF-8 without its closing line break.
std::string windowsErrorText(unsigned long code);
// Throws the numbered error for GetLastError's code, the system's text as the cause.
[[noreturn]] void throwFromWindowsError(unsigned long code, std::string_view detail);

}  // namespace tessaview

#endif
