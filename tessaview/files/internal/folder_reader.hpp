#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tessaview/files/file_info.hpp"
#include "tessaview/files/internal/dos_attributes.hpp"
#include "tessaview/files/internal/file_status.hpp"
#include "tessaview/files/internal/folder_handle.hpp"

namespace tessaview {

// Look-ups of the files of one folder, relative to the folder opened once, so that a listing
// resolves each name from the folder rather than walking the whole path again: one statx per
// file plus, where the file system or a file server keeps them, the stored attribute bits.
// Where resolving a name is a request to a server (FUSE, network file systems), each name is
// resolved once, into an O_PATH descriptor that the statx and the bits are read through. The
// folder is opened once; its enumeration and every look-up use that one descriptor, so a folder
// swapped for another meanwhile never mixes the files of two folders.
// Internal; exported from a shared library only so that the tests, benchmarks and fuzzers
// reach it.
class FolderReader {
 public:
  // The folder's path as bytes ("" for the current folder; a trailing "/" is allowed).
  // Raises 76, 70 or the errno's error as FolderHandle does.
  explicit FolderReader(std::string folderBytes);
  // The same for a folder prefix as the listing builds it; raises 52 for NUL or a text that
  // cannot be encoded.
  explicit FolderReader(const std::u16string& folderPrefix);

  int fd() const { return folder_.fd(); }
  const FolderHandle& handle() const { return folder_; }
  const std::string& pathBytes() const { return folderBytes_; }

  // The file's details, following a symbolic link. Raises 53 when the name does not exist
  // (a vanished file, a dangling link), 52 for a name that cannot be encoded, or the errno's error.
  FileDetails lookUp(std::u16string_view name) const;
  FileDetails lookUpBytes(const std::string& nameBytes) const;

  // What one entry of the folder turned out to be.
  enum class EntryKind : uint8_t {
    File,      // a file of the folder (a link to one included): details hold its look-up
    Gone,      // no longer exists, or a link that leads nowhere: not a file of the folder
    NotAFile,  // a folder, a link to one, or a link that loops
    Failed,    // the look-up failed otherwise: failure holds the errno
  };
  struct EntryLookUp {
    EntryKind kind = EntryKind::Gone;
    int failure = 0;
    FileDetails details;
  };
  // One entry by the bytes the enumeration gave (NUL-terminated) and its directory entry type:
  // one statx following links, and the stored attribute bits of every file that can have them.
  // Safe to run on several threads at once once prepareForLookUps() has run.
  EntryLookUp lookUpEntry(const char* nameBytes, unsigned char entryType) const;
  // Asks the file system where it keeps attribute bits, which lookUpEntry only reads.
  void prepareForLookUps() const { (void)stored(); }
  // Whether each look-up here is a request to a server or a daemon (FUSE, a network file
  // system): look-ups then mostly wait, and many at once overlap the waits.
  bool looksUpByRequest() const {
    (void)stored();
    return namesCostRequests_;
  }
  // True once the folder itself has been removed (it has no links left).
  bool removed() const;

  // Where the folder's file system keeps attribute bits (one fstatfs, on first need).
  DosAttributes::Store store() const { return stored().store(); }

  // One look-up of a full path without a folder opened: one statx plus the stored bits (the
  // file system's kind is asked once per mount).
  static FileDetails lookUpPath(const std::string& pathBytes);

  // The bytes of a path or name; raises 52 for NUL or a text that cannot be encoded.
  static std::string pathBytesOf(std::u16string_view text);

 private:
  const DosAttributes& stored() const;
  // Whether a look-up resolves the name once into a descriptor: where names cost requests,
  // and only while the file's bits may still be asked (otherwise the statx alone is the one
  // resolution).
  bool resolvesNameOnce() const;
  // The statx of the name, following links; 0 or the errno. Where the name is resolved once,
  // `fileFd` is left holding the file's O_PATH descriptor (the caller closes it).
  int statusOfName(const char* nameBytes, FileStatus& status, int& fileFd) const;
  // The bits kept for a file of S_IFMT type `type`, nothing where none are kept. `ownEntry`:
  // the name is the file itself, not a link that may lead to another file system. `fileFd`:
  // the file's descriptor from statusOfName, or -1.
  std::optional<uint32_t> storedBits(const char* nameBytes, int fileFd, mode_t type,
                                     bool ownEntry) const;

  std::string folderBytes_;
  FolderHandle folder_;
  mutable std::optional<DosAttributes> stored_;  // asked of the file system on first need
  mutable bool namesCostRequests_ = false;       // asked with stored_
  mutable std::string nameBytes_;  // the bytes of the name being looked up, buffer reused
  // Set once the file system has answered that it keeps no file server records at all, so
  // that the other files of the folder are not asked.
  mutable std::atomic<bool> noRecordsHere_{false};
};

}  // namespace tessaview
