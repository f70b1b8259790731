#include <windows.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "tessaview/base/internal/windows_error.hpp"
#include "tessaview/base/internal/windows_path.hpp"
#include "tessaview/files/internal/folder_entries.hpp"
#include "tessaview/files/internal/windows_find_data.hpp"

namespace tessaview {

// One FindFirstFileExW/FindNextFileW pass: each entry comes with its size, its time and its
// attributes, so that no file but a link is looked up on its own. The short names are not
// asked for (FindExInfoBasic), and the system fetches the entries in large blocks. That pass
// reads the folder by its path: where the path no longer leads to the folder opened (it was
// moved away, and another put in its place), the entries are read through the open folder's
// handle instead (GetFileInformationByHandleEx), so that the files of two folders never mix.
struct FolderEntries::State {
  std::wstring pattern;
  HANDLE folder = INVALID_HANDLE_VALUE;  // the open folder, the FolderHandle's
  bool byHandle = false;
  alignas(LONGLONG) std::array<char, 64 * 1024> block{};  // FILE_FULL_DIR_INFO records
  DWORD blockAt = 0;
  bool blockFilled = false;
  bool restart = true;
  HANDLE find = INVALID_HANDLE_VALUE;
  bool started = false;
  bool ended = false;
  FindData data{};
  std::string name;  // the entry's bytes, NUL-terminated
  FolderReader::EntryLookUp found;
  bool foundGiven = false;
};

namespace {}  // namespace

FolderEntries::FolderEntries(const FolderHandle& folder) : state_(std::make_unique<State>()) {
  state_->pattern = folder.systemPath() + L"\\*";
  state_->folder = static_cast<HANDLE>(folder.handle());
}

FolderEntries::~FolderEntries() {
  if (state_->find != INVALID_HANDLE_VALUE) ::FindClose(state_->find);
}

const FolderReader::EntryLookUp* FolderEntries::found() const {
  return state_->foundGiven ? &state_->found : nullptr;
}

namespace {

// The next record read through the handle: 1 with it, 0 at the end, or -errno.
int nextByHandle(FolderEntries::State& state, const FILE_FULL_DIR_INFO*& record);

}  // namespace

int FolderEntries::next(std::string_view& name, unsigned char& type) {
  State& state = *state_;
  if (state.ended) return 0;
  if (!state.started &&
      !pathLeadsTo(state.pattern.substr(0, state.pattern.size() - 2), state.folder)) {
    state.byHandle = true;
  }
  if (state.byHandle) {
    state.started = true;
    const FILE_FULL_DIR_INFO* record = nullptr;
    const int got = nextByHandle(state, record);
    if (got <= 0) {
      state.ended = true;
      return got;
    }
    state.data = {};
    state.data.dwFileAttributes = record->FileAttributes;
    state.data.nFileSizeHigh = static_cast<DWORD>(record->EndOfFile.QuadPart >> 32);
    state.data.nFileSizeLow = static_cast<DWORD>(record->EndOfFile.QuadPart);
    state.data.ftLastWriteTime.dwLowDateTime = static_cast<DWORD>(record->LastWriteTime.QuadPart);
    state.data.ftLastWriteTime.dwHighDateTime =
        static_cast<DWORD>(record->LastWriteTime.QuadPart >> 32);
    state.name.clear();
    appendBytesOfWide(std::wstring_view(record->FileName, record->FileNameLength / sizeof(wchar_t)),
                      state.name);
    return entryOf(state, name, type);
  }
  if (!state.started) {
    state.started = true;
    state.find = ::FindFirstFileExW(state.pattern.c_str(), FindExInfoBasic, &state.data,
                                    FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (state.find == INVALID_HANDLE_VALUE) {
      const DWORD failure = ::GetLastError();
      state.ended = true;
      // A folder without a single entry (a drive's empty root has no "." either).
      if (failure == ERROR_FILE_NOT_FOUND || failure == ERROR_NO_MORE_FILES) return 0;
      return -errnoOfWindowsError(failure);
    }
  } else if (!::FindNextFileW(state.find, &state.data)) {
    const DWORD failure = ::GetLastError();
    state.ended = true;
    if (failure == ERROR_NO_MORE_FILES) return 0;
    return -errnoOfWindowsError(failure);
  }
  state.name.clear();
  appendBytesOfWide(state.data.cFileName, state.name);
  return entryOf(state, name, type);
}

namespace {

int nextByHandle(FolderEntries::State& state, const FILE_FULL_DIR_INFO*& record) {
  if (!state.blockFilled) {
    const FILE_INFO_BY_HANDLE_CLASS kind =
        state.restart ? FileFullDirectoryRestartInfo : FileFullDirectoryInfo;
    state.restart = false;
    if (!::GetFileInformationByHandleEx(state.folder, kind, state.block.data(),
                                        static_cast<DWORD>(state.block.size()))) {
      const DWORD failure = ::GetLastError();
      return failure == ERROR_NO_MORE_FILES ? 0 : -errnoOfWindowsError(failure);
    }
    state.blockFilled = true;
    state.blockAt = 0;
  }
  record = reinterpret_cast<const FILE_FULL_DIR_INFO*>(state.block.data() + state.blockAt);
  if (record->NextEntryOffset == 0) {
    state.blockFilled = false;
  } else {
    state.blockAt += record->NextEntryOffset;
  }
  return 1;
}

}  // namespace

int FolderEntries::entryOf(State& state, std::string_view& name, unsigned char& type) {
  const DWORD attributes = state.data.dwFileAttributes;
  name = std::string_view(state.name.c_str(), state.name.size());
  // A link (a reparse point of any kind) is looked up through to what it leads to, as links are
  // followed everywhere; every other entry's look-up is the entry itself.
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    type = DT_LNK;
    state.foundGiven = false;
  } else if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
    type = DT_DIR;
    state.foundGiven = false;
  } else {
    type = DT_REG;
    state.found.kind = FolderReader::EntryKind::File;
    state.found.failure = 0;
    state.found.details = detailsOfWindows(attributes, state.data.nFileSizeHigh,
                                           state.data.nFileSizeLow, state.data.ftLastWriteTime);
    state.foundGiven = true;
  }
  return 1;
}

}  // namespace tessaview
