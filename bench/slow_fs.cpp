// tessaview-slow-fs: a file system that shows a folder as it is, but answers every lookup and
// every getattr only after a set delay, the way a network share does. For timing listings over
// slow storage on one machine.
//
//   tessaview-slow-fs [--delay-ms=MS] SOURCE MOUNTPOINT [-f] [-o OPTIONS]
//   ... list MOUNTPOINT ...
//   fusermount3 -u MOUNTPOINT        (or umount MOUNTPOINT as root)
//
// The delay is 1 ms unless given (fractions allowed, 0 for none); SIGUSR1 turns it off and
// SIGUSR2 on again. Nothing is cached by the
// kernel (entry, attribute and negative timeouts are 0, no readdirplus), so every lookup a
// program makes reaches this process, and requests are served on many threads at once
// (-o max_threads=64 unless given), so that concurrent lookups overlap as they do on a share.
// Directory entries, extended attributes, link targets and file contents pass through
// undelayed. The mount is read-only.
//
// Requests are served the way a network file system serves them: each file is known by an
// inode number that holds a descriptor of the source file, so a request names no path and takes
// no lock beyond the inode table's (a few instructions), and the kernel is asked to run the
// lookups of one folder at once (parallel directory operations) rather than one after another.
// A passthrough through libfuse's path-based interface takes its path locks on every request and
// gets lookups of names the kernel has not seen yet one at a time.
//
// The requests served so far can be read as the extended attribute
// "user.tessaview-slow-fs.requests" of the mount's root folder: a line of "name count" pairs
// (getattr, readdir, getxattr, listxattr, other; lookups count as getattr). Reading it is not
// counted.

// 3.12: the command line's max_threads is parsed, and the loop takes it in its config.
#define FUSE_USE_VERSION 312

#include <dirent.h>
#include <fcntl.h>
#include <fuse_lowlevel.h>
#include <signal.h>
#include <sys/resource.h>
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
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr std::string_view kRequestsAttribute = "user.tessaview-slow-fs.requests";
// Requests served at once unless -o max_threads= says otherwise.
constexpr unsigned kThreads = 64;

struct Requests {
  std::atomic<unsigned long long> getattr{0}, readdir{0}, getxattr{0}, listxattr{0}, other{0};
};
Requests requests;

void count(std::atomic<unsigned long long>& counter) {
  counter.fetch_add(1, std::memory_order_relaxed);
}

std::chrono::nanoseconds delayEach = std::chrono::milliseconds(1);
// SIGUSR1 turns the delay off and SIGUSR2 on again: the kernel asks for a name it has not seen
// yet one request at a time, so a fresh mount of a large folder is first listed undelayed (as a
// share in use has its names seen) and then timed.
std::atomic<bool> delaying{true};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void delayOff(int) { delaying.store(false); }
extern "C" void delayOn(int) { delaying.store(true); }

void delay() {
  if (delayEach.count() > 0 && delaying.load(std::memory_order_relaxed))
    std::this_thread::sleep_for(delayEach);
}

// A file the kernel knows, and how many lookups the kernel holds of it. It is kept as a file
// handle of the source file system, as a network file system's server keeps it (a descriptor
// for each of a large folder's files would exceed the descriptors a process may hold), or where
// the source file system has no handles, as a descriptor that opens nothing.
struct Inode {
  int fd = -1;
  std::vector<unsigned char> handle;  // a struct file_handle
  std::string key;                    // in the table of inodes
  uint64_t lookups = 0;
};

int sourceFd = -1;  // the source folder, opened for reading: the handles are opened through it

class Inodes {
 public:
  Inode root;
  dev_t rootDevice = 0;
  ino_t rootNumber = 0;

  Inode& of(fuse_ino_t ino) {
    return ino == FUSE_ROOT_ID ? root : *reinterpret_cast<Inode*>(static_cast<uintptr_t>(ino));
  }

  // The inode of the file `fd` refers to (which it closes or keeps), one lookup more. Files
  // are told apart by their handles, which tell a file from a later one that reuses its inode
  // number.
  fuse_ino_t found(int fd, const struct stat& info) {
    if (info.st_dev == rootDevice && info.st_ino == rootNumber) {
      ::close(fd);
      return FUSE_ROOT_ID;
    }
    std::string handle(sizeof(file_handle) + MAX_HANDLE_SZ, '\0');
    auto* header = reinterpret_cast<file_handle*>(handle.data());
    header->handle_bytes = MAX_HANDLE_SZ;
    int mount = 0;
    const bool handled = info.st_dev == rootDevice &&
                         ::name_to_handle_at(fd, "", header, &mount, AT_EMPTY_PATH) == 0;
    std::string key;
    if (handled) {
      handle.resize(sizeof(file_handle) + header->handle_bytes);
      key = handle;
    } else {
      key = std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    }
    const std::lock_guard lock(mutex_);
    Inode*& inode = byFile_[key];
    if (inode == nullptr) {
      inode = new Inode{-1, {}, std::move(key), 0};
      if (handled) {
        inode->handle.assign(handle.begin(), handle.end());
        ::close(fd);
      } else {
        inode->fd = fd;
      }
    } else {
      ::close(fd);
    }
    ++inode->lookups;
    return static_cast<fuse_ino_t>(reinterpret_cast<uintptr_t>(inode));
  }

