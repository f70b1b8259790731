/*
 * Reads a whole disk file into a string under a size cap, refusing folders and devices with the
 * same errors as the other file code. The path is checked before the open, the kind and size on
 * the open handle, and the cap again as the bytes arrive.
 */
#include <windows.h>

#include <string>

#include "tessaview/automation/internal/capped_read.hpp"
#include "tessaview/automation/internal/file_kind.hpp"
#include "tessaview/base/internal/windows_error.hpp"
#include "tessaview/base/internal/windows_path.hpp"
#include "tessaview/base/runtime_error.hpp"

namespace tessaview {
namespace {

[[noreturn]] void tooLarge(const std::string& displayName) {
  throw RuntimeError(error::OutOfMemory, "form document over 1 MiB: " + displayName);
}

}  // namespace

std::string readCappedFile(const std::string& path, const std::string& displayName,
                           std::size_t maxBytes) {
  const std::wstring systemPath = systemPathOf(path);
  // A device is never opened: it is refused as the save refuses it.
  if (isDevicePath(systemPath)) {
    throw RuntimeError(error::PathFileAccessError, displayName + ": a device, not a regular file");
  }
  // Backup semantics let a folder be opened at all, so that it reaches the attribute check below
  // and is reported as a folder.
  HANDLE file = ::CreateFileW(systemPath.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD failure = ::GetLastError();
    // A missing folder on the way is reported like a missing file.
    if (failure == ERROR_PATH_NOT_FOUND) throwFromWindowsError(ERROR_FILE_NOT_FOUND, displayName);
    throwFromWindowsError(failure, displayName);
  }
  // Closes the handle on each way out from here, throws included.
  struct Closer {
    HANDLE handle;
    ~Closer() { ::CloseHandle(handle); }
  } closer{file};
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(file, &information))
    throwFromWindowsError(::GetLastError(), displayName);
  if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
    refuseNonRegularFile(displayName, S_IFDIR);
  if (::GetFileType(file) != FILE_TYPE_DISK) refuseNonRegularFile(displayName, S_IFCHR);
  // The cast widens the high half before the shift: a high half of 1 and a low half of 0 give
  // 4294967296.
  const uint64_t size =
      static_cast<uint64_t>(information.nFileSizeHigh) << 32 | information.nFileSizeLow;
  if (size > maxBytes) tooLarge(displayName);
  // The size may change while reading: the cap holds regardless.
  std::string bytes;
  char buffer[65536];
  for (;;) {
    DWORD count = 0;
    if (!::ReadFile(file, buffer, sizeof buffer, &count, nullptr))
      throwFromWindowsError(::GetLastError(), displayName);
    // A successful read of zero bytes marks the end of the file.
    if (count == 0) break;
    bytes.append(buffer, count);
    // Checked after each block, so bytes never exceeds maxBytes by more than one buffer; a file of
    // exactly maxBytes passes.
    if (bytes.size() > maxBytes) tooLarge(displayName);
  }
  return bytes;
}

}  // namespace tessaview
