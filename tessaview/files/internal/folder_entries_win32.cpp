#include <windows.h>

#include <memory>
#include <string>

#include "tessaview/base/internal/windows_error.hpp"
#include "tessaview/base/internal/windows_path.hpp"
#include "tessaview/files/internal/folder_entries.hpp"
#include "tessaview/files/internal/windows_find_data.hpp"

namespace tessaview {

// One FindFirstFileExW/FindNextFileW pass: each entry comes with its size, its time and its
// attributes, so that no file but a link is looked up on its own. The short names are not
// asked for (FindExInfoBasic), and the system fetches the entries in large blocks.
struct FolderEntries::State {
  std::wstring pattern;
  HANDLE find = INVALID_HANDLE_VALUE;
  bool started = false;
  bool ended = false;
  WIN32_FIND_DATAW data{};
  std::string name;  // the entry's bytes, NUL-terminated
  FolderReader::EntryLookUp found;
  bool foundGiven = false;
};

FolderEntries::FolderEntries(const FolderHandle& folder) : state_(std::make_unique<State>()) {
  state_->pattern = folder.systemPath() + L"\\*";
}

FolderEntries::~FolderEntries() {
  if (state_->find != INVALID_HANDLE_VALUE) ::FindClose(state_->find);
}

const FolderReader::EntryLookUp* FolderEntries::found() const {
  return state_->foundGiven ? &state_->found : nullptr;
}

int FolderEntries::next(std::string_view& name, unsigned char& type) {
  State& state = *state_;
  if (state.ended) return 0;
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
  const DWORD attributes = state.data.dwFileAttributes;
  state.name.clear();
  appendBytesOfWide(state.data.cFileName, state.name);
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
