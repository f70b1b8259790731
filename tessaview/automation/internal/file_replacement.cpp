// Sections: finding and checking the file; leftovers of killed saves; the new file and its place;
// writing in place.
#include "tessaview/automation/internal/file_replacement.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <string_view>

#include "tessaview/automation/internal/file_kind.hpp"
#include "tessaview/automation/internal/unnamed_file.hpp"
#include "tessaview/base/runtime_error.hpp"

namespace tessaview {
namespace {

constexpr int kNameAttempts = 100;
constexpr int kLinkHops = 40;  // as the system's own limit, after which ELOOP
constexpr char kTemporaryPrefix[] = ".tessaview-save-";
constexpr std::size_t kTemporaryLetters = 8;
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";

std::string folderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string lastComponentOf(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A name no other save is likely to be using: ".tessaview-save-" and eight random letters.
std::string temporaryNameCandidate() {
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string name = kTemporaryPrefix;
  for (std::size_t i = 0; i < kTemporaryLetters; ++i) name.push_back(kLetters[pick(random)]);
  return name;
}

bool isTemporaryName(std::string_view name) {
  constexpr std::string_view prefix = kTemporaryPrefix;
  if (name.size() != prefix.size() + kTemporaryLetters || name.substr(0, prefix.size()) != prefix)
    return false;
  for (const char letter : name.substr(prefix.size())) {
    if (std::string_view(kLetters).find(letter) == std::string_view::npos) return false;
  }
  return true;
}

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What came of taking a lock.
enum class Lock { Taken, HeldByAnother, Unsupported };

// Takes a lock on the whole of the open file fd without waiting: one that writes (the save's own,
// on its new file) or one that reads (a look for a save that died), which the other excludes.
// An open file description lock, which belongs to this one opening of the file, not to the
// process, and goes when the process ends; where the system has none, flock, which behaves so.
// A file system may keep no locks (ENOLCK, some network file systems): a save goes on without.
Lock lockWithoutWaiting(int fd, bool writing) {
#ifdef F_OFD_SETLK
  struct flock lock {};
  lock.l_type = writing ? F_WRLCK : F_RDLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;  // the whole file, however long it grows
  if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return Lock::Taken;
#else
  if (::flock(fd, (writing ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return Lock::Taken;
#endif
  return errno == EAGAIN || errno == EACCES || errno == EWOULDBLOCK ? Lock::HeldByAnother
                                                                    : Lock::Unsupported;
}

// Closes a descriptor whose errors no longer matter.
void closeQuietly(int fd) {
  if (fd >= 0) ::close(fd);
}

// Writes all of bytes at offset in fd: 0, or the errno.
int writeAllAt(int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t count = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    bytes.remove_prefix(static_cast<std::size_t>(count));
    offset += count;
  }
  return 0;
}

// Copies the first size bytes of from to the start of to: 0, or the errno.
int copyBytes(int from, int to, off_t size) {
  char buffer[65536];
  for (off_t at = 0; at < size;) {
    const ssize_t count = ::pread(from, buffer, sizeof buffer, at);
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno;
    if (count == 0) break;  // shorter than it was
    if (const int failure =
            writeAllAt(to, std::string_view(buffer, static_cast<std::size_t>(count)), at);
        failure != 0)
      return failure;
    at += count;
  }
  return 0;
}

}  // namespace

FileReplacement::FileReplacement(const std::string& path, std::string displayName)
    : displayName_(std::move(displayName)) {
  findTarget(path);
  checkTarget();
}

FileReplacement::~FileReplacement() {
  // The new file's name goes only while it still leads to the new file.
  if (!temporaryName_.empty() && holdsTheNewFile(temporaryName_)) {
    ::unlinkat(folderFd_, temporaryName_.c_str(), 0);
  }
  closeQuietly(fd_);
  closeQuietly(folderFd_);
}

void FileReplacement::failWith(int errnoValue) const { throwFromErrno(errnoValue, displayName_); }

void FileReplacement::failChanged() const {
  throw RuntimeError(error::PathFileAccessError,
                     displayName_ + ": what stands at its path changed while it was saved");
}

// ---------------------------------------------------------------------------------------------
// [finding and checking the file]

// The file to replace is the one a symbolic link leads to, so that the link stays a link and the
// new file is made on the same file system as the file it replaces. The links are followed one
// by one, each checked as the system checks the links it follows in shared folders.
void FileReplacement::findTarget(const std::string& path) {
  std::string target = path;
  for (int hops = 0;; ++hops) {
    struct stat status {};
    if (::lstat(target.c_str(), &status) != 0) {
      const int failure = errno;
      if (hops == 0) break;  // what the path itself lacks, checkTarget tells
      if (failure == ENOENT) {
        throw RuntimeError(error::PathNotFound,
                           displayName_ + ": a symbolic link to a file that does not exist",
                           errnoText(ENOENT));
      }
      failWith(failure);
    }
    if (!S_ISLNK(status.st_mode)) break;
    if (hops == kLinkHops) failWith(ELOOP);
    checkLinkMayBeFollowed(target, status);
    std::string text(static_cast<std::size_t>(PATH_MAX), '\0');
    const ssize_t length = ::readlink(target.c_str(), text.data(), text.size());
    if (length < 0) failWith(errno);
    if (static_cast<std::size_t>(length) >= text.size()) failWith(ENAMETOOLONG);
    text.resize(static_cast<std::size_t>(length));
    if (text.empty()) failWith(ENOENT);
    target = text.front() == '/' ? text : folderOf(target) + "/" + text;
  }
  checkFolderLinks(folderOf(target));
  name_ = lastComponentOf(target);
  if (name_.empty() || name_ == "." || name_ == "..") failWith(EISDIR);
  // Held open, so that every later step works in this folder even if its path changes.
  folderFd_ = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd_ < 0) failWith(errno);
}

// In a folder that is sticky and that every user may write, another user's link could lead the
// save to any file this process may write: such a link is followed only if it is this user's or
// the folder owner's (the rule the system applies where its protection of such links is on).
void FileReplacement::checkLinkMayBeFollowed(const std::string& link,
                                             const struct stat& linkStatus) const {
  struct stat folder {};
  if (::stat(folderOf(link).c_str(), &folder) != 0) failWith(errno);
  constexpr mode_t kShared = S_ISVTX | S_IWOTH;
  if ((folder.st_mode & kShared) != kShared) return;
  if (linkStatus.st_uid == ::geteuid() || linkStatus.st_uid == folder.st_uid) return;
  throw RuntimeError(error::PermissionDenied,
                     displayName_ + ": a symbolic link of another user in a shared folder",
                     errnoText(EACCES));
}

// The folders on the way are links too, where they are: each is checked as the last one is.
void FileReplacement::checkFolderLinks(const std::string& folder) const {
  for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string prefix = folder.substr(0, end);
    const std::string last = lastComponentOf(prefix);
    struct stat status {};
    if (!last.empty() && last != "." && last != ".." && ::lstat(prefix.c_str(), &status) == 0 &&
        S_ISLNK(status.st_mode)) {
      checkLinkMayBeFollowed(prefix, status);
    }
    if (end == std::string::npos) break;
  }
}

void FileReplacement::checkTarget() {
  struct stat status {};
  if (::fstatat(folderFd_, name_.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return;  // a new file
    failWith(errno);
  }
  if (!S_ISREG(status.st_mode)) {
    // A rename would put a file in place of a device or FIFO; writing through would feed it.
    refuseNonRegularFile(displayName_, status.st_mode);
  }
  // The rename needs only the folder's permission: without this check a write-protected file
  // would be replaced all the same. The superuser passes, as it may write the file.
  if (::faccessat(folderFd_, name_.c_str(), W_OK, AT_EACCESS) != 0) failWith(errno);
  previous_ = status;
}

void FileReplacement::replaceWith(std::string_view bytes) {
  removeLeftovers();
  // A rename would leave the other links with the old bytes.
  if (previous_ && previous_->st_nlink > 1) return writeInPlace(bytes);
  // A folder this process may not write takes no new file, but the file itself may be written.
  if (!createNewFile()) return writeInPlace(bytes);
  // A new file of this process's own would take the old one's owner or group away.
  if (previous_ && !keepOwnerAndMode()) {
    discardNewFile();
    return writeInPlace(bytes);
  }
  writeAll(bytes);
  putInPlace();
}

// ---------------------------------------------------------------------------------------------
// [leftovers of killed saves]

// Removes the new files that saves which died left in the folder: those of the save's name whose
// lock can be taken, which no living save holds. Best effort: a file that cannot be opened or
// removed (another user's) stays, and nothing here fails the save.
void FileReplacement::removeLeftovers() const {
  const int listing = ::openat(folderFd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* const folder = ::fdopendir(listing);
  if (folder == nullptr) {
    ::close(listing);
    return;
  }
  while (const dirent* entry = ::readdir(folder)) {
    if (!isTemporaryName(entry->d_name)) continue;
    const int fd = ::openat(folderFd_, entry->d_name,
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened {};
    struct stat named {};
    // Held while the name goes, so that a save that has just made a file of this name, and has
    // not locked it yet, fails to lock it and makes another.
    if (::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
        lockWithoutWaiting(fd, false) == Lock::Taken &&
        ::fstatat(folderFd_, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        sameFile(opened, named)) {
      ::unlinkat(folderFd_, entry->d_name, 0);
    }
    ::close(fd);
  }
  ::closedir(folder);
}

// ---------------------------------------------------------------------------------------------
// [the new file and its place]

// False where the folder may not be written and there is a file to write in place instead.
bool FileReplacement::createNewFile() {
  // A file that replaces another starts private and takes its mode once its owner is set.
  const mode_t mode = previous_ ? 0600 : 0666;
  const int unnamed = openUnnamedFile(folderFd_, mode);
  if (unnamed >= 0) {
    fd_ = unnamed;
    // Locked before it has a name, so that no look for leftovers ever sees it unlocked.
    lockWithoutWaiting(fd_, true);  // nothing else can hold it, but locks may be unsupported
    if (::fstat(fd_, &created_) != 0) failWith(errno);
    return true;
  }
  if (unnamed == -EACCES || unnamed == -EPERM) {
    if (previous_) return false;
    failWith(-unnamed);
  }
  if (unnamed != -EOPNOTSUPP) failWith(-unnamed);
  return createNamedFile(mode);
}

bool FileReplacement::createNamedFile(mode_t mode) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = temporaryNameCandidate();
    const int fd = ::openat(folderFd_, candidate.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
      const int failure = errno;
      if (failure == EEXIST) continue;
      if ((failure == EACCES || failure == EPERM) && previous_) return false;
      failWith(failure);
    }
    // Another save's look for leftovers may hold it, or have removed it, between the open and
    // the lock: then it is that save's to remove, and this one takes another name.
    struct stat named {};
    if (lockWithoutWaiting(fd, true) == Lock::HeldByAnother || ::fstat(fd, &created_) != 0 ||
        ::fstatat(folderFd_, candidate.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !sameFile(created_, named)) {
      ::close(fd);
      continue;
    }
    fd_ = fd;
    temporaryName_ = std::move(candidate);
    named_ = true;
    return true;
  }
  failWith(EEXIST);
}

// The owner and group go first: changing them clears set-user-id bits. False where this process
// may not give them to the new file.
bool FileReplacement::keepOwnerAndMode() {
  if (previous_->st_uid != created_.st_uid || previous_->st_gid != created_.st_gid) {
    if (::fchown(fd_, previous_->st_uid, previous_->st_gid) != 0) {
      if (errno == EPERM || errno == EACCES) return false;
      failWith(errno);
    }
  }
  if (::fchmod(fd_, previous_->st_mode & 0777) != 0) failWith(errno);
  return true;
}

void FileReplacement::discardNewFile() {
  if (!temporaryName_.empty() && holdsTheNewFile(temporaryName_)) {
    ::unlinkat(folderFd_, temporaryName_.c_str(), 0);
  }
  temporaryName_.clear();
  closeQuietly(fd_);
  fd_ = -1;
  named_ = false;
}

void FileReplacement::writeAll(std::string_view bytes) {
  if (const int failure = writeAllAt(fd_, bytes, 0); failure != 0) failWith(failure);
  // A full disk may show only here, when the blocks are allocated.
  if (::fsync(fd_) != 0) failWith(errno);
}

bool FileReplacement::holdsTheNewFile(const std::string& name) const {
  struct stat named {};
  return ::fstatat(folderFd_, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         sameFile(named, created_);
}

void FileReplacement::putInPlace() {
  // The new file gets a name only now, just before it takes the old one's place, so a kill at
  // any earlier moment leaves nothing behind.
  for (int attempt = 0; !named_ && attempt < kNameAttempts; ++attempt) {
    std::string candidate = temporaryNameCandidate();
    const int failure = nameUnnamedFile(fd_, folderFd_, candidate.c_str());
    if (failure == 0) {
      temporaryName_ = std::move(candidate);
      named_ = true;
    } else if (failure != EEXIST) {
      failWith(failure);
    }
  }
  if (!named_) failWith(EEXIST);
  if (previous_) {
    exchangeIntoPlace();
  } else {
    renameIntoPlace();
  }
  // The new name is durable only once the folder itself is on disk.
  if (::fsync(folderFd_) != 0) failWith(errno);
  // The file's bytes are on disk (fsync told any error), and its lock holds until it is in place.
  closeQuietly(fd_);
  fd_ = -1;
}

// The two names are exchanged in one step, and what came out must be the file that was checked:
// anything else (a FIFO or a device put there meanwhile) goes back to its name, and the save
// fails. The old file, now under the new file's name, then goes.
void FileReplacement::exchangeIntoPlace() {
  const int exchanged = exchangeNames(folderFd_, temporaryName_.c_str(), name_.c_str());
  if (exchanged == EOPNOTSUPP) return renameIntoPlace();
  if (exchanged == ENOENT) failChanged();  // the checked file went
  if (exchanged != 0) failWith(exchanged);
  struct stat cameOut {};
  const int looked = ::fstatat(folderFd_, temporaryName_.c_str(), &cameOut, AT_SYMLINK_NOFOLLOW);
  if (looked != 0 && errno == ENOENT) {
    // Gone already: what came out is unlocked under a new file's name, and another save's look
    // for leftovers took it. That look takes only regular files, so no special file came out,
    // and the old file was to go anyway.
    temporaryName_.clear();
    return;
  }
  const bool checked = looked == 0 && sameFile(cameOut, *previous_);
  if (!checked) {
    exchangeNames(folderFd_, temporaryName_.c_str(), name_.c_str());
    // If another process moved names meanwhile, what the new name holds now is not this save's
    // to remove.
    if (!holdsTheNewFile(temporaryName_)) temporaryName_.clear();
    failChanged();
  }
  ::unlinkat(folderFd_, temporaryName_.c_str(), 0);
  temporaryName_.clear();
}

// Where names cannot be exchanged: a new file never replaces what appeared meanwhile, and a
// checked file is looked at once more just before the rename, which narrows the time another
// process has to put something else there to that of one call.
void FileReplacement::renameIntoPlace() {
  if (!previous_) {
    const int renamed = renameWithoutReplacing(folderFd_, temporaryName_.c_str(), name_.c_str());
    if (renamed == EEXIST) failChanged();
    if (renamed == 0) {
      temporaryName_.clear();
      return;
    }
    if (renamed != EOPNOTSUPP) failWith(renamed);
  }
  struct stat now {};
  const int looked = ::fstatat(folderFd_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW);
  if (previous_ ? looked != 0 || !sameFile(now, *previous_) : looked == 0) failChanged();
  if (::renameat(folderFd_, temporaryName_.c_str(), folderFd_, name_.c_str()) != 0) {
    failWith(errno);
  }
  temporaryName_.clear();
}

// ---------------------------------------------------------------------------------------------
// [writing in place]

// The old file is opened again (the very file that was checked, or 75), a copy of its bytes is
// made beside it (or, where the folder takes none, in memory), the new bytes are written over it
// and put on disk, and the copy goes. A failure puts the old bytes back.
void FileReplacement::writeInPlace(std::string_view bytes) {
  constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int fd = ::openat(folderFd_, name_.c_str(), O_RDWR | kFlags);
  // A file this process may write but not read is written with no copy: there is none to take.
  const bool readable = fd >= 0 || errno != EACCES;
  if (!readable) fd = ::openat(folderFd_, name_.c_str(), O_WRONLY | kFlags);
  if (fd < 0) {
    if (errno == ELOOP || errno == ENXIO || errno == ENOENT) failChanged();
    failWith(errno);
  }
  struct Closer {
    int fd;
    ~Closer() { closeQuietly(fd); }
  } file{fd};
  struct stat opened {};
  if (::fstat(fd, &opened) != 0) failWith(errno);
  if (!S_ISREG(opened.st_mode) || !sameFile(opened, *previous_)) failChanged();
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) failWith(errno);

  // The copy: beside the file where the folder takes it, else in memory.
  const std::string copyName = name_ + "~";
  int copy = -1;
  if (readable) {
    struct stat standing {};
    if (::fstatat(folderFd_, copyName.c_str(), &standing, AT_SYMLINK_NOFOLLOW) == 0 &&
        (S_ISREG(standing.st_mode) || S_ISLNK(standing.st_mode))) {
      ::unlinkat(folderFd_, copyName.c_str(), 0);  // an earlier copy, as an editor's backup goes
    }
    copy = ::openat(folderFd_, copyName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0600);
    if (copy >= 0 && (copyBytes(fd, copy, opened.st_size) != 0 || ::fsync(copy) != 0 ||
                      ::fsync(folderFd_) != 0)) {
      ::close(copy);
      ::unlinkat(folderFd_, copyName.c_str(), 0);
      copy = -1;
    }
  }
  const Closer copyFile{copy};
  std::string inMemory;
  if (readable && copy < 0) {
    try {
      inMemory.resize(static_cast<std::size_t>(opened.st_size));
    } catch (const std::bad_alloc&) {
      throw RuntimeError(error::OutOfMemory, displayName_ + ": no room for a copy of the file");
    }
    for (std::size_t at = 0; at < inMemory.size();) {
      const ssize_t count =
          ::pread(fd, inMemory.data() + at, inMemory.size() - at, static_cast<off_t>(at));
      if (count < 0 && errno == EINTR) continue;
      if (count < 0) failWith(errno);
      if (count == 0) {
        inMemory.resize(at);
        break;
      }
      at += static_cast<std::size_t>(count);
    }
  }

  int failure = writeAllAt(fd, bytes, 0);
  if (failure == 0 && ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) failure = errno;
  if (failure == 0 && ::fsync(fd) != 0) failure = errno;
  if (failure != 0 && readable) {
    // The old bytes go back; the copy stays beside the file unless they are back on disk.
    const off_t oldSize = copy >= 0 ? opened.st_size : static_cast<off_t>(inMemory.size());
    const bool restored =
        (copy >= 0 ? copyBytes(copy, fd, oldSize) : writeAllAt(fd, inMemory, 0)) == 0 &&
        ::ftruncate(fd, oldSize) == 0 && ::fsync(fd) == 0;
    if (copy >= 0 && restored) ::unlinkat(folderFd_, copyName.c_str(), 0);
  }
  if (failure != 0) failWith(failure);
  if (copy >= 0) {
    ::unlinkat(folderFd_, copyName.c_str(), 0);
    ::fsync(folderFd_);
  }
}

}  // namespace tessaview