  void forget(fuse_ino_t ino, uint64_t lookups) {
    if (ino == FUSE_ROOT_ID) return;
    const std::lock_guard lock(mutex_);
    Inode& inode = of(ino);
    inode.lookups -= std::min(inode.lookups, lookups);
    if (inode.lookups > 0) return;
    byFile_.erase(inode.key);
    if (inode.fd >= 0) ::close(inode.fd);
    delete &inode;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, Inode*> byFile_;
};
Inodes inodes;

// A descriptor of an inode's file that opens nothing, for the length of one request.
class Opened {
 public:
  explicit Opened(fuse_ino_t ino) {
    const Inode& inode = inodes.of(ino);
    if (inode.fd >= 0) {
      fd_ = inode.fd;
      return;
    }
    auto* handle = reinterpret_cast<file_handle*>(const_cast<unsigned char*>(inode.handle.data()));
    fd_ = ::open_by_handle_at(sourceFd, handle, O_PATH | O_CLOEXEC);
    owned_ = fd_ >= 0;
  }
  ~Opened() {
    if (owned_) ::close(fd_);
  }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;
  int fd() const { return fd_; }  // -1 and errno when the file could not be opened

 private:
  int fd_ = -1;
  bool owned_ = false;
};

// The path through which calls without an *at() form reach an inode's file.
std::string procPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

void statusOf(int fd, struct stat& info, int& error) {
  error = ::fstatat(fd, "", &info, AT_EMPTY_PATH | AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

void slowLookup(fuse_req_t request, fuse_ino_t parent, const char* name) {
  count(requests.getattr);
  delay();
  const Opened folder(parent);
  if (folder.fd() < 0) {
    fuse_reply_err(request, errno);
    return;
  }
  const int fd = ::openat(folder.fd(), name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    fuse_reply_err(request, errno);
    return;
  }
  fuse_entry_param entry{};
  int error = 0;
  statusOf(fd, entry.attr, error);
  if (error != 0) {
    ::close(fd);
    fuse_reply_err(request, error);
    return;
  }
  entry.ino = inodes.found(fd, entry.attr);
  entry.attr_timeout = 0;
  entry.entry_timeout = 0;
  if (fuse_reply_entry(request, &entry) != 0) inodes.forget(entry.ino, 1);
}

void slowForget(fuse_req_t request, fuse_ino_t ino, uint64_t lookups) {
  inodes.forget(ino, lookups);
  fuse_reply_none(request);
}

void slowForgetMulti(fuse_req_t request, size_t count, fuse_forget_data* forgets) {
  for (size_t i = 0; i < count; ++i) inodes.forget(forgets[i].ino, forgets[i].nlookup);
  fuse_reply_none(request);
}

void slowGetattr(fuse_req_t request, fuse_ino_t ino, fuse_file_info*) {
  count(requests.getattr);
  delay();
  const Opened file(ino);
  struct stat info {};
  int error = file.fd() < 0 ? errno : 0;
  if (error == 0) statusOf(file.fd(), info, error);
  if (error != 0) {
    fuse_reply_err(request, error);
    return;
  }
  fuse_reply_attr(request, &info, 0);
}

void slowReadlink(fuse_req_t request, fuse_ino_t ino) {
  count(requests.other);
  char target[PATH_MAX + 1];
  const Opened file(ino);
  const ssize_t length =
      file.fd() < 0 ? -1 : ::readlinkat(file.fd(), "", target, sizeof target - 1);
  if (length < 0) {
    fuse_reply_err(request, errno);
    return;
  }
  target[length] = '\0';
  fuse_reply_readlink(request, target);
}

void slowOpen(fuse_req_t request, fuse_ino_t ino, fuse_file_info* file) {
  count(requests.other);
  if ((file->flags & O_ACCMODE) != O_RDONLY) {
    fuse_reply_err(request, EROFS);
    return;
  }
  const Opened inode(ino);
  const int fd = inode.fd() < 0 ? -1 : ::open(procPath(inode.fd()).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    fuse_reply_err(request, errno);
    return;
  }
  file->fh = static_cast<uint64_t>(fd);
  fuse_reply_open(request, file);
}

void slowRead(fuse_req_t request, fuse_ino_t, size_t size, off_t offset, fuse_file_info* file) {
  count(requests.other);
  std::vector<char> buffer(size);
  const ssize_t got = ::pread(static_cast<int>(file->fh), buffer.data(), size, offset);
  if (got < 0) {
    fuse_reply_err(request, errno);
    return;
  }
  fuse_reply_buf(request, buffer.data(), static_cast<size_t>(got));
}

void slowRelease(fuse_req_t request, fuse_ino_t, fuse_file_info* file) {
  ::close(static_cast<int>(file->fh));
  fuse_reply_err(request, 0);
}

void slowStatfs(fuse_req_t request, fuse_ino_t) {
  count(requests.other);
  struct statvfs info {};
  if (::fstatvfs(inodes.root.fd, &info) != 0) {
    fuse_reply_err(request, errno);
    return;
  }
  fuse_reply_statfs(request, &info);
}

// An open folder: its stream, and the entry read but not yet handed out (it did not fit).
struct OpenFolder {
  DIR* stream = nullptr;
  off_t offset = 0;
  dirent* pending = nullptr;
};

void slowOpendir(fuse_req_t request, fuse_ino_t ino, fuse_file_info* file) {
  count(requests.other);
  const Opened inode(ino);
  const int fd =
      inode.fd() < 0 ? -1 : ::openat(inode.fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    fuse_reply_err(request, errno);
    return;
  }
  auto* folder = new OpenFolder;
  folder->stream = ::fdopendir(fd);
  if (folder->stream == nullptr) {
    const int error = errno;
    ::close(fd);
    delete folder;
    fuse_reply_err(request, error);
    return;
  }
  file->fh = reinterpret_cast<uint64_t>(folder);
  fuse_reply_open(request, file);
}

// Only the type goes with each name, as a directory entry carries it; the rest needs a lookup.
void slowReaddir(fuse_req_t request, fuse_ino_t, size_t size, off_t offset, fuse_file_info* file) {
  count(requests.readdir);
  auto* folder = reinterpret_cast<OpenFolder*>(file->fh);
  if (offset != folder->offset) {
    ::seekdir(folder->stream, offset);
    folder->pending = nullptr;
    folder->offset = offset;
  }
  std::vector<char> buffer(size);
  size_t used = 0;
  for (;;) {
    dirent* entry = folder->pending;
    if (entry == nullptr) {
      errno = 0;
      entry = ::readdir(folder->stream);
      if (entry == nullptr) {
        if (errno != 0 && used == 0) {
          fuse_reply_err(request, errno);
          return;
        }
        break;
      }
    }
    struct stat info {};
    info.st_ino = entry->d_ino;
    info.st_mode = entry->d_type == DT_UNKNOWN ? 0 : DTTOIF(entry->d_type);
    const off_t next = entry->d_off;
    const size_t length =
        fuse_add_direntry(request, buffer.data() + used, size - used, entry->d_name, &info, next);
    if (length > size - used) {
      folder->pending = entry;
      break;
    }
    folder->pending = nullptr;
    used += length;
    folder->offset = next;
  }
  fuse_reply_buf(request, buffer.data(), used);
}

void slowReleasedir(fuse_req_t request, fuse_ino_t, fuse_file_info* file) {
  auto* folder = reinterpret_cast<OpenFolder*>(file->fh);
  ::closedir(folder->stream);
  delete folder;
  fuse_reply_err(request, 0);
}

std::string requestCounts() {
  return "getattr " + std::to_string(requests.getattr.load()) + " readdir " +
         std::to_string(requests.readdir.load()) + " getxattr " +
         std::to_string(requests.getxattr.load()) + " listxattr " +
         std::to_string(requests.listxattr.load()) + " other " +
         std::to_string(requests.other.load()) + "\n";
}

// A value's size when `size` is 0, the value itself otherwise.
void replyValue(fuse_req_t request, const char* value, ssize_t length, size_t size) {
  if (length < 0) {
    fuse_reply_err(request, errno);
  } else if (size == 0) {
    fuse_reply_xattr(request, static_cast<size_t>(length));
  } else {
    fuse_reply_buf(request, value, static_cast<size_t>(length));
  }
}

void slowGetxattr(fuse_req_t request, fuse_ino_t ino, const char* name, size_t size) {
  if (ino == FUSE_ROOT_ID && name == kRequestsAttribute) {
    const std::string value = requestCounts();
    if (size != 0 && size < value.size()) {
      fuse_reply_err(request, ERANGE);
      return;
    }
    replyValue(request, value.data(), static_cast<ssize_t>(value.size()), size);
    return;
  }
  count(requests.getxattr);
  std::vector<char> value(size);
  const Opened file(ino);
  const ssize_t got = file.fd() < 0 ? -1
                                    : ::getxattr(procPath(file.fd()).c_str(), name,
                                                 size == 0 ? nullptr : value.data(), size);
  replyValue(request, value.data(), got, size);
}

void slowListxattr(fuse_req_t request, fuse_ino_t ino, size_t size) {
  count(requests.listxattr);
  std::vector<char> names(size);
  const Opened file(ino);
  const ssize_t got = file.fd() < 0 ? -1
                                    : ::listxattr(procPath(file.fd()).c_str(),
                                                  size == 0 ? nullptr : names.data(), size);
  replyValue(request, names.data(), got, size);
}

void slowInit(void*, fuse_conn_info* connection) {
  // Attributes only through lookups, as an entry of a share's listing gives only its name.
  connection->want &= ~static_cast<unsigned>(FUSE_CAP_READDIRPLUS | FUSE_CAP_READDIRPLUS_AUTO);
  // Lookups in one folder run at once instead of one after another.
  if ((connection->capable & FUSE_CAP_PARALLEL_DIROPS) != 0)
    connection->want |= FUSE_CAP_PARALLEL_DIROPS;
}

fuse_lowlevel_ops operations() {
  fuse_lowlevel_ops ops{};
  ops.init = slowInit;
  ops.lookup = slowLookup;
  ops.forget = slowForget;
  ops.forget_multi = slowForgetMulti;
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
  delayEach = std::chrono::nanoseconds(static_cast<long long>(millis * 1e6));
  return true;
}

// Mounts and serves until unmounted, on up to max_threads threads, every one of them kept
// (libfuse would otherwise end all but ten idle ones and start them again under load).
int serve(std::vector<char*>& arguments, bool threadsGiven) {
  fuse_args args = FUSE_ARGS_INIT(static_cast<int>(arguments.size()), arguments.data());
  fuse_cmdline_opts options{};
  if (fuse_parse_cmdline(&args, &options) != 0 || options.mountpoint == nullptr) {
    fuse_opt_free_args(&args);
    return usage(arguments.front(), 2);
  }
  int status = 1;
  const fuse_lowlevel_ops ops = operations();
  fuse_session* session = fuse_session_new(&args, &ops, sizeof ops, nullptr);
  if (session != nullptr && fuse_set_signal_handlers(session) == 0) {
    if (fuse_session_mount(session, options.mountpoint) == 0) {
      if (fuse_daemonize(options.foreground) == 0) {
        fuse_loop_config* loop = fuse_loop_cfg_create();
        const unsigned threads = threadsGiven ? options.max_threads : kThreads;
        fuse_loop_cfg_set_max_threads(loop, threads);
        fuse_loop_cfg_set_idle_threads(loop, threads);
        fuse_loop_cfg_set_clone_fd(loop, static_cast<unsigned>(options.clone_fd));
        status =
            options.singlethread ? fuse_session_loop(session) : fuse_session_loop_mt(session, loop);
        fuse_loop_cfg_destroy(loop);
      }
      fuse_session_unmount(session);
    }
    fuse_remove_signal_handlers(session);
  }
  if (session != nullptr) fuse_session_destroy(session);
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
    } else if (source == nullptr && !argument.empty() && argument.front() != '-') {
      source = argv[i];
    } else {
      threadsGiven = threadsGiven || argument.find("max_threads") != std::string_view::npos;
      fuseArguments.push_back(argv[i]);
    }
  }
  if (source == nullptr || fuseArguments.size() < 2) return usage(argv[0], 2);

  const int root = ::open(source, O_PATH | O_DIRECTORY | O_CLOEXEC);
  struct stat info {};
  if (root < 0 || ::fstat(root, &info) != 0) {
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], source, std::strerror(errno));
    return 1;
  }
  inodes.root = {root, {}, {}, 1};
  inodes.rootDevice = info.st_dev;
  inodes.rootNumber = info.st_ino;
  sourceFd = ::open(source, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (sourceFd < 0) {
    std::fprintf(stderr, "%s: %s: %s\n", argv[0], source, std::strerror(errno));
    return 1;
  }

  // Each file the kernel holds keeps a descriptor here: as many as the system allows (root
  // may raise the hard limit up to fs.nr_open).
  struct rlimit files {};
  if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
    const struct rlimit most { 1 << 20, 1 << 20 };
    if (::setrlimit(RLIMIT_NOFILE, &most) != 0 && files.rlim_cur < files.rlim_max) {
      files.rlim_cur = files.rlim_max;
      ::setrlimit(RLIMIT_NOFILE, &files);
    }
  }
  struct sigaction off {};
  off.sa_handler = delayOff;
  struct sigaction on {};
  on.sa_handler = delayOn;
  ::sigaction(SIGUSR1, &off, nullptr);
  ::sigaction(SIGUSR2, &on, nullptr);

  static char readOnly[] = "-oro,fsname=tessaview-slow-fs,subtype=tessaview-slow-fs";
  fuseArguments.push_back(readOnly);
  return serve(fuseArguments, threadsGiven);
}
