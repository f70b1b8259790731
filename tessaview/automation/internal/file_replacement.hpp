#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>
#include <string_view>

// Internal: saving a file the way a careful editor does.

namespace tessaview {

// Replaces the contents of one file. As a rule the new contents go to a new file in the folder
// of the file they replace, which takes the old file's place at once once it is whole on disk:
// until then the old file is untouched, and after any failure nothing of the new file is left.
// A kill leaves nothing either where the system keeps files without a name until they are named;
// otherwise it may leave the new file under a name ".tessaview-save-" and eight letters, and the
// next save in that folder removes it. A save holds a lock on its new file for its whole life (a
// lock the system releases when the process ends), so a file of that name whose lock can be
// taken is known to be left by a save that died.
//
// Where the new file could not take the old one's place without a loss, the old file is written
// in place instead: when it has other hard links, when this process cannot give a new file its
// owner and group, and when the folder may not be written while the file may. A copy of the old
// bytes is then kept beside it under its name and "~" until the new bytes are written and on
// disk, and put back if writing them fails; a kill while they are written leaves that copy. Where
// the folder takes no copy, the old bytes are kept in memory to be put back.
//
// What stands at the path decides what happens:
// - nothing: a new file, with permission bits 0666 less the umask;
// - a symbolic link: it stays, and the file it leads to is replaced; a link that leads nowhere
//   raises 76, a loop 75. In a sticky folder that every user may write (such as /tmp) a link is
//   followed only if it belongs to this process's user or to the folder's owner, as the
//   system's protection of such folders has it: 70 otherwise, and what it leads to is untouched;
// - a regular file: it must be writable by this process (70 if not; the superuser may write
//   anything, so it replaces a write-protected file, as cp does), and the new file keeps its
//   permission bits (without set-user-id, set-group-id and sticky), its owner and its group;
// - anything else (a folder, a FIFO, a device, a socket): 75, and it is left as it was. The new
//   file takes the old one's place by exchanging the two names in one step where the system can:
//   what comes out must be the file that was checked, or it is put back and the save raises 75,
//   so that a FIFO or device put at the path in the meantime is never replaced.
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
  void checkLinkMayBeFollowed(const std::string& link, const struct stat& linkStatus) const;
  void checkFolderLinks(const std::string& folder) const;
  void checkTarget();
  void removeLeftovers() const;
  bool createNewFile();
  bool createNamedFile(mode_t mode);
  bool keepOwnerAndMode();
  void discardNewFile();
  void writeAll(std::string_view bytes);
  void putInPlace();
  void exchangeIntoPlace();
  void renameIntoPlace();
  bool holdsTheNewFile(const std::string& name) const;
  void writeInPlace(std::string_view bytes);
  [[noreturn]] void failWith(int errnoValue) const;
  [[noreturn]] void failChanged() const;

  std::string displayName_;
  int folderFd_ = -1;
  std::string name_;                     // the replaced file's name in its folder
  std::optional<struct stat> previous_;  // the file replaced, if there is one
  int fd_ = -1;                          // the new file
  struct stat created_ {};               // what fd_ is, once it is open
  bool named_ = false;                   // whether the new file has a name yet
  std::string temporaryName_;            // its name in the folder until it takes the old place
};

}  // namespace tessaview
