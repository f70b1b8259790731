/*
 * Owns one folder descriptor from open to close; moving hands it over and leaves -1 behind, so it
 * is closed once.
 */
#include "tessaview/files/internal/folder_handle.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"

namespace tessaview {

FolderHandle::FolderHandle(const std::string& pathBytes) {
  // open fails with ENOENT on an empty path.
  const char* path = pathBytes.empty() ? "." : pathBytes.c_str();
  // O_DIRECTORY refuses anything else during the lookup, so a FIFO is never opened.
  fd_ = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd_ < 0) throwFromErrno(errno, toDisplayUtf8(decodeFileName(pathBytes)));
}

FolderHandle::~FolderHandle() {
  if (fd_ >= 0) ::close(fd_);
}

FolderHandle::FolderHandle(FolderHandle&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FolderHandle& FolderHandle::operator=(FolderHandle&& other) noexcept {
  // Without this check, moving an object holding 5 onto itself would close 5 and then store 5
  // again, a closed descriptor.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

}  // namespace tessaview
