// The folder watch over ReadDirectoryChangesW: the folder itself is read for its names'
// changes, and the folder above it for the folder's own going (a folder moved away takes its
// handle with it, and tells nothing inside). While the folder is missing, the nearest folder
// above it that exists is watched for folders appearing. Both reads complete on one event,
// which the owner waits on.
#include <windows.h>

#include <array>
#include <string>

#include "tessaview/base/internal/windows_path.hpp"
#include "tessaview/files/folder_watch.hpp"
#include "tessaview/files/internal/windows_find_data.hpp"

namespace tessaview {
namespace {

constexpr DWORD kFolderChanges = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                 FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE |
                                 FILE_NOTIFY_CHANGE_ATTRIBUTES;
constexpr DWORD kAboveChanges = FILE_NOTIFY_CHANGE_DIR_NAME;

// The folder above a full system path ("C:\a\b" -> "C:\a", "C:\a" -> "C:\"), "" at a root.
std::wstring parentOf(const std::wstring& path) {
  std::wstring parent = path;
  while (parent.size() > 3 && (parent.back() == L'\\' || parent.back() == L'/')) parent.pop_back();
  const auto separator = parent.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return {};
  std::wstring above = parent.substr(0, separator);
  if (above.size() == 2 && above[1] == L':') above += L'\\';  // a drive's root
  if (above == parent || above.empty() || above.ends_with(L"\\\\?") || above == L"\\\\?\\UNC")
    return {};
  return above;
}

// One folder read for changes, its completion setting the watch's event.
struct Reader {
  HANDLE folder = INVALID_HANDLE_VALUE;
  OVERLAPPED overlapped{};
  alignas(DWORD) std::array<char, 64 * 1024> buffer{};
  bool pending = false;
  DWORD changes = 0;

  bool open(const std::wstring& path, DWORD which, HANDLE event) {
    close();
    folder = ::CreateFileW(
        path.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (folder == INVALID_HANDLE_VALUE) return false;
    changes = which;
    overlapped = {};
    overlapped.hEvent = event;
    return start();
  }
  bool start() {
    pending = ::ReadDirectoryChangesW(folder, buffer.data(), static_cast<DWORD>(buffer.size()),
                                      FALSE, changes, nullptr, &overlapped, nullptr) != 0;
    return pending;
  }
  bool isOpen() const { return folder != INVALID_HANDLE_VALUE; }
  void close() {
    if (folder == INVALID_HANDLE_VALUE) return;
    if (pending) {
      ::CancelIoEx(folder, &overlapped);
      DWORD ignored = 0;
      ::GetOverlappedResult(folder, &overlapped, &ignored, TRUE);
    }
    ::CloseHandle(folder);
    folder = INVALID_HANDLE_VALUE;
    pending = false;
  }
  // What a completed read gave: -1 still pending, 0 failed (the folder went), else 1 with
  // `bytes` (0: the system lost changes).
  int completed(DWORD& bytes) {
    if (!pending) return 0;
    if (::GetOverlappedResult(folder, &overlapped, &bytes, FALSE)) {
      pending = false;
      return 1;
    }
    if (::GetLastError() == ERROR_IO_INCOMPLETE) return -1;
    pending = false;
    return 0;
  }
};

}  // namespace

struct FolderWatch::Backend {
  HANDLE event = nullptr;
  std::wstring path;
  Reader folder;  // the folder itself
  Reader above;   // the folder above it, or the nearest existing one while it is missing

