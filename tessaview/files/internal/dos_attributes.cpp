#include "tessaview/files/internal/dos_attributes.hpp"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>
// After sys/ioctl.h, which it needs.
#include <linux/msdos_fs.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <string>

#include "tessaview/files/file_info.hpp"

namespace tessaview {
namespace {

// statfs f_type values of the file systems that keep the bits themselves.
constexpr long kFatMagic = 0x4d44;                           // msdos and vfat
constexpr long kFuseMagic = DosAttributes::kFuseFileSystem;  // where NTFS is often mounted
constexpr long kNtfsMagic = 0x5346544e;
constexpr long kNtfs3Magic = 0x7366746e;

constexpr uint32_t kKeptBits =
    attribute::ReadOnly | attribute::Hidden | attribute::System | attribute::Archive;

// getxattrat(2) reads an attribute relative to a folder descriptor (Linux 6.13). Older headers
// do not name it; the number is the same on every architecture.
#ifdef SYS_getxattrat
constexpr long kGetxattratNumber = SYS_getxattrat;
#else
constexpr long kGetxattratNumber = 464;
#endif

struct XattrArgs {
  uint64_t value;
  uint32_t size;
  uint32_t flags;
};

std::atomic<bool> getxattratMissing{false};

// Whether /proc shows this process's descriptors as folders' links, asked once.
bool descriptorLinksWork() {
  static const bool work = ::access("/proc/self/fd", X_OK) == 0;
  return work;
}

ssize_t readExtendedAttributeByPath(int folderFd, std::string_view folderPrefix, const char* name,
                                    const char* attribute, void* buffer, std::size_t size) {
  if (folderFd == AT_FDCWD) return ::getxattr(name, attribute, buffer, size);
  // Through the open folder's descriptor where /proc allows it, so that the name is resolved in
  // the folder that was listed even if another now stands at its path.
  std::string path;
  if (descriptorLinksWork()) {
    path = "/proc/self/fd/" + std::to_string(folderFd) + "/";
  } else {
    path = folderPrefix;
    if (!path.empty() && path.back() != '/') path.push_back('/');
  }
  path += name;
  return ::getxattr(path.c_str(), attribute, buffer, size);
}

// One extended attribute of folderPrefix + name, following links (getxattr, like the statx
// that found the file); -1 and errno on failure.
ssize_t readExtendedAttribute(int folderFd, std::string_view folderPrefix, const char* name,
                              const char* attribute, void* buffer, std::size_t size) {
  if (getxattratMissing.load(std::memory_order_relaxed)) {
    return readExtendedAttributeByPath(folderFd, folderPrefix, name, attribute, buffer, size);
  }
  XattrArgs args{reinterpret_cast<uintptr_t>(buffer), static_cast<uint32_t>(size), 0};
  const long got = ::syscall(kGetxattratNumber, folderFd, name, 0, attribute, &args, sizeof args);
  if (got >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<ssize_t>(got);
  // Older kernels answer ENOSYS; some system-call filters answer EPERM for a call they do not
  // know, which a read of these attributes never does otherwise.
  const bool unknownCall = errno == ENOSYS;
  const ssize_t byPath =
      readExtendedAttributeByPath(folderFd, folderPrefix, name, attribute, buffer, size);
  if (unknownCall || byPath >= 0 || errno != EPERM)
    getxattratMissing.store(true, std::memory_order_relaxed);
  return byPath;
}

uint16_t littleEndian16(std::string_view bytes, std::size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                               static_cast<unsigned char>(bytes[at + 1]) << 8);
}

uint32_t littleEndian32(std::string_view bytes, std::size_t at) {
  return static_cast<uint32_t>(littleEndian16(bytes, at)) |
         static_cast<uint32_t>(littleEndian16(bytes, at + 2)) << 16;
}

std::size_t alignedTo(std::size_t offset, std::size_t alignment) {
  return (offset + alignment - 1) / alignment * alignment;
}

// "0x" and one to eight hexadecimal digits.
std::optional<uint32_t> parseHexText(std::string_view text) {
  if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) {
    return std::nullopt;
  }
  uint32_t value = 0;
  for (const char digit : text.substr(2)) {
    uint32_t nibble = 0;
    if (digit >= '0' && digit <= '9') {
      nibble = static_cast<uint32_t>(digit - '0');
    } else if (digit >= 'a' && digit <= 'f') {
      nibble = static_cast<uint32_t>(digit - 'a' + 10);
    } else if (digit >= 'A' && digit <= 'F') {
      nibble = static_cast<uint32_t>(digit - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value << 4 | nibble;
  }
  return value;
}

// The layout of each version of the binary record: its fixed size, where the attribute field
// lies, and whether a flags field in front says which fields are valid.
struct RecordLayout {
  std::size_t size;
  std::size_t attributeOffset;
  bool hasValidFlags;
};

std::optional<RecordLayout> layoutOfVersion(uint16_t version) {
  switch (version) {
    case 1:
      return RecordLayout{40, 0, false};  // attrib, ea size, size, allocation, two times
    case 2:
      return RecordLayout{52, 4, false};  // flags, attrib, ea size, size, allocation, three times
    case 3:
      return RecordLayout{36, 4, true};  // valid, attrib, ea size, size, allocation, creation
    case 4:
      return RecordLayout{24, 4, true};  // valid, attrib, two times
    case 5:
      return RecordLayout{16, 4, true};  // valid, attrib, creation time
    default:
      return std::nullopt;
  }
}

constexpr uint32_t kAttributeFieldValid = 1;

}  // namespace

DosAttributes::Store DosAttributes::storeOfFileSystem(long fileSystemType,
                                                      std::string_view fuseMountType) {
  switch (fileSystemType) {
    case kFatMagic:
      return Store::FatBits;
    case kFuseMagic:
      // Other FUSE mounts (network and passthrough file systems) would only answer "no such
      // attribute", and each question costs a round trip.
      return fuseMountType == "fuseblk" || fuseMountType.find("ntfs") != std::string_view::npos
                 ? Store::NtfsBits
                 : Store::FileServerRecord;
    case kNtfsMagic:
    case kNtfs3Magic:
      return Store::NtfsBits;
    default:
      return Store::FileServerRecord;
  }
}

DosAttributes::Store DosAttributes::storeOfFolder(int folderFd) {
  struct statfs info {};
  // A folder whose file system cannot be told keeps its bits nowhere special.
  if (::fstatfs(folderFd, &info) != 0) return Store::FileServerRecord;
  if (static_cast<long>(info.f_type) != kFuseMagic)
    return storeOfFileSystem(static_cast<long>(info.f_type));
  struct statx mount {};
  if (::statx(folderFd, "", AT_EMPTY_PATH, STATX_MNT_ID, &mount) != 0 ||
      (mount.stx_mask & STATX_MNT_ID) == 0) {
    return storeOfFileSystem(kFuseMagic);
  }
  return storeOfFileSystem(kFuseMagic, mountType(mount.stx_mnt_id));
}

std::string DosAttributes::mountType(uint64_t mountId) {
  // A line: "id parent major:minor root point options [optional fields...] - type source ...".
  std::ifstream table("/proc/self/mountinfo");
  std::string line;
  const std::string id = std::to_string(mountId) + " ";
  while (std::getline(table, line)) {
    if (line.compare(0, id.size(), id) != 0) continue;
    const std::size_t separator = line.find(" - ");
    if (separator == std::string::npos) return {};
    const std::size_t begin = separator + 3;
    return line.substr(begin, line.find(' ', begin) - begin);
  }
  return {};
}

std::optional<uint32_t> DosAttributes::read(int folderFd, std::string_view folderPrefix,
                                            const char* name, mode_t type,
                                            bool* unsupported) const {
  switch (store_) {
    case Store::FatBits:
      // FAT has no extended attributes, so the ioctl is the only source.
      return readFatBits(folderFd, name, type);
    case Store::NtfsBits:
      if (const auto bits = readNtfsBits(folderFd, folderPrefix, name)) return bits;
      return readFileServerRecord(folderFd, folderPrefix, name, type, nullptr);
    case Store::FileServerRecord:
      return readFileServerRecord(folderFd, folderPrefix, name, type, unsupported);
  }
  return std::nullopt;
}

std::optional<uint32_t> DosAttributes::readFatBits(int folderFd, const char* name,
                                                   mode_t type) const {
  // The ioctl needs a descriptor; only regular files and folders are ever opened, read-only and
  // without blocking, so no device or FIFO sees an open.
  if (!S_ISREG(type) && !S_ISDIR(type)) return std::nullopt;
  const int flags =
      O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (S_ISDIR(type) ? O_DIRECTORY : 0);
  const int fd = ::openat(folderFd, name, flags);
  if (fd < 0) return std::nullopt;
  uint32_t bits = 0;
  const int result = ::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &bits);
  ::close(fd);
  if (result != 0) return std::nullopt;
  return bits & kKeptBits;
}

std::optional<uint32_t> DosAttributes::readNtfsBits(int folderFd, std::string_view folderPrefix,
                                                    const char* name) const {
  uint32_t bits = 0;
  const ssize_t got =
      readExtendedAttribute(folderFd, folderPrefix, name, "system.ntfs_attrib", &bits, sizeof bits);
  if (got != static_cast<ssize_t>(sizeof bits)) return std::nullopt;
  return bits & kKeptBits;
}

std::optional<uint32_t> DosAttributes::readFileServerRecord(int folderFd,
                                                            std::string_view folderPrefix,
                                                            const char* name, mode_t type,
                                                            bool* unsupported) const {
  // User attributes exist only on regular files and folders; asking for others costs a call
  // that always answers "no data".
  if (!S_ISREG(type) && !S_ISDIR(type)) return std::nullopt;
  // Every known form is well below this; a larger record (ERANGE) is none of them.
  std::array<char, 256> buffer{};
  const ssize_t got = readExtendedAttribute(folderFd, folderPrefix, name, "user.DOSATTRIB",
                                            buffer.data(), buffer.size());
  // ENODATA is the usual answer; any failure here means that no record can be read, and the
  // caller falls back to the bits it derives itself.
  if (got < 0 && errno == ENOTSUP && unsupported != nullptr) *unsupported = true;
  if (got <= 0) return std::nullopt;
  return parseFileServerRecord(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
}

std::optional<uint32_t> DosAttributes::parseFileServerRecord(std::string_view blob) {
  const std::size_t end = blob.find('\0');
  const std::string_view text = blob.substr(0, end);
  if (end == std::string_view::npos || end + 1 == blob.size()) {
    const auto bits = parseHexText(text);
    return bits ? std::optional<uint32_t>(*bits & kKeptBits) : std::nullopt;
  }
  // The binary record, little-endian with natural alignment from the start of the blob: the
  // version twice (the record's own field, then its union's selector), then the fields.
  const std::size_t header = alignedTo(end + 1, 2);
  if (header + 4 > blob.size()) return std::nullopt;
  const uint16_t version = littleEndian16(blob, header);
  if (littleEndian16(blob, header + 2) != version) return std::nullopt;
  const auto layout = layoutOfVersion(version);
  if (!layout) return std::nullopt;
  const std::size_t fields = alignedTo(header + 4, 4);
  if (fields + layout->size > blob.size()) return std::nullopt;
  if (layout->hasValidFlags && (littleEndian32(blob, fields) & kAttributeFieldValid) == 0) {
    // The record does not carry the bits; only its text may.
    const auto bits = parseHexText(text);
    return bits ? std::optional<uint32_t>(*bits & kKeptBits) : std::nullopt;
  }
  return littleEndian32(blob, fields + layout->attributeOffset) & kKeptBits;
}

}  // namespace tessaview
