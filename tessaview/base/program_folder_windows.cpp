#include <windows.h>

#include <string>

#include "tessaview/base/internal/windows_error.hpp"
#include "tessaview/base/program_folder.hpp"

namespace tessaview {

std::u16string folderOfRunningProgram() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) throwFromWindowsError(::GetLastError(), "GetModuleFileNameW");
    // A path cut short fills the buffer exactly (and, on later systems, says so).
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    if (path.size() >= 32768)
      throwFromWindowsError(ERROR_INSUFFICIENT_BUFFER, "GetModuleFileNameW");
    path.resize(path.size() * 2);
  }
  const auto separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return std::u16string(path.begin(), path.end());
  // A drive's root keeps its separator ("C:\"), as does "\\?\C:\".
  std::size_t end = separator;
  if (separator == 0 || path[separator - 1] == L':') end = separator + 1;
  return std::u16string(path.begin(), path.begin() + static_cast<std::ptrdiff_t>(end));
}

}  // namespace tessaview