  ~Backend() {
    folder.close();
    above.close();
    if (event != nullptr) ::CloseHandle(event);
  }
  // Watches the folder when it exists (and the folder above it), else the nearest folder above
  // it that does. True when the folder itself is watched.
  bool follow() {
    folder.close();
    above.close();
    const bool watched = folder.open(path, kFolderChanges, event);
    for (std::wstring up = parentOf(path); !up.empty(); up = parentOf(up)) {
      if (above.open(up, kAboveChanges, event)) break;
      const DWORD failure = ::GetLastError();
      if (failure != ERROR_FILE_NOT_FOUND && failure != ERROR_PATH_NOT_FOUND) break;
    }
    // The folder may have come meanwhile.
    if (!watched && folder.open(path, kFolderChanges, event)) return true;
    return watched;
  }
};

FolderWatch::FolderWatch() : backend_(std::make_unique<Backend>()) {
  backend_->event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
}

FolderWatch::~FolderWatch() = default;

bool FolderWatch::isAvailable() const { return backend_->event != nullptr; }

FolderWatch::HandleKind FolderWatch::handleKind() const {
  return isAvailable() ? HandleKind::Event : HandleKind::None;
}

intptr_t FolderWatch::waitHandle() const {
  return isAvailable() ? reinterpret_cast<intptr_t>(backend_->event) : -1;
}

bool FolderWatch::isWatchingFolder() const { return backend_->folder.isOpen(); }

bool FolderWatch::setFolder(const std::string& pathBytes) {
  Backend& b = *backend_;
  b.folder.close();
  b.above.close();
  path_ = pathBytes;
  if (pathBytes.empty() || b.event == nullptr || pathBytes.find('\0') != std::string::npos) {
    path_.clear();
    return false;
  }
  try {
    b.path = systemPathOf(pathBytes);
  } catch (...) {
    path_.clear();
    return false;
  }
  b.follow();
  return b.folder.isOpen() || b.above.isOpen();
}

void FolderWatch::readChanges(std::vector<FolderChange>& changes) {
  Backend& b = *backend_;
  if (b.event == nullptr) return;
  // Reset first: a read that completes from here on sets it again.
  ::ResetEvent(b.event);
  bool folderWent = false;
  bool aboveChanged = false;
  DWORD bytes = 0;
  if (b.folder.isOpen()) {
    const int state = b.folder.completed(bytes);
    if (state == 0) {
      folderWent = true;
    } else if (state == 1) {
      if (bytes == 0) changes.push_back({FolderChange::Kind::Overflow, {}});
      for (DWORD offset = 0; offset < bytes;) {
        const auto* entry =
            reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(b.folder.buffer.data() + offset);
        std::string name = bytesOfWide(
            std::wstring_view(entry->FileName, entry->FileNameLength / sizeof(wchar_t)));
        switch (entry->Action) {
          case FILE_ACTION_ADDED:
          case FILE_ACTION_RENAMED_NEW_NAME:
            changes.push_back({FolderChange::Kind::Added, std::move(name)});
            break;
          case FILE_ACTION_REMOVED:
          case FILE_ACTION_RENAMED_OLD_NAME:
            changes.push_back({FolderChange::Kind::Removed, std::move(name)});
            break;
          default:
            changes.push_back({FolderChange::Kind::Changed, std::move(name)});
            break;
        }
        if (entry->NextEntryOffset == 0) break;
        offset += entry->NextEntryOffset;
      }
      if (!b.folder.start()) folderWent = true;
    }
  }
  if (b.above.isOpen()) {
    const int state = b.above.completed(bytes);
    if (state != -1) aboveChanged = true;
    if (state == 1) b.above.start();
  }
  // A folder moved or deleted away keeps its handle: the path is what is watched.
  if (!folderWent && b.folder.isOpen() && aboveChanged && !pathLeadsTo(b.path, b.folder.folder))
    folderWent = true;
  if (folderWent) {
    b.folder.close();
    changes.push_back({FolderChange::Kind::FolderGone, {}});
    if (b.follow()) changes.push_back({FolderChange::Kind::FolderBack, {}});
    return;
  }
  if (aboveChanged && !b.folder.isOpen() && b.follow())
    changes.push_back({FolderChange::Kind::FolderBack, {}});
}

}  // namespace tessaview
