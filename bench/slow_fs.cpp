// tessaview-slow-fs: a file system that shows a folder as it is, but answers every lookup and
// every getattr only after a set delay, the way a network share does. For timing listings over
// slow storage on one machine.
//
//   tessaview-slow-fs [--delay-ms=MS] SOURCE MOUNTPOINT [-f] [-o OPTIONS]
//   ... list MOUNTPOINT ...
//   fusermount3 -u MOUNTPOINT        (or umount MOUNTPOINT as root)
//
// The delay is 1 ms unless given (fractions allowed, 0 for none). Nothing is cached by the
// kernel (entry, attribute and negative timeouts are 0, no readdirplus), so every lookup a
// program makes reaches this process, and requests are served on many threads at once
// (-o max_threads=64 unless given), so that concurrent lookups overlap as they do on a share.
// Directory entries, extended attributes, link targets and file contents pass through
// undelayed. The mount is read-only.
//
// The requests served so far can be read as the extended attribute
// "user.tessaview-slow-fs.requests" of the mount's root folder: a line of "name count" pairs
// (getattr, readdir, getxattr, listxattr, other). Reading it is not counted.

// 3.12: the command line's max_threads is parsed, and the loop takes it in its config.
#define FUSE_USE_VERSION 312

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <fuse_lowlevel.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr std::string_view kRequestsAttribute = "user.tessaview-slow-fs.requests";
// Requests served at once unless -o max_threads= says otherwise.
constexpr unsigned kThreads = 64;

struct Settings {
  std::string source;  // the folder shown, absolute
  int sourceFd = -1;
  std::chrono::nanoseconds delay = std::chrono::milliseconds(1);
};
Settings settings;

struct Requests {
  std::atomic<unsigned long long> getattr{0}, readdir{0}, getxattr{0}, listxattr{0}, other{0};
};
Requests requests;

void count(std::atomic<unsigned long long>& counter) {
  counter.fetch_add(1, std::memory_order_relaxed);
}

void delay() {
  if (settings.delay.count() > 0) std::this_thread::sleep_for(settings.delay);
}

// The mount's "/a/b" is the source's "a/b"; its root is the source itself.
const char* relative(const char* path) { return path[1] == '\0' ? "." : path + 1; }

// Extended attribute calls have no *at() form: they take the full path of the source.
std::string sourcePath(const char* path) { return settings.source + path; }

int fail() { return -errno; }

