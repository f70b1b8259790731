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
#include "tessaview/files/internal/dos_attributes.hpp"

// Reading the bits on Linux: the FAT ioctl, NTFS's and a file server's extended attributes.

namespace tessaview {
namespace {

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
// Set once the kernel has refused to read an attribute through an O_PATH descriptor (6.18
// answers EBADF, as fgetxattr does), so that the other files go through /proc at once.
std::atomic<bool> descriptorReadRefused{false};

// Whether /proc shows this process's descriptors as folders' links, asked once.
bool descriptorLinksWork() {
  static const bool work = ::access("/proc/self/fd", X_OK) == 0;
  return work;
}

ssize_t readExtendedAttributeByPath(const DosAttributes::FileAt& file, const char* attribute,
                                    void* buffer, std::size_t size) {
  if (file.folderFd == AT_FDCWD) return ::getxattr(file.name, attribute, buffer, size);
  // Through the open folder's descriptor where /proc allows it, so that the name is resolved in
  // the folder that was listed even if another now stands at its path.
  std::string path;
  if (descriptorLinksWork()) {
    path = "/proc/self/fd/" + std::to_string(file.folderFd) + "/";
  } else {
    path = file.folderPrefix;
    if (!path.empty() && path.back() != '/') path.push_back('/');
  }
  path += file.name;
  return ::getxattr(path.c_str(), attribute, buffer, size);
}

ssize_t getxattrat(int fd, const char* name, int flags, const char* attribute, void* buffer,
                   std::size_t size) {
  XattrArgs args{reinterpret_cast<uintptr_t>(buffer), static_cast<uint32_t>(size), 0};
  return static_cast<ssize_t>(
      ::syscall(kGetxattratNumber, fd, name, flags, attribute, &args, sizeof args));
}

// One extended attribute of the file by its name relative to the folder, following links
// (like the statx that found the file); -1 and errno on failure.
ssize_t readExtendedAttributeByName(const DosAttributes::FileAt& file, const char* attribute,
                                    void* buffer, std::size_t size) {
  if (getxattratMissing.load(std::memory_order_relaxed))
    return readExtendedAttributeByPath(file, attribute, buffer, size);
  const ssize_t got = getxattrat(file.folderFd, file.name, 0, attribute, buffer, size);
  if (got >= 0 || (errno != ENOSYS && errno != EPERM)) return got;
  // Older kernels answer ENOSYS; some system-call filters answer EPERM for a call they do not
  // know, which a read of these attributes never does otherwise.
  const bool unknownCall = errno == ENOSYS;
  const ssize_t byPath = readExtendedAttributeByPath(file, attribute, buffer, size);
  if (unknownCall || byPath >= 0 || errno != EPERM)
    getxattratMissing.store(true, std::memory_order_relaxed);
  return byPath;
}

// The same through the file's own O_PATH descriptor, which resolves no name: getxattrat on
// the descriptor itself where the kernel allows it, else its link in /proc (which leads
// straight to the file, with no look-up on the file's file system), else by name.
ssize_t readExtendedAttribute(const DosAttributes::FileAt& file, const char* attribute,
                              void* buffer, std::size_t size) {
  if (file.fileFd < 0) return readExtendedAttributeByName(file, attribute, buffer, size);
  if (!descriptorReadRefused.load(std::memory_order_relaxed) &&
      !getxattratMissing.load(std::memory_order_relaxed)) {
    const ssize_t got = getxattrat(file.fileFd, "", AT_EMPTY_PATH, attribute, buffer, size);
    if (got >= 0 || (errno != EBADF && errno != ENOSYS && errno != EPERM)) return got;
    descriptorReadRefused.store(true, std::memory_order_relaxed);
  }
  if (!descriptorLinksWork()) return readExtendedAttributeByName(file, attribute, buffer, size);
  const std::string link = "/proc/self/fd/" + std::to_string(file.fileFd);
  return ::getxattr(link.c_str(), attribute, buffer, size);
}

// A mount's identifier that is never reused (Linux 6.8); older headers do not name it.
#ifndef STATX_MNT_ID_UNIQUE
#define STATX_MNT_ID_UNIQUE 0x00004000U
#endif

}  // namespace

bool DosAttributes::readsStoredBits() { return true; }

DosAttributes::Store DosAttributes::storeOfFolder(int folderFd) {
  struct statfs info {};
  // A folder whose file system cannot be told keeps its bits nowhere special.
  if (::fstatfs(folderFd, &info) != 0) return Store::FileServerRecord;
  if (static_cast<long>(info.f_type) != kFuseFileSystem)
    return storeOfFileSystem(static_cast<long>(info.f_type));
  struct statx mount {};
  if (::statx(folderFd, "", AT_EMPTY_PATH, STATX_MNT_ID, &mount) != 0 ||
      (mount.stx_mask & STATX_MNT_ID) == 0) {
    return storeOfFileSystem(kFuseFileSystem);
  }
  return storeOfFileSystem(kFuseFileSystem, mountType(mount.stx_mnt_id));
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

DosAttributes::Store DosAttributes::storeOfPath(const std::string& pathBytes) {
  // A mount's file system never changes and its unique identifier is never reused, so the
  // last answer is kept per thread.
  thread_local uint64_t lastMount = 0;
  thread_local Store lastStore = Store::FileServerRecord;
  struct statx mount {};
  const bool known = ::statx(AT_FDCWD, pathBytes.c_str(), AT_STATX_SYNC_AS_STAT,
                             STATX_MNT_ID_UNIQUE, &mount) == 0 &&
                     (mount.stx_mask & STATX_MNT_ID_UNIQUE) != 0;
  if (known && lastMount != 0 && mount.stx_mnt_id == lastMount) return lastStore;
  struct statfs fileSystem {};
  if (::statfs(pathBytes.c_str(), &fileSystem) != 0) return Store::FileServerRecord;
  std::string fuseMountType;
  struct statx older {};
  // The mount table numbers mounts by the older identifier, not the unique one.
  if (static_cast<long>(fileSystem.f_type) == kFuseFileSystem &&
      ::statx(AT_FDCWD, pathBytes.c_str(), AT_STATX_SYNC_AS_STAT, STATX_MNT_ID, &older) == 0 &&
      (older.stx_mask & STATX_MNT_ID) != 0) {
    fuseMountType = mountType(older.stx_mnt_id);
  }
  const Store store = storeOfFileSystem(static_cast<long>(fileSystem.f_type), fuseMountType);
  if (known) {
    lastMount = mount.stx_mnt_id;
    lastStore = store;
  }
  return store;
}

std::optional<uint32_t> DosAttributes::read(const FileAt& file, mode_t type,
                                            bool* unsupported) const {
  switch (store_) {
    case Store::FatBits:
      // FAT has no extended attributes, so the ioctl is the only source.
      return readFatBits(file.folderFd, file.name, type);
    case Store::NtfsBits:
      if (const auto bits = readNtfsBits(file)) return bits;
      return readFileServerRecord(file, type, nullptr);
    case Store::FileServerRecord:
      return readFileServerRecord(file, type, unsupported);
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

std::optional<uint32_t> DosAttributes::readNtfsBits(const FileAt& file) const {
  uint32_t bits = 0;
  const ssize_t got = readExtendedAttribute(file, "system.ntfs_attrib", &bits, sizeof bits);
  if (got != static_cast<ssize_t>(sizeof bits)) return std::nullopt;
  return bits & kKeptBits;
}

std::optional<uint32_t> DosAttributes::readFileServerRecord(const FileAt& file, mode_t type,
                                                            bool* unsupported) const {
  // User attributes exist only on regular files and folders; asking for others costs a call
  // that always answers "no data".
  if (!S_ISREG(type) && !S_ISDIR(type)) return std::nullopt;
  // Every known form is well below this; a larger record (ERANGE) is none of them.
  std::array<char, 256> buffer{};
  const ssize_t got = readExtendedAttribute(file, "user.DOSATTRIB", buffer.data(), buffer.size());
  // ENODATA is the usual answer; any failure here means that no record can be read, and the
  // caller falls back to the bits it derives itself.
  if (got < 0 && errno == ENOTSUP && unsupported != nullptr) *unsupported = true;
  if (got <= 0) return std::nullopt;
  return parseFileServerRecord(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
}

}  // namespace tessaview
