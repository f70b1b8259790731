#include <windows.h>

#include <string>

#include "tessaview/base/internal/windows_error.hpp"
#include "tessaview/base/runtime_error.hpp"

namespace tessaview {

int errorNumberFromWindowsError(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
      return error::FileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_DIRECTORY:
    case ERROR_NOT_FOUND:
      return error::PathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
    case ERROR_USER_MAPPED_FILE:
      return error::PermissionDenied;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_INVALID_PARAMETER:
    case ERROR_NO_UNICODE_TRANSLATION:
      return error::BadFileNameOrNumber;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
    case ERROR_NO_SYSTEM_RESOURCES:
      return error::OutOfMemory;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
    case 1295:  // ERROR_DISK_QUOTA_EXCEEDED
      return error::DiskFull;
    case ERROR_ARITHMETIC_OVERFLOW:
      return error::Overflow;
    case ERROR_CRC:
    case ERROR_READ_FAULT:
    case ERROR_WRITE_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
    case ERROR_IO_DEVICE:
    case ERROR_DEV_NOT_EXIST:
    case ERROR_SECTOR_NOT_FOUND:
      return error::DeviceIoError;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
    case ERROR_CANT_RESOLVE_FILENAME:
    default:
      return error::PathFileAccessError;
  }
}

std::string windowsErrorText(unsigned long code) {
  wchar_t* text = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&text), 0,
      nullptr);
  std::string utf8;
  if (length > 0 && text != nullptr) {
    DWORD end = length;
    while (end > 0 && (text[end - 1] == L'\r' || text[end - 1] == L'\n' || text[end - 1] == L' '))
      --end;
    const int bytes = ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(end), nullptr, 0,
                                            nullptr, nullptr);
    if (bytes > 0) {
      utf8.resize(static_cast<std::size_t>(bytes));
      ::WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(end), utf8.data(), bytes, nullptr,
                            nullptr);
    }
  }
  if (text != nullptr) ::LocalFree(text);
  if (utf8.empty()) utf8 = "Windows error " + std::to_string(code);
  return utf8;
}

void throwFromWindowsError(unsigned long code, std::string_view detail) {
  throw RuntimeError(errorNumberFromWindowsError(code), detail, windowsErrorText(code));
}

}  // namespace tessaview
