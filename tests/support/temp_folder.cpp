/*
 * Builds real files, folders and links under a freshly made directory and takes them all away when
 * the object is destroyed. The constructor fixes the root path, and the other calls resolve their
 * names against it. Failures while building a fixture throw with the system's error, while
 * cleaning up ignores errors so that a destructor does not throw. The time zone guard changes the
 * environment of the whole process, so nested guards must end in reverse order.
 */
#include "tests/support/temp_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace tessaview::test {
namespace {

[[noreturn]] void fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

namespace {
std::string temporaryBase() {
  const char* base = std::getenv("TMPDIR");
  // A TMPDIR that is set but empty counts as unset.
  return base && *base ? base : "/tmp";
}
}  // namespace

TempFolder::TempFolder() : TempFolder(temporaryBase()) {}

TempFolder::TempFolder(const std::string& base) {
  std::string pattern = base + "/tessaview-test-XXXXXX";
  // mkdtemp replaces the six X in place, so it needs a writable buffer, which afterwards holds the
  // real name.
  if (mkdtemp(pattern.data()) == nullptr) fail("mkdtemp");
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Make every folder searchable again so that tests that removed permissions clean up too.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    // Runs before the iterator steps into the folder, so a closed folder can be entered. Links are
    // left out because chmod would change their target.
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) ::chmod(it->path().c_str(), 0700);
  }
  ::chmod(path_.c_str(), 0700);
  std::filesystem::remove_all(path_, ignored);
}

void TempFolder::addFile(const std::string& name, std::int64_t size, std::time_t mtime, mode_t mode,
                         long nanoseconds) const {
  const std::string full = pathOf(name);
  const int fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) fail("create " + full);
  if (size > 0 && ::ftruncate(fd, size) != 0) {
    ::close(fd);
    fail("ftruncate " + full);
  }
  ::close(fd);
  // The mode is set separately because the umask does not apply to chmod, and after sizing.
  if (::chmod(full.c_str(), mode) != 0) fail("chmod " + full);
  // Comes last, since setting the size changes the modification time.
  setTime(name, mtime, nanoseconds);
}

void TempFolder::addFolder(const std::string& name) const {
  if (::mkdir(pathOf(name).c_str(), 0755) != 0) fail("mkdir " + name);
}

void TempFolder::addLink(const std::string& name, const std::string& target) const {
  if (::symlink(target.c_str(), pathOf(name).c_str()) != 0) fail("symlink " + name);
}

void TempFolder::setTime(const std::string& name, std::time_t mtime, long nanoseconds) const {
  const timespec times[2] = {{mtime, nanoseconds}, {mtime, nanoseconds}};
  // For a link this sets the time of the link itself and not of its target.
  if (::utimensat(AT_FDCWD, pathOf(name).c_str(), times, AT_SYMLINK_NOFOLLOW) != 0)
    fail("utimensat " + name);
}

void TempFolder::remove(const std::string& name) const {
  std::error_code ignored;
  std::filesystem::remove_all(pathOf(name), ignored);
}

ScopedTimeZone::ScopedTimeZone(const char* zone) {
  const char* current = std::getenv("TZ");
  hadPrevious_ = current != nullptr;
  // Copied before setenv, which may overwrite the text getenv points to.
  if (hadPrevious_) previous_ = current;
  ::setenv("TZ", zone, 1);
  ::tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
  if (hadPrevious_) {
    ::setenv("TZ", previous_.c_str(), 1);
  } else {
    ::unsetenv("TZ");
  }
  ::tzset();
}

}  // namespace tessaview::test
