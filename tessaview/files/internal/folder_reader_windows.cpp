#include <windows.h>

#include <string>

#include "tessaview/base/internal/windows_error.hpp"
#include "tessaview/base/internal/windows_path.hpp"
#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/files/internal/folder_reader.hpp"
#include "tessaview/files/internal/windows_find_data.hpp"

// Windows' look-ups: the listing's own pass gives most files' details (folder_entries_windows.cpp);
// a look-up by name asks the file's attributes by path, and only a link (a reparse point) is
// opened, to read what it leads to. A device's name is never opened.

namespace tessaview {
namespace {

std::string displayName(const std::string& bytes) { return toDisplayUtf8(decodeFileName(bytes)); }

// The details of the file at a full system path, following a link: 0, or the Windows error.
DWORD detailsAt(const std::wstring& path, FileDetails& details) {
  if (isDevicePath(path)) return ERROR_FILE_NOT_FOUND;
  AttributeData data{};
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return ::GetLastError();
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    details = detailsOfWindows(data.dwFileAttributes, data.nFileSizeHigh, data.nFileSizeLow,
                               data.ftLastWriteTime);
    return 0;
  }
  // Opening without FILE_FLAG_OPEN_REPARSE_POINT goes through the link; FILE_READ_ATTRIBUTES
  // reads no data and needs no read permission.
  HANDLE file = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return ::GetLastError();
  BY_HANDLE_FILE_INFORMATION information{};
  const bool read = ::GetFileInformationByHandle(file, &information);
  const DWORD failure = read ? 0 : ::GetLastError();
  ::CloseHandle(file);
  if (!read) return failure;
  details = detailsOfWindows(information.dwFileAttributes, information.nFileSizeHigh,
                             information.nFileSizeLow, information.ftLastWriteTime);
  return 0;
}

[[noreturn]] void throwLookUpFailure(DWORD failure, const std::string& pathBytes) {
  // A missing file has its own number, whichever component is missing.
  if (failure == ERROR_PATH_NOT_FOUND) failure = ERROR_FILE_NOT_FOUND;
  throwFromWindowsError(failure, displayName(pathBytes));
}

}  // namespace

const DosAttributes& FolderReader::stored() const {
  if (!stored_) stored_.emplace(DosAttributes::storeOfFolder(-1));
  return *stored_;
}

FileDetails FolderReader::lookUp(std::u16string_view name) const {
  encodeFileNameInto(name, nameBytes_);
  if (nameBytes_.find('\0') != std::string::npos)
    throw RuntimeError(error::BadFileNameOrNumber, "NUL in a name");
  return lookUpBytes(nameBytes_);
}

FileDetails FolderReader::lookUpBytes(const std::string& nameBytes) const {
  FileDetails details;
  const std::wstring path = folder_.systemPath() + L"\\" + wideOf(nameBytes);
  if (const DWORD failure = detailsAt(path, details); failure != 0) {
    std::string shown = folderBytes_;
    if (!shown.empty() && shown.back() != '/' && shown.back() != '\\') shown.push_back('\\');
    throwLookUpFailure(failure, shown + nameBytes);
  }
  return details;
}

FolderReader::EntryLookUp FolderReader::lookUpEntry(const char* nameBytes, unsigned char) const {
  EntryLookUp result;
  const std::wstring path = folder_.systemPath() + L"\\" + wideOf(nameBytes);
  if (const DWORD failure = detailsAt(path, result.details); failure != 0) {
    // As elsewhere: a name that leads nowhere is no file, a link that loops is none either.
    const bool leadsNowhere = failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND ||
                              failure == ERROR_FILENAME_EXCED_RANGE;
    result.kind = leadsNowhere                             ? EntryKind::Gone
                  : failure == ERROR_CANT_RESOLVE_FILENAME ? EntryKind::NotAFile
                                                           : EntryKind::Failed;
    result.failure = errnoOfWindowsError(failure);
    result.details = {};
    return result;
  }
  result.kind = (result.details.attributes & attribute::Directory) != 0 ? EntryKind::NotAFile
                                                                        : EntryKind::File;
  return result;
}

bool FolderReader::removed() const {
  // A folder whose removal is pending, or gone from its path, has been removed.
  FILE_STANDARD_INFO information{};
  if (::GetFileInformationByHandleEx(static_cast<HANDLE>(folder_.handle()), FileStandardInfo,
                                     &information, sizeof information) &&
      information.DeletePending) {
    return true;
  }
  return ::GetFileAttributesW(folder_.systemPath().c_str()) == INVALID_FILE_ATTRIBUTES &&
         (::GetLastError() == ERROR_FILE_NOT_FOUND || ::GetLastError() == ERROR_PATH_NOT_FOUND);
}

FileDetails FolderReader::lookUpPath(const std::string& pathBytes) {
  FileDetails details;
  if (const DWORD failure = detailsAt(systemPathOf(pathBytes), details); failure != 0)
    throwLookUpFailure(failure, pathBytes);
  return details;
}

}  // namespace tessaview
