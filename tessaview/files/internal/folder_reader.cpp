#include "tessaview/files/internal/folder_reader.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>

#include <cerrno>
#include <cstdint>
#include <utility>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"

namespace tessaview {
namespace {

// A mount's identifier that is never reused (Linux 6.8); older headers do not name it.
#ifndef STATX_MNT_ID_UNIQUE
#define STATX_MNT_ID_UNIQUE 0x00004000U
#endif

constexpr unsigned kDetailsMask = STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_MTIME;

std::string displayName(const std::string& bytes) { return toDisplayUtf8(decodeFileName(bytes)); }

[[noreturn]] void throwLookUpFailure(int errnoValue, const std::string& pathBytes) {
  // A missing file has its own number, so that a caller can tell a file that vanished after
  // the listing from every other failure.
  if (errnoValue == ENOENT) throw RuntimeError(error::FileNotFound, displayName(pathBytes));
  throwFromErrno(errnoValue, displayName(pathBytes));
}

// The last component of a path, for the hidden-name rule.
std::string_view lastComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool isImmutable(const struct statx& info) {
  return (info.stx_attributes_mask & STATX_ATTR_IMMUTABLE) != 0 &&
         (info.stx_attributes & STATX_ATTR_IMMUTABLE) != 0;
}

FileDetails detailsOf(const struct statx& info, std::string_view name,
                      const std::optional<uint32_t>& stored) {
  FileDetails details;
  details.length = static_cast<int64_t>(info.stx_size);
  details.modified.tv_sec = static_cast<std::time_t>(info.stx_mtime.tv_sec);
  details.modified.tv_nsec = static_cast<long>(info.stx_mtime.tv_nsec);
  if (S_ISDIR(info.stx_mode)) details.attributes |= attribute::Directory;
  if (stored) {
    details.attributes |= *stored;
    return details;
  }
  // Derived bits. The owner's write bit, not access(), which says "writable" to root for everything.
  if ((info.stx_mode & S_IWUSR) == 0 || isImmutable(info))
    details.attributes |= attribute::ReadOnly;
  if (!name.empty() && name.front() == '.') details.attributes |= attribute::Hidden;
  return details;
}

// The attribute store of the mount a file lies on. A mount's file system never changes and
// its unique identifier is never reused, so the last answer is kept per thread.
DosAttributes::Store storeOfMount(const struct statx& info, const std::string& pathBytes) {
  thread_local uint64_t lastMount = 0;
  thread_local DosAttributes::Store lastStore = DosAttributes::Store::FileServerRecord;
  const bool unique = (info.stx_mask & STATX_MNT_ID_UNIQUE) != 0;
  if (unique && lastMount != 0 && info.stx_mnt_id == lastMount) return lastStore;
  struct statfs fileSystem {};
  if (::statfs(pathBytes.c_str(), &fileSystem) != 0) return DosAttributes::Store::FileServerRecord;
  std::string fuseMountType;
  struct statx mount {};
  // The mount table numbers mounts by the older identifier, not the unique one.
  if (static_cast<long>(fileSystem.f_type) == DosAttributes::kFuseFileSystem &&
      ::statx(AT_FDCWD, pathBytes.c_str(), AT_STATX_SYNC_AS_STAT, STATX_MNT_ID, &mount) == 0 &&
      (mount.stx_mask & STATX_MNT_ID) != 0) {
    fuseMountType = DosAttributes::mountType(mount.stx_mnt_id);
  }
  const DosAttributes::Store store =
      DosAttributes::storeOfFileSystem(static_cast<long>(fileSystem.f_type), fuseMountType);
  if (unique) {
    lastMount = info.stx_mnt_id;
    lastStore = store;
  }
  return store;
}

}  // namespace

std::string FolderReader::pathBytesOf(std::u16string_view text) {
  std::string bytes = encodeFileName(text);
  if (bytes.find('\0') != std::string::npos)
    throw RuntimeError(error::BadFileNameOrNumber, "NUL in a path");
  return bytes;
}

FolderReader::FolderReader(std::string folderBytes)
    : folderBytes_(std::move(folderBytes)), folder_(folderBytes_) {}

FolderReader::FolderReader(const std::u16string& folderPrefix)
    : FolderReader(pathBytesOf(folderPrefix)) {}

const DosAttributes& FolderReader::stored() const {
  if (!stored_) stored_.emplace(DosAttributes::storeOfFolder(folder_.fd()));
  return *stored_;
}

FileDetails FolderReader::lookUp(std::u16string_view name) const {
  encodeFileNameInto(name, nameBytes_);
  if (nameBytes_.find('\0') != std::string::npos)
    throw RuntimeError(error::BadFileNameOrNumber, "NUL in a name");
  return lookUpBytes(nameBytes_);
}

FileDetails FolderReader::lookUpBytes(const std::string& nameBytes) const {
  struct statx info {};
  if (::statx(folder_.fd(), nameBytes.c_str(), AT_STATX_SYNC_AS_STAT, kDetailsMask, &info) != 0) {
    std::string path = folderBytes_;
    if (!path.empty() && path.back() != '/') path.push_back('/');
    throwLookUpFailure(errno, path + nameBytes);
  }
  const auto bits = storedBits(nameBytes.c_str(), info.stx_mode & S_IFMT, false);
  return detailsOf(info, lastComponent(nameBytes), bits);
}

FolderReader::EntryLookUp FolderReader::lookUpEntry(const char* nameBytes,
                                                    unsigned char entryType) const {
  EntryLookUp result;
  struct statx info {};
  if (::statx(folder_.fd(), nameBytes, AT_STATX_SYNC_AS_STAT, kDetailsMask, &info) != 0) {
    // Only a name that no longer leads anywhere is no file: gone since the enumeration, or a
    // link to a name that does not (or cannot) exist. A looping link is no file either. Every
    // other failure is the listing's error.
    const int failure = errno;
    const bool leadsNowhere = failure == ENOENT || failure == ENOTDIR || failure == ENAMETOOLONG;
    result.kind = leadsNowhere        ? EntryKind::Gone
                  : failure == ELOOP ? EntryKind::NotAFile
                                     : EntryKind::Failed;
    result.failure = failure;
    return result;
  }
  const mode_t type = info.stx_mode & S_IFMT;
  if (S_ISDIR(type)) {
    result.kind = EntryKind::NotAFile;
    return result;
  }
  result.kind = EntryKind::File;
  const bool ownEntry = entryType != DT_LNK && entryType != DT_UNKNOWN;
  result.details = detailsOf(info, nameBytes, storedBits(nameBytes, type, ownEntry));
  return result;
}

bool FolderReader::removed() const {
  struct stat folder {};
  return ::fstat(folder_.fd(), &folder) == 0 && folder.st_nlink == 0;
}

std::optional<uint32_t> FolderReader::storedBits(const char* nameBytes, mode_t type,
                                                 bool ownEntry) const {
  const DosAttributes& store = stored();
  if (store.store() == DosAttributes::Store::FileServerRecord) {
    // Every file that can hold a record is asked, so that a file gives the same row whatever
    // else the folder holds; only a file system that keeps no records at all is spared.
    if (!S_ISREG(type) || noRecordsHere_.load(std::memory_order_relaxed)) return std::nullopt;
  }
  bool unsupported = false;
  std::optional<uint32_t> bits =
      store.read(folder_.fd(), folderBytes_, nameBytes, type, &unsupported);
  // A link's target may lie on another file system, so only the folder's own files say what
  // the folder's file system keeps.
  if (unsupported && ownEntry) noRecordsHere_.store(true, std::memory_order_relaxed);
  return bits;
}

FileDetails FolderReader::lookUpPath(const std::string& pathBytes) {
  struct statx info {};
  if (::statx(AT_FDCWD, pathBytes.c_str(), AT_STATX_SYNC_AS_STAT,
              kDetailsMask | STATX_MNT_ID_UNIQUE, &info) != 0) {
    throwLookUpFailure(errno, pathBytes);
  }
  const DosAttributes stored(storeOfMount(info, pathBytes));
  const auto bits = stored.read(AT_FDCWD, {}, pathBytes.c_str(), info.stx_mode & S_IFMT);
  return detailsOf(info, lastComponent(pathBytes), bits);
}

}  // namespace tessaview
