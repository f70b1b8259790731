#include <windows.h>

#include <utility>

#include "tessaview/base/internal/windows_error.hpp"
#include "tessaview/base/internal/windows_path.hpp"
#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/files/internal/folder_handle.hpp"

namespace tessaview {

FolderHandle::FolderHandle(const std::string& pathBytes) : systemPath_(systemPathOf(pathBytes)) {
  const std::string display = toDisplayUtf8(decodeFileName(pathBytes));
  // Held open while the folder is read, shared with every other use (a rename or a removal
  // included), as a descriptor is elsewhere; opening it also asks for the right to list it.
  HANDLE handle = ::CreateFileW(systemPath_.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD failure = ::GetLastError();
    // A missing folder is "path not found" whichever component is missing.
    throwFromWindowsError(failure == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : failure,
                          display);
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(handle, &information)) {
    const DWORD failure = ::GetLastError();
    ::CloseHandle(handle);
    throwFromWindowsError(failure, display);
  }
  if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    ::CloseHandle(handle);
    throwFromWindowsError(ERROR_DIRECTORY, display);
  }
  handle_ = handle;
  // The listing appends "\*".
  while (systemPath_.size() > 1 && (systemPath_.back() == L'\\' || systemPath_.back() == L'/'))
    systemPath_.pop_back();
}

FolderHandle::~FolderHandle() {
  if (handle_ != nullptr) ::CloseHandle(static_cast<HANDLE>(handle_));
}

FolderHandle::FolderHandle(FolderHandle&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      systemPath_(std::move(other.systemPath_)),
      handle_(std::exchange(other.handle_, nullptr)) {}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
  if (this != &other) {
    if (handle_ != nullptr) ::CloseHandle(static_cast<HANDLE>(handle_));
    fd_ = std::exchange(other.fd_, -1);
    systemPath_ = std::move(other.systemPath_);
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

}  // namespace tessaview
