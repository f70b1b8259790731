#include "tessaview/files/internal/folder_reader.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"

namespace tessaview {
namespace {

std::string displayName(const std::string& bytes) { return toDisplayUtf8(decodeFileName(bytes)); }

[[noreturn]] void throwLookUpFailure(int errnoValue, const std::string& pathBytes) {
  // A missing file has its own number, so that a caller can tell a file that vanished after
  // the listing from every other failure.
  if (errnoValue == ENOENT) {
    throw RuntimeError(error::FileNotFound, displayName(pathBytes), errnoText(ENOENT));
  }
  throwFromErrno(errnoValue, displayName(pathBytes));
}

// The last component of a path, for the hidden-name rule.
std::string_view lastComponent(std::string_view path) {
  while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

FileDetails detailsOf(const FileStatus& status, std::string_view name,
                      const std::optional<uint32_t>& stored) {
  FileDetails details;
  details.length = status.size;
  details.modified = status.modified;
  if (S_ISDIR(status.mode)) details.attributes |= attribute::Directory;
  if (stored) {
    details.attributes |= *stored;
    return details;
  }
  // Derived bits. The owner's write bit, not access(), which says "writable" to root for everything.
  if ((status.mode & S_IWUSR) == 0 || status.immutable) details.attributes |= attribute::ReadOnly;
  if (!name.empty() && name.front() == '.') details.attributes |= attribute::Hidden;
  return details;
}

// Closes the descriptor a look-up resolved the name into, whichever way the look-up ends.
class OpenedName {
 public:
  OpenedName() = default;
  OpenedName(const OpenedName&) = delete;
  OpenedName& operator=(const OpenedName&) = delete;
  ~OpenedName() {
    if (fd >= 0) ::close(fd);
  }
  int fd = -1;
};

}  // namespace

const DosAttributes& FolderReader::stored() const {
  if (!stored_) {
    namesCostRequests_ = namesCostRequests(folder_.fd());
    stored_.emplace(DosAttributes::storeOfFolder(folder_.fd()));
  }
  return *stored_;
}

bool FolderReader::resolvesNameOnce() const {
  const DosAttributes& store = stored();
  return namesCostRequests_ && !(store.store() == DosAttributes::Store::FileServerRecord &&
                                 noRecordsHere_.load(std::memory_order_relaxed));
}

int FolderReader::statusOfName(const char* nameBytes, FileStatus& status, int& fileFd) const {
  if (resolvesNameOnce()) {
    // Following links, as the statx does.
    fileFd = resolveName(folder_.fd(), nameBytes);
    if (fileFd >= 0) return statusOf(fileFd, status);
    // A name that cannot be opened this way (gone, a dangling or looping link, no search
    // permission, no descriptors left) is asked the usual way, so that every failure is the
    // statx's own; it costs a second request for failing names only.
  }
  return statusAt(folder_.fd(), nameBytes, status);
}

FileDetails FolderReader::lookUp(std::u16string_view name) const {
  encodeFileNameInto(name, nameBytes_);
  if (nameBytes_.find('\0') != std::string::npos)
    throw RuntimeError(error::BadFileNameOrNumber, "NUL in a name");
  return lookUpBytes(nameBytes_);
}

FileDetails FolderReader::lookUpBytes(const std::string& nameBytes) const {
  FileStatus status;
  OpenedName file;
  if (const int failure = statusOfName(nameBytes.c_str(), status, file.fd); failure != 0) {
    std::string path = folderBytes_;
    if (!path.empty() && path.back() != '/') path.push_back('/');
    throwLookUpFailure(failure, path + nameBytes);
  }
  const auto bits = storedBits(nameBytes.c_str(), file.fd, status.mode & S_IFMT, false);
  return detailsOf(status, lastComponent(nameBytes), bits);
}

FolderReader::EntryLookUp FolderReader::lookUpEntry(const char* nameBytes,
                                                    unsigned char entryType) const {
  EntryLookUp result;
  FileStatus status;
  OpenedName file;
  if (const int failure = statusOfName(nameBytes, status, file.fd); failure != 0) {
    // Only a name that no longer leads anywhere is no file: gone since the enumeration, or a
    // link to a name that does not (or cannot) exist. A looping link is no file either. Every
    // other failure is the listing's error.
    const bool leadsNowhere = failure == ENOENT || failure == ENOTDIR || failure == ENAMETOOLONG;
    result.kind = leadsNowhere       ? EntryKind::Gone
                  : failure == ELOOP ? EntryKind::NotAFile
                                     : EntryKind::Failed;
    result.failure = failure;
    return result;
  }
  const mode_t type = status.mode & S_IFMT;
  if (S_ISDIR(type)) {
    result.kind = EntryKind::NotAFile;
    return result;
  }
  result.kind = EntryKind::File;
  const bool ownEntry = entryType != DT_LNK && entryType != DT_UNKNOWN;
  result.details = detailsOf(status, nameBytes, storedBits(nameBytes, file.fd, type, ownEntry));
  return result;
}

bool FolderReader::removed() const {
  struct stat folder {};
  return ::fstat(folder_.fd(), &folder) == 0 && folder.st_nlink == 0;
}

std::optional<uint32_t> FolderReader::storedBits(const char* nameBytes, int fileFd, mode_t type,
                                                 bool ownEntry) const {
  const DosAttributes& store = stored();
  if (store.store() == DosAttributes::Store::FileServerRecord) {
    // Every file that can hold a record is asked, so that a file gives the same row whatever
    // else the folder holds; only a file system that keeps no records at all is spared.
    if (!S_ISREG(type) || noRecordsHere_.load(std::memory_order_relaxed)) return std::nullopt;
  }
  bool unsupported = false;
  std::optional<uint32_t> bits =
      store.read({folder_.fd(), folderBytes_, nameBytes, fileFd}, type, &unsupported);
  // A link's target may lie on another file system, so only the folder's own files say what
  // the folder's file system keeps.
  if (unsupported && ownEntry) noRecordsHere_.store(true, std::memory_order_relaxed);
  return bits;
}

FileDetails FolderReader::lookUpPath(const std::string& pathBytes) {
  FileStatus status;
  if (const int failure = statusAt(AT_FDCWD, pathBytes.c_str(), status); failure != 0)
    throwLookUpFailure(failure, pathBytes);
  const DosAttributes stored(DosAttributes::storeOfPath(pathBytes));
  const auto bits = stored.read({AT_FDCWD, {}, pathBytes.c_str()}, status.mode & S_IFMT);
  return detailsOf(status, lastComponent(pathBytes), bits);
}

}  // namespace tessaview
