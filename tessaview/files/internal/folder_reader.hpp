#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "tessaview/files/file_info.hpp"
#include "tessaview/files/internal/dos_attributes.hpp"
#include "tessaview/files/internal/folder_handle.hpp"
#include "tessaview/tessaview_platform_export.hpp"

namespace tessaview {

// Look-ups of the files of one folder, relative to the folder opened once, so that a listing
// resolves each name from the folder rather than walking the whole path again: one statx per
// file plus, where the file system or a file server keeps them, the stored attribute bits.
// Internal; exported from a shared library only so that the tests, benchmarks and fuzzers
// reach it.
class TESSAVIEW_PLATFORM_EXPORT FolderReader {
 public:
  // The folder's path as bytes ("" for the current folder; a trailing "/" is allowed).
  // Raises 76, 70 or the errno's error as FolderHandle does.
  explicit FolderReader(std::string folderBytes);
  // The same for a folder prefix as the listing builds it; raises 52 for NUL or a text that
  // cannot be encoded.
  explicit FolderReader(const std::u16string& folderPrefix);

  int fd() const { return folder_.fd(); }
  const std::string& pathBytes() const { return folderBytes_; }

  // The file's details, following a symbolic link. Raises 53 when the name does not exist
  // (a vanished file, a dangling link), 52 for a name that cannot be encoded, or the errno's error.
  FileDetails lookUp(std::u16string_view name) const;
  FileDetails lookUpBytes(const std::string& nameBytes) const;

  // The S_IFMT type of what the entry leads to, following links; nothing for a dangling or
  // looping link or an entry that vanished. One statx.
  std::optional<mode_t> targetType(const std::string& nameBytes) const;
  // The bits that the file system or a file server keeps for the file, nothing where none are
  // kept; `type` is targetType's answer or the entry's own type. Where only a file server's
  // records can carry them, only regular files are asked, and once kRecordProbeLength files in
  // a row have shown no record, no more are asked: a file server writes a record for every file
  // it creates, so its folders show them at once, and an ordinary folder is spared an extra
  // read per file.
  std::optional<uint32_t> storedAttributes(const std::string& nameBytes, mode_t type) const;
  static constexpr std::size_t kRecordProbeLength = 32;
  // Where the folder's file system keeps attribute bits (one fstatfs, on first need).
  DosAttributes::Store store() const { return stored().store(); }

  // One look-up of a full path without a folder opened: one statx plus the stored bits (the
  // file system's kind is asked once per mount).
  static FileDetails lookUpPath(const std::string& pathBytes);

  // The bytes of a path or name; raises 52 for NUL or a text that cannot be encoded.
  static std::string pathBytesOf(std::u16string_view text);

 private:
  const DosAttributes& stored() const;

  std::string folderBytes_;
  FolderHandle folder_;
  mutable std::optional<DosAttributes> stored_;  // asked of the file system on first need
  mutable std::string nameBytes_;  // the bytes of the name being looked up, buffer reused
  mutable std::size_t recordsAsked_ = 0;
  mutable bool recordsSeen_ = false;
};

}  // namespace tessaview
