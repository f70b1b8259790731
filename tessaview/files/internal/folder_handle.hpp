#pragma once

#include <string>

namespace tessaview {

// An open folder: the descriptor that listings and look-ups relative to the folder use,
// closed when the object goes.
// Internal; exported from a shared library only because FolderReader, which the tests reach,
// holds one.
class FolderHandle {
 public:
  // Opens the folder named by the path's bytes ("" is the current folder). Raises 76 when it
  // does not exist or is not a folder, 70 when it cannot be read, or the errno's error.
  explicit FolderHandle(const std::string& pathBytes);
  ~FolderHandle();
  FolderHandle(FolderHandle&& other) noexcept;
  FolderHandle& operator=(FolderHandle&& other) noexcept;
  FolderHandle(const FolderHandle&) = delete;
  FolderHandle& operator=(const FolderHandle&) = delete;

  int fd() const { return fd_; }
#ifdef TESSAVIEW_WINDOWS
  // Windows lists a folder by its path: the folder's full path as the system names it (see
  // systemPathOf), and a handle held open on the folder meanwhile; fd() is -1.
  const std::wstring& systemPath() const { return systemPath_; }
  void* handle() const { return handle_; }
#endif

 private:
  int fd_ = -1;
#ifdef TESSAVIEW_WINDOWS
  std::wstring systemPath_;
  void* handle_ = nullptr;
#endif
};

}  // namespace tessaview
