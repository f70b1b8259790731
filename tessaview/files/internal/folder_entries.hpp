#pragma once

#include <memory>
#include <string_view>

#include "tessaview/files/internal/folder_handle.hpp"
#include "tessaview/files/internal/folder_reader.hpp"

#ifdef TESSAVIEW_WINDOWS
// The directory entry types, numbered as dirent.h numbers them elsewhere.
#define DT_UNKNOWN 0
#define DT_DIR 4
#define DT_REG 8
#define DT_LNK 10
#else
#include <dirent.h>
#endif

// Internal: the entries of an open folder, in the folder's own order.

namespace tessaview {

// Reads the entries of an open folder from its start. On Linux large blocks of entries come
// from one getdents64 call each; the portable form reads them with readdir from a duplicate of
// the descriptor; on Windows one FindFirstFileExW/FindNextFileW pass gives every entry with its
// size, time and attributes. "." and ".." come too, as the system gives them.
class FolderEntries {
 public:
  explicit FolderEntries(const FolderHandle& folder);
  ~FolderEntries();
  FolderEntries(const FolderEntries&) = delete;
  FolderEntries& operator=(const FolderEntries&) = delete;

  // The next entry: 1 with its name (valid until the next call) and its DT_ type (DT_UNKNOWN
  // where the folder does not say), 0 at the end, or -errno when reading fails.
  int next(std::string_view& name, unsigned char& type);
  // Where the listing itself gave the entry's look-up (Windows, for every entry that is not a
  // link), that look-up, as FolderReader::lookUpEntry would make it; nullptr where the entry is
  // to be looked up.
  const FolderReader::EntryLookUp* found() const;

  struct State;

 private:
#ifdef TESSAVIEW_WINDOWS
  // The entry the pass gave last, as next() answers it.
  static int entryOf(State& state, std::string_view& name, unsigned char& type);
#endif
  std::unique_ptr<State> state_;
};

}  // namespace tessaview
