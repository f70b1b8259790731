#include <windows.h>

#include <random>
#include <string>

#include "tessaview/automation/internal/file_kind.hpp"
#include "tessaview/automation/internal/file_replacement.hpp"
#include "tessaview/base/internal/windows_error.hpp"
#include "tessaview/base/internal/windows_path.hpp"
#include "tessaview/base/runtime_error.hpp"

// Windows' save: the new contents go to a new file in the target's folder, given the replaced
// file's hidden, system and archive attributes, which then takes the target's place with
// MoveFileExW(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH). Until then the target is
// untouched, and after any failure the new file is deleted. ReplaceFileW would keep the replaced
// file's security and creation time too, but where it fails (another program holding the file)
// it may leave a file of its own in the folder, which a save must not.
//
// Here name_ holds the target's full system path (its bytes), and temporaryName_ the new file's
// while it exists.

namespace tessaview {
namespace {

constexpr int kNameAttempts = 100;

std::wstring temporaryNameCandidate() {
  static constexpr wchar_t kLetters[] = L"abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kLetters) - 2);
  std::wstring name = L".tessaview-save-";
  for (int i = 0; i < 8; ++i) name.push_back(kLetters[pick(random)]);
  return name;
}

class Handle {
 public:
  explicit Handle(HANDLE handle) : handle_(handle) {}
  ~Handle() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Closes now: 0, or the error.
  DWORD close() {
    const bool closed = ::CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    return closed ? 0 : ::GetLastError();
  }

 private:
  HANDLE handle_;
};

std::wstring folderOf(const std::wstring& path) {
  const auto separator = path.find_last_of(L'\\');
  return separator == std::wstring::npos ? std::wstring(L".") : path.substr(0, separator);
}

}  // namespace

FileReplacement::FileReplacement(const std::string& path, std::string displayName)
    : displayName_(std::move(displayName)) {
  findTarget(path);
  checkTarget();
}

FileReplacement::~FileReplacement() {
  if (!temporaryName_.empty()) ::DeleteFileW(wideOf(temporaryName_).c_str());
}

void FileReplacement::failWith(int errnoValue) const { throwFromErrno(errnoValue, displayName_); }

// A symbolic link stays a link: the file it leads to is the one replaced.
void FileReplacement::findTarget(const std::string& path) {
  std::wstring target = systemPathOf(path);
  if (isDevicePath(target)) {
    throw RuntimeError(error::PathFileAccessError, displayName_ + ": a device, not a regular file");
  }
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 &&
      (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    const Handle file(::CreateFileW(target.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) {
      const DWORD failure = ::GetLastError();
      if (failure == ERROR_FILE_NOT_FOUND || failure == ERROR_PATH_NOT_FOUND) {
        throw RuntimeError(error::PathNotFound,
                           displayName_ + ": a symbolic link to a file that does not exist",
                           windowsErrorText(failure));
      }
      failWith(errnoOfWindowsError(failure));
    }
    std::wstring resolved(MAX_PATH, L'\0');
    for (;;) {
      const DWORD length = ::GetFinalPathNameByHandleW(
          file.get(), resolved.data(), static_cast<DWORD>(resolved.size()), FILE_NAME_NORMALIZED);
      if (length == 0) failWith(errnoOfWindowsError(::GetLastError()));
      if (length < resolved.size()) {
        resolved.resize(length);
        break;
      }
      resolved.resize(length + 1);
    }
    target = resolved;
  }
  name_ = bytesOfWide(target);
}

void FileReplacement::checkTarget() {
  const std::wstring target = wideOf(name_);
  const DWORD attributes = ::GetFileAttributesW(target.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD failure = ::GetLastError();
    if (failure == ERROR_FILE_NOT_FOUND) return;  // a new file
    failWith(errnoOfWindowsError(failure));
  }
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) refuseNonRegularFile(displayName_, S_IFDIR);
  // A rename needs only the folder's permission: a read-only file is refused here, and a file
  // that this process may not write (its security, or another program holding it) as well.
  if (attributes & FILE_ATTRIBUTE_READONLY) failWith(errnoOfWindowsError(ERROR_ACCESS_DENIED));
  {
    const Handle file(::CreateFileW(target.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) failWith(errnoOfWindowsError(::GetLastError()));
  }
  previous_.emplace();
}

void FileReplacement::replaceWith(std::string_view bytes) {
  const std::wstring target = wideOf(name_);
  const std::wstring folder = folderOf(target);
  std::wstring temporary;
  HANDLE created = INVALID_HANDLE_VALUE;
  for (int attempt = 0; attempt < kNameAttempts && created == INVALID_HANDLE_VALUE; ++attempt) {
    temporary = folder + L"\\" + temporaryNameCandidate();
    created = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (created == INVALID_HANDLE_VALUE && ::GetLastError() != ERROR_FILE_EXISTS &&
        ::GetLastError() != ERROR_ALREADY_EXISTS) {
      failWith(errnoOfWindowsError(::GetLastError()));
    }
  }
  if (created == INVALID_HANDLE_VALUE) failWith(errnoOfWindowsError(ERROR_FILE_EXISTS));
  temporaryName_ = bytesOfWide(temporary);
  Handle file(created);
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1U << 30));
    DWORD written = 0;
    if (!::WriteFile(file.get(), bytes.data(), chunk, &written, nullptr))
      failWith(errnoOfWindowsError(::GetLastError()));
    bytes.remove_prefix(written);
  }
  // A full disk may show only here.
  if (!::FlushFileBuffers(file.get())) failWith(errnoOfWindowsError(::GetLastError()));
  if (const DWORD failure = file.close(); failure != 0) failWith(errnoOfWindowsError(failure));
  if (previous_) {
    const DWORD kept = ::GetFileAttributesW(target.c_str());
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
    if (kept != INVALID_FILE_ATTRIBUTES && (kept & kKept) != 0)
      ::SetFileAttributesW(temporary.c_str(), kept & kKept);
  }
  if (!::MoveFileExW(temporary.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    failWith(errnoOfWindowsError(::GetLastError()));
  }
  temporaryName_.clear();
}

}  // namespace tessaview
