#include "cli/windows_console.hpp"

// windows.h first: shellapi.h needs its types.
#include <windows.h>
//
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <cerrno>
#include <string>

#include "tessaview/base/text.hpp"

namespace tessaview {

std::vector<std::string> windowsArguments() {
  std::vector<std::string> arguments;
  int count = 0;
  LPWSTR* wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (wide == nullptr) return arguments;
  for (int i = 0; i < count; ++i) {
    const std::wstring_view argument(wide[i]);
    arguments.push_back(encodeFileName(std::u16string(argument.begin(), argument.end())));
  }
  ::LocalFree(wide);
  return arguments;
}

void prepareWindowsStreams() {
  ::_setmode(_fileno(stdout), _O_BINARY);
  ::_setmode(_fileno(stderr), _O_BINARY);
  // What goes to a console through the C library (the messages on standard error) is UTF-8.
  ::SetConsoleOutputCP(CP_UTF8);
}

bool writeToConsole(std::FILE* stream, std::string_view utf8, bool& failed) {
  failed = false;
  const HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) return false;
  // What the C library holds goes first, so that the order stays.
  if (std::fflush(stream) != 0) {
    failed = true;
    return true;
  }
  const std::u16string text = decodeFileName(utf8);
  const wchar_t* at = reinterpret_cast<const wchar_t*>(text.data());
  std::size_t left = text.size();
  while (left > 0) {
    const DWORD chunk = static_cast<DWORD>(left < 16384 ? left : 16384);
    DWORD written = 0;
    if (!::WriteConsoleW(handle, at, chunk, &written, nullptr) || written == 0) {
      errno = EIO;
      failed = true;
      return true;
    }
    at += written;
    left -= written;
  }
  return true;
}

}  // namespace tessaview
