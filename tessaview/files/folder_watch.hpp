#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tessaview/tessaview_platform_export.hpp"

namespace tessaview {

// What a folder watch reports.
struct FolderChange {
  enum class Kind : uint8_t {
    Added,       // a name appeared: created, or moved in
    Removed,     // a name went: deleted, or moved out
    Changed,     // a file's contents or details changed
    Overflow,    // the system lost changes: the folder is to be listed again
    FolderGone,  // the folder was deleted or moved away; the watch waits for the path to return
    FolderBack,  // a folder stands at the path again (it is watched): list it
  };
  Kind kind;
  std::string name;  // the name's bytes, for Added, Removed and Changed
};

// Watches one folder, by path, for names that appear, go or change, and follows the path: when
// the folder is deleted or moved away it says so, watches the nearest folder above it that
// exists, and says when a folder stands at the path again. Nothing runs on its own: the owner
// waits for the handle (waitHandle) to be ready and then reads the changes (readChanges), which
// never blocks. The system's calls are a backend chosen at build time (inotify on Linux, none
// where the system has no watch: isAvailable() is false and nothing is ever reported).
class TESSAVIEW_PLATFORM_EXPORT FolderWatch {
 public:
  FolderWatch();
  ~FolderWatch();
  FolderWatch(const FolderWatch&) = delete;
  FolderWatch& operator=(const FolderWatch&) = delete;

  bool isAvailable() const;
  // What the owner waits on: a descriptor that turns readable, or an event object that is set.
  enum class HandleKind { None, ReadableDescriptor, Event };
  HandleKind handleKind() const;
  intptr_t waitHandle() const;

  // Watches the folder at pathBytes (its exact bytes; "" for none) instead of the one before.
  // A folder that is missing is waited for as after a deletion. False when nothing can be
  // watched (no watch on this system, out of watches, a path no folder can have).
  bool setFolder(const std::string& pathBytes);
  const std::string& folder() const { return path_; }
  // Whether the folder itself is watched now (not only waited for).
  bool isWatchingFolder() const;

  // Appends every change the system has told since the last call.
  void readChanges(std::vector<FolderChange>& changes);

  struct Backend;

 private:
  std::string path_;
  std::unique_ptr<Backend> backend_;
};

}  // namespace tessaview
