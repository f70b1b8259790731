/*
 * Finds the running program's folder by reading the link /proc/self/exe and cutting its target at
 * the last slash.
 */
#include "tessaview/base/program_folder.hpp"

#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"

namespace tessaview {

std::u16string folderOfRunningProgram() {
  std::string target(4096, '\0');
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", target.data(), target.size());
    if (length < 0) throwFromErrno(errno, "/proc/self/exe");
    // readlink cuts a long target short without an error, so only a length below the buffer size
    // proves the target whole.
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      break;
    }
    target.resize(target.size() * 2);  // the link may have been cut short
  }
  const auto slash = target.rfind('/');
  if (slash == std::string::npos) return decodeFileName(target);
  // For "/app" the cut would leave an empty text, so the root is returned.
  if (slash == 0) return u"/";
  return decodeFileName(std::string_view(target).substr(0, slash));
}

}  // namespace tessaview
