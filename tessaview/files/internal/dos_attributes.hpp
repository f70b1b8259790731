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
// Internal; exported from a shared library only so that the tests reach it.
class DosAttributes {
 public:
  // Where a folder's file system keeps the bits.
  enum class Store {
    FatBits,           // the FAT directory entry, through the attribute ioctl
    NtfsBits,          // the NTFS file record, as the "system.ntfs_attrib" attribute
    FileServerRecord,  // only what a file server stored as "user.DOSATTRIB"
  };

  static constexpr long kFuseFileSystem = 0x65735546;  // statfs's f_type of every FUSE mount

  // statfs's f_type; a FUSE mount keeps NTFS bits only when its type in the mount table
  // names an NTFS driver (or a block device, as NTFS drivers mount), so `fuseMountType` is
  // that type where known.
  static Store storeOfFileSystem(long fileSystemType, std::string_view fuseMountType = "fuseblk");
  // One fstatfs; on FUSE also the folder's line of the mount table.
  static Store storeOfFolder(int folderFd);
  // The same for the mount a path lies on, kept per mount.
  static Store storeOfPath(const std::string& pathBytes);
  // False where the system offers no way to read stored bits (the portable build): every
  // file's bits are then derived from its mode and name.
  static bool readsStoredBits();
  // The type that the mount table gives the mount with this identifier (statx's stx_mnt_id),
  // empty when unknown.
  static std::string mountType(uint64_t mountId);

  explicit DosAttributes(Store store) : store_(store) {}
  Store store() const { return store_; }

  // Where a file is: `name` relative to folderFd (AT_FDCWD with a full path), folderPrefix +
  // name the path used where the system cannot read attributes relative to a folder, and,
  // where the caller holds one, `fileFd`, a descriptor of the file itself (O_PATH, opened
  // following links) through which its attributes are read without resolving the name again.
  struct FileAt {
    int folderFd = -1;
    std::string_view folderPrefix;
    const char* name = "";
    int fileFd = -1;
  };

  // The bits kept for one file, following a symbolic link: attribute:: ReadOnly, Hidden, System
  // and Archive only. `type` is the S_IFMT type of the file (of the link's target). Costs one
  // extended attribute read, or on FAT an open, an ioctl and a close of a regular file or
  // folder; never opens anything else. `unsupported`, where given, is set when the file system
  // answers that it keeps no such attributes at all.
  std::optional<uint32_t> read(const FileAt& file, mode_t type, bool* unsupported = nullptr) const;

  // The bits of a file server's record: the text "0x" and hexadecimal digits (a terminating NUL
  // optional), or that text (possibly empty) and its NUL followed by the binary record of
  // versions 1 to 5. Anything truncated or malformed gives nothing.
  static std::optional<uint32_t> parseFileServerRecord(std::string_view blob);

 private:
  std::optional<uint32_t> readFatBits(int folderFd, const char* name, mode_t type) const;
  std::optional<uint32_t> readNtfsBits(const FileAt& file) const;
  std::optional<uint32_t> readFileServerRecord(const FileAt& file, mode_t type,
                                               bool* unsupported) const;

  Store store_;
};

}  // namespace tessaview
