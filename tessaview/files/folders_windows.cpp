// Folders on Windows: the current folder from GetCurrentDirectoryW, a folder's subfolders from
// one FindFirstFileExW pass (a link, a reparse point, asked through to what it leads to).
#include <windows.h>

#include <string>

#include "tessaview/base/internal/windows_path.hpp"
#include "tessaview/files/folders.hpp"
#include "tessaview/files/internal/windows_find_data.hpp"

namespace tessaview::folders {

std::optional<std::string> currentFolder() {
  std::wstring folder(MAX_PATH, L'\0');
  for (;;) {
    // On success the result leaves out the closing NUL; when the buffer is too small it is the
    // size needed, NUL included. A folder of 300 characters thus gives 301 first, then 300 with a
    // buffer of 301, which passes the test below. Looping also covers a change to a longer folder
    // between two calls.
    const DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(folder.size()), folder.data());
    if (length == 0) return std::nullopt;
    if (length < folder.size()) {
      folder.resize(length);
      return bytesOfWide(folder);
    }
    folder.resize(length);
  }
}

bool isFolder(const std::string& pathBytes) {
  try {
    const std::wstring path = systemPathOf(pathBytes);
    if (isDevicePath(path)) return false;
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      return false;
    // These attributes describe the link itself, not its target, so only an entry that is no
    // reparse point is settled here.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) return true;
    // A link: whether what it leads to is a folder that is there.
    HANDLE target = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // The open follows the link, so it fails when the target is gone; FILE_FLAG_BACKUP_SEMANTICS
    // is what lets a folder be opened at all.
    if (target == INVALID_HANDLE_VALUE) return false;
    ::CloseHandle(target);
    return true;
  } catch (...) {
    return false;  // a path no folder can have
  }
}

std::vector<std::string> subfolderNames(const std::string& folderBytes) {
  std::vector<std::string> names;
  std::wstring folder;
  try {
    folder = systemPathOf(folderBytes);
  } catch (...) {
    return names;
  }
  while (folder.size() > 1 && (folder.back() == L'\\' || folder.back() == L'/')) folder.pop_back();
  FindData data{};
  HANDLE find = ::FindFirstFileExW((folder + L"\\*").c_str(), FindExInfoBasic, &data,
                                   FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (find == INVALID_HANDLE_VALUE) return names;
  // FindFirstFileExW has already filled data with the first entry, so the body runs before the
  // next one is asked for.
  do {
    const std::wstring_view name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) continue;
    std::string bytes = bytesOfWide(name);
    // A folder link keeps its directory bit even when its target is gone, so links are checked
    // again through isFolder.
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
        !isFolder(bytesOfWide(folder) + "\\" + bytes))
      continue;
    names.push_back(std::move(bytes));
  } while (::FindNextFileW(find, &data));
  ::FindClose(find);
  return names;
}

}  // namespace tessaview::folders
