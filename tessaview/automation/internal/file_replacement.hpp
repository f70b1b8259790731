#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

// Internal: saving a file the way a careful editor does.

namespace tessaview {

// Replaces the contents of one file. The new contents go to a new file in the folder of the
// file they replace, which takes the old file's place in one rename once it is whole on disk:
// until then the old file is untouched, and after any failure (a kill included, where the system
// keeps files without a name until they are named) nothing of the new file is left.
//
// What stands at the path decides what happens:
// - nothing: a new file, with permission bits 0666 less the umask;
// - a symbolic link: it stays, and the file it leads to is replaced; a link that leads nowhere
//   raises 76, a loop 75;
// - a regular file: it must be writable by this process (70 if not; the superuser may write
//   anything), and the new file keeps its permission bits (without set-user-id, set-group-id and
//   sticky) and its owner and group where this process may set them;
// - anything else (a folder, a FIFO, a device, a socket): 75, and it is left as it was.
// Every error names the file as displayName and carries the system's cause where there is one.
class FileReplacement {
 public:
  // Finds the file to replace and checks that it may be replaced; path is the bytes the system
  // names the file by.
  FileReplacement(const std::string& path, std::string displayName);
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  // Puts bytes on disk as the file's new contents. Called once.
  void replaceWith(std::string_view bytes);

 private:
  void findTarget(const std::string& path);
  void checkTarget();
  void createNewFile();
  void createNamedFile(mode_t mode);
  void keepOwnerAndMode();
  void writeAll(std::string_view bytes);
  void putInPlace();
  [[noreturn]] void failWith(int errnoValue) const;

  std::string displayName_;
  int folderFd_ = -1;
  std::string name_;                     // the replaced file's name in its folder
  std::optional<struct stat> previous_;  // the file replaced, if there is one
  int fd_ = -1;                          // the new file
  bool named_ = false;                   // whether the new file has a name yet
  std::string temporaryName_;            // its name in the folder until the rename
};

}  // namespace tessaview
