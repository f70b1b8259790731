#pragma once

#include <memory>
#include <string_view>

// Internal: the entries of an open folder, in the folder's own order.

namespace tessaview {

// Reads the entries of an open folder from its start. On Linux large blocks of entries come
// from one getdents64 call each; the portable form reads them with readdir from a duplicate of
// the descriptor. "." and ".." come too, as the system gives them.
class FolderEntries {
 public:
  explicit FolderEntries(int folderFd);
  ~FolderEntries();
  FolderEntries(const FolderEntries&) = delete;
  FolderEntries& operator=(const FolderEntries&) = delete;

  // The next entry: 1 with its name (valid until the next call) and its DT_ type (DT_UNKNOWN
  // where the folder does not say), 0 at the end, or -errno when reading fails.
  int next(std::string_view& name, unsigned char& type);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace tessaview