int slowGetattr(const char* path, struct stat* info, fuse_file_info*) {
  count(requests.getattr);
  delay();
  return ::fstatat(settings.sourceFd, relative(path), info, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : fail();
}

int slowReadlink(const char* path, char* target, std::size_t size) {
  count(requests.other);
  if (size == 0) return -EINVAL;
  const ssize_t length = ::readlinkat(settings.sourceFd, relative(path), target, size - 1);
  if (length < 0) return fail();
  target[length] = '\0';
  return 0;
}

int slowOpen(const char* path, fuse_file_info* file) {
  count(requests.other);
  if ((file->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  const int fd = ::openat(settings.sourceFd, relative(path), O_RDONLY | O_NOFOLLOW);
  if (fd < 0) return fail();
  file->fh = static_cast<uint64_t>(fd);
  return 0;
}

int slowRead(const char*, char* buffer, std::size_t size, off_t offset, fuse_file_info* file) {
  count(requests.other);
  const ssize_t got = ::pread(static_cast<int>(file->fh), buffer, size, offset);
  return got < 0 ? fail() : static_cast<int>(got);
}

int slowRelease(const char*, fuse_file_info* file) {
  ::close(static_cast<int>(file->fh));
  return 0;
}

int slowStatfs(const char*, struct statvfs* info) {
  count(requests.other);
  return ::fstatvfs(settings.sourceFd, info) == 0 ? 0 : fail();
}

int slowOpendir(const char* path, fuse_file_info* file) {
  count(requests.other);
  const int fd = ::openat(settings.sourceFd, relative(path), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return fail();
  DIR* folder = ::fdopendir(fd);
  if (folder == nullptr) {
    const int error = errno;
    ::close(fd);
    return -error;
  }
  file->fh = reinterpret_cast<uint64_t>(folder);
  return 0;
}

// Every entry in one call: the library keeps them and hands them out as the kernel asks. Only
// the type goes with each name, as a directory entry carries it; the rest needs a lookup.
int slowReaddir(const char*, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info* file,
                fuse_readdir_flags) {
  count(requests.readdir);
  DIR* folder = reinterpret_cast<DIR*>(file->fh);
  ::rewinddir(folder);
  errno = 0;
  while (const dirent* entry = ::readdir(folder)) {
    struct stat info {};
    info.st_ino = entry->d_ino;
    info.st_mode = entry->d_type == DT_UNKNOWN ? 0 : DTTOIF(entry->d_type);
    if (fill(buffer, entry->d_name, &info, 0, static_cast<fuse_fill_dir_flags>(0)) != 0) break;
  }
  return errno != 0 ? fail() : 0;
}

int slowReleasedir(const char*, fuse_file_info* file) {
  ::closedir(reinterpret_cast<DIR*>(file->fh));
  return 0;
}

std::string requestCounts() {
  return "getattr " + std::to_string(requests.getattr.load()) + " readdir " +
         std::to_string(requests.readdir.load()) + " getxattr " +
         std::to_string(requests.getxattr.load()) + " listxattr " +
         std::to_string(requests.listxattr.load()) + " other " +
         std::to_string(requests.other.load()) + "\n";
}

int copyOut(const std::string& value, char* buffer, std::size_t size) {
  if (size == 0) return static_cast<int>(value.size());
  if (size < value.size()) return -ERANGE;
  std::memcpy(buffer, value.data(), value.size());
  return static_cast<int>(value.size());
}

int slowGetxattr(const char* path, const char* name, char* buffer, std::size_t size) {
  if (std::strcmp(path, "/") == 0 && name == kRequestsAttribute)
    return copyOut(requestCounts(), buffer, size);
  count(requests.getxattr);
  const ssize_t got = ::lgetxattr(sourcePath(path).c_str(), name, buffer, size);
  return got < 0 ? fail() : static_cast<int>(got);
}

int slowListxattr(const char* path, char* buffer, std::size_t size) {
  count(requests.listxattr);
  const ssize_t got = ::llistxattr(sourcePath(path).c_str(), buffer, size);
  return got < 0 ? fail() : static_cast<int>(got);
}

void* slowInit(fuse_conn_info* connection, fuse_config* config) {
  config->entry_timeout = 0;
  config->attr_timeout = 0;
  config->negative_timeout = 0;
  config->use_ino = 1;
  // Attributes only through lookups, as an entry of a share's listing gives only its name.
  connection->want &= ~static_cast<unsigned>(FUSE_CAP_READDIRPLUS | FUSE_CAP_READDIRPLUS_AUTO);
  // Lookups in one folder run at once instead of one after another.
  if ((connection->capable & FUSE_CAP_PARALLEL_DIROPS) != 0)
    connection->want |= FUSE_CAP_PARALLEL_DIROPS;
  return nullptr;
}

fuse_operations operations() {
  fuse_operations ops{};
  ops.getattr = slowGetattr;
  ops.readlink = slowReadlink;
  ops.open = slowOpen;
  ops.read = slowRead;
  ops.release = slowRelease;
  ops.statfs = slowStatfs;
  ops.getxattr = slowGetxattr;
  ops.listxattr = slowListxattr;
  ops.opendir = slowOpendir;
  ops.readdir = slowReaddir;
  ops.releasedir = slowReleasedir;
  ops.init = slowInit;
  return ops;
}

int usage(const char* program, int status) {
  std::fprintf(status == 0 ? stdout : stderr,
               "usage: %s [--delay-ms=MS] SOURCE MOUNTPOINT [-f] [-o OPTIONS]\n"
               "Shows SOURCE at MOUNTPOINT, read-only, answering every lookup and getattr after\n"
               "MS milliseconds (default 1). Unmount with: fusermount3 -u MOUNTPOINT\n",
               program);
  return status;
}

bool parseDelay(const char* text) {
  char* end = nullptr;
  const double millis = std::strtod(text, &end);
  if (end == text || *end != '\0' || !(millis >= 0) || millis > 60'000) return false;
  settings.delay = std::chrono::nanoseconds(static_cast<long long>(millis * 1e6));
  return true;
}

// Mounts and serves until unmounted. The loop is run here rather than through fuse_main, whose
// libfuse 3.14.0 form drops the command line's max_threads and serves on at most ten threads,
// which would queue concurrent lookups instead of overlapping them.
int serve(std::vector<char*>& arguments, const fuse_operations& ops, bool threadsGiven) {
  fuse_args args = FUSE_ARGS_INIT(static_cast<int>(arguments.size()), arguments.data());
  fuse_cmdline_opts options{};
  if (fuse_parse_cmdline(&args, &options) != 0 || options.mountpoint == nullptr) {
    fuse_opt_free_args(&args);
    return usage(arguments.front(), 2);
  }
  int status = 1;
  fuse* system = fuse_new(&args, &ops, sizeof ops, nullptr);
  if (system != nullptr && fuse_mount(system, options.mountpoint) == 0) {
    if (fuse_daemonize(options.foreground) == 0 &&
        fuse_set_signal_handlers(fuse_get_session(system)) == 0) {
      fuse_loop_config* loop = fuse_loop_cfg_create();
      fuse_loop_cfg_set_max_threads(loop, threadsGiven ? options.max_threads : kThreads);
      fuse_loop_cfg_set_clone_fd(loop, static_cast<unsigned>(options.clone_fd));
      status = options.singlethread ? fuse_loop(system) : fuse_loop_mt(system, loop);
      fuse_loop_cfg_destroy(loop);
      fuse_remove_signal_handlers(fuse_get_session(system));
    }
    fuse_unmount(system);
  }
  if (system != nullptr) fuse_destroy(system);
  std::free(options.mountpoint);
  fuse_opt_free_args(&args);
  return status == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> fuseArguments{argv[0]};
  const char* source = nullptr;
  bool threadsGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") return usage(argv[0], 0);
    if (argument.rfind("--delay-ms=", 0) == 0) {
      if (!parseDelay(argv[i] + std::strlen("--delay-ms="))) return usage(argv[0], 2);
    } else if (argument == "--delay-ms") {
      if (i + 1 == argc || !parseDelay(argv[++i])) return usage(argv[0], 2);
    } else if (source == nullptr && argument.front() != '-') {
      source = argv[i];
    } else {
      threadsGiven = threadsGiven || argument.find("max_threads") != std::string_view::npos;
      fuseArguments.push_back(argv[i]);
    }
  }
  if (source == nullptr || fuseArguments.size() < 2) return usage(argv[0], 2);

  char* absolute = ::realpath(source, nullptr);
  if (absolute == nullptr) {
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], source, std::strerror(errno));
    return 1;
  }
  settings.source = absolute;
  std::free(absolute);
  settings.sourceFd = ::open(settings.source.c_str(), O_RDONLY | O_DIRECTORY);
  if (settings.sourceFd < 0) {
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], source, std::strerror(errno));
    return 1;
  }

  static char readOnly[] = "-oro,fsname=tessaview-slow-fs,subtype=tessaview-slow-fs";
  fuseArguments.push_back(readOnly);
  const fuse_operations ops = operations();
  return serve(fuseArguments, ops, threadsGiven);
}
