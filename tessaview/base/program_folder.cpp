#include "tessaview/base/program_folder.hpp"

#if defined(__linux__)
#include <sys/auxv.h>
#endif
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"

namespace tessaview {

namespace {

// The path the kernel's link to the executable gives, or "" where it cannot be read (no /proc).
std::string pathFromProcess() {
  std::string target(4096, '\0');
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", target.data(), target.size());
    if (length < 0) return {};
    if (static_cast<std::size_t>(length) < target.size()) {
      target.resize(static_cast<std::size_t>(length));
      return target;
    }
    target.resize(target.size() * 2);  // the link may have been cut short
  }
}

// The path the program was started by, as the kernel passed it to the program (the name given
// to execve), made absolute with its links resolved; raises the errno's error where that fails.
std::string pathFromStart() {
  const char* started = nullptr;
#if defined(__linux__)
  started = reinterpret_cast<const char*>(::getauxval(AT_EXECFN));
#endif
  if (started == nullptr || *started == '\0') throwFromErrno(ENOENT, "/proc/self/exe");
  char* resolved = ::realpath(started, nullptr);
  if (resolved == nullptr) throwFromErrno(errno, started);
  std::string path(resolved);
  std::free(resolved);
  return path;
}

}  // namespace

std::u16string folderOfRunningProgram() {
  std::string target = pathFromProcess();
  if (target.empty()) target = pathFromStart();
  const auto slash = target.rfind('/');
  if (slash == std::string::npos) return decodeFileName(target);
  if (slash == 0) return u"/";
  return decodeFileName(std::string_view(target).substr(0, slash));
}

}  // namespace tessaview
