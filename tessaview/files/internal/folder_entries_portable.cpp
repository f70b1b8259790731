#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "tessaview/files/internal/folder_entries.hpp"

namespace tessaview {

struct FolderEntries::State {
  int fd;
  DIR* folder = nullptr;
  int openFailure = 0;
};

FolderEntries::FolderEntries(const FolderHandle& handle)
    : state_(std::make_unique<State>(State{handle.fd()})) {
  const int folderFd = handle.fd();
  // readdir needs a stream of its own; the duplicate shares the open folder itself.
  const int copy = ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) {
    state_->openFailure = errno;
    return;
  }
  state_->folder = ::fdopendir(copy);
  if (state_->folder == nullptr) {
    state_->openFailure = errno;
    ::close(copy);
  }
}

FolderEntries::~FolderEntries() {
  if (state_->folder != nullptr) ::closedir(state_->folder);
}

const FolderReader::EntryLookUp* FolderEntries::found() const { return nullptr; }

int FolderEntries::next(std::string_view& name, unsigned char& type) {
  State& state = *state_;
  if (state.folder == nullptr) return -state.openFailure;
  errno = 0;
  const dirent* entry = ::readdir(state.folder);
  if (entry == nullptr) return errno == 0 ? 0 : -errno;
  name = entry->d_name;
#ifdef DT_UNKNOWN
  type = entry->d_type;
#else
  type = 0;  // no type in the entry: every entry is looked up
#endif
  return 1;
}

}  // namespace tessaview
