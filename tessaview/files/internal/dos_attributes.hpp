#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tessaview {

// The read-only, hidden, system and archive bits that some file systems keep for a file, and
// that a file server may have stored beside a file in an extended attribute. Where neither
// holds them, read() answers nothing and the caller derives the bits from the mode and name.
class DosAttributes {
 public:
  // Where a folder's file system keeps the bits.
  enum class Store {
    FatBits,           // the FAT directory entry, through the attribute ioctl
    NtfsBits,          // the NTFS file record, as the "system.ntfs_attrib" attribute
    FileServerRecord,  // only what a file server stored as "user.DOSATTRIB"
  };

  static Store storeOfFileSystem(long fileSystemType);  // statfs's f_type
  static Store storeOfFolder(int folderFd);             // one fstatfs

  explicit DosAttributes(Store store) : store_(store) {}
  Store store() const { return store_; }

  // The bits kept for one file, following a symbolic link: attribute:: ReadOnly, Hidden, System
  // and Archive only. `name` is relative to folderFd (AT_FDCWD with a full path), and
  // folderPrefix + name is the path used where the system cannot read attributes relative to a
  // folder. `type` is the S_IFMT type of the file (of the link's target). Costs one extended
  // attribute read, or on FAT an open, an ioctl and a close of a regular file or folder; never
  // opens anything else.
  std::optional<uint32_t> read(int folderFd, std::string_view folderPrefix, const std::string& name,
                               mode_t type) const;

  // The bits of a file server's record: the text "0x" and hexadecimal digits (a terminating NUL
  // optional), or that text (possibly empty) and its NUL followed by the binary record of
  // versions 1 to 5. Anything truncated or malformed gives nothing.
  static std::optional<uint32_t> parseFileServerRecord(std::string_view blob);

 private:
  std::optional<uint32_t> readFatBits(int folderFd, const std::string& name, mode_t type) const;
  std::optional<uint32_t> readNtfsBits(int folderFd, std::string_view folderPrefix,
                                       const std::string& name) const;
  std::optional<uint32_t> readFileServerRecord(int folderFd, std::string_view folderPrefix,
                                               const std::string& name, mode_t type) const;

  Store store_;
};

}  // namespace tessaview
