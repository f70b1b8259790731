#include "tessaview/automation/internal/file_replacement.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <random>

#include "tessaview/automation/internal/file_kind.hpp"
#include "tessaview/automation/internal/unnamed_file.hpp"
#include "tessaview/base/runtime_error.hpp"

namespace tessaview {
namespace {

constexpr int kNameAttempts = 100;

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
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937 random{std::random_device{}()};
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kLetters - 2);
  std::string name = ".tessaview-save-";
  for (int i = 0; i < 8; ++i) name.push_back(kLetters[pick(random)]);
  return name;
}

}  // namespace

FileReplacement::FileReplacement(const std::string& path, std::string displayName)
    : displayName_(std::move(displayName)) {
  findTarget(path);
  checkTarget();
}

FileReplacement::~FileReplacement() {
  if (fd_ >= 0) ::close(fd_);
  if (!temporaryName_.empty()) ::unlinkat(folderFd_, temporaryName_.c_str(), 0);
  if (folderFd_ >= 0) ::close(folderFd_);
}

void FileReplacement::failWith(int errnoValue) const { throwFromErrno(errnoValue, displayName_); }

// The file to replace is the one a symbolic link leads to, so that the link stays a link and the
// new file is made on the same file system as the file it replaces.
void FileReplacement::findTarget(const std::string& path) {
  std::string target = path;
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode)) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    if (!resolved) {
      const int failure = errno;
      if (failure == ENOENT) {
        throw RuntimeError(error::PathNotFound,
                           displayName_ + ": a symbolic link to a file that does not exist",
                           errnoText(ENOENT));
      }
      failWith(failure);
    }
    target = resolved.get();
  }
  name_ = lastComponentOf(target);
  if (name_.empty() || name_ == "." || name_ == "..") failWith(EISDIR);
  // Held open, so that every later step works in this folder even if its path changes.
  folderFd_ = ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd_ < 0) failWith(errno);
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
  createNewFile();
  if (previous_) keepOwnerAndMode();
  writeAll(bytes);
  putInPlace();
}

void FileReplacement::createNewFile() {
  // A file that replaces another starts private and takes its mode once its owner is set.
  const mode_t mode = previous_ ? 0600 : 0666;
  const int unnamed = openUnnamedFile(folderFd_, mode);
  if (unnamed >= 0) {
    fd_ = unnamed;
    return;
  }
  if (unnamed != -EOPNOTSUPP) failWith(-unnamed);
  createNamedFile(mode);
}

void FileReplacement::createNamedFile(mode_t mode) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::string candidate = temporaryNameCandidate();
    fd_ = ::openat(folderFd_, candidate.c_str(),
                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd_ >= 0) {
      temporaryName_ = std::move(candidate);
      named_ = true;
      return;
    }
    if (errno != EEXIST) failWith(errno);
  }
  failWith(EEXIST);
}

// The owner and group go first: changing them clears set-user-id bits. Where the group cannot be
// kept, the group's bits become the others', so that the new group gets no more than anyone.
void FileReplacement::keepOwnerAndMode() {
  mode_t mode = previous_->st_mode & 0777;
  if (::fchown(fd_, previous_->st_uid, previous_->st_gid) != 0 &&
      ::fchown(fd_, static_cast<uid_t>(-1), previous_->st_gid) != 0) {
    mode = (mode & 0707) | ((mode & 07) << 3);
  }
  if (::fchmod(fd_, mode) != 0) failWith(errno);
}

void FileReplacement::writeAll(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t count = ::write(fd_, bytes.data(), bytes.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) failWith(errno);
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  // A full disk may show only here, when the blocks are allocated.
  if (::fsync(fd_) != 0) failWith(errno);
}

void FileReplacement::putInPlace() {
  // The new file gets a name only now, just before the rename, so a kill at any earlier moment
  // leaves nothing behind.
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
  // Some file systems report a deferred write error only at close.
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0 && errno != EINTR) failWith(errno);
  if (::renameat(folderFd_, temporaryName_.c_str(), folderFd_, name_.c_str()) != 0) {
    failWith(errno);
  }
  temporaryName_.clear();
  // The rename is durable only once the folder itself is on disk.
  if (::fsync(folderFd_) != 0) failWith(errno);
}

}  // namespace tessaview
