// The floor of any listing, for timing beside the control: readdir and one fstatat per entry,
// printing each entry's name, size and modification time (seconds since 1970) on a line.
//
//   tessaview-floor-list [--threads N] [--records] [FOLDER]
//
// With --records each regular file's and folder's attribute record (the extended attribute
// user.DOSATTRIB, which the control reads for the attribute column) is read too, by its name
// relative to the folder, as the control reads it: the floor of the same work as the control's,
// one more system call a file.
//
// With --threads N (N above 1) the names are read first and then looked up by N threads, each
// taking the next name as it is free: the floor over storage whose look-ups wait (a share, a FUSE
// mount), where one thread's look-ups would only queue one after another.
#include <dirent.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

int usage(const char* program) {
  std::fprintf(stderr, "usage: %s [--threads N] [--records] [FOLDER]\n", program);
  return 2;
}

struct Found {
  bool ok = false;
  struct stat info {};
};

bool readRecords = false;  // --records

// getxattrat(2) (Linux 6.13) reads an attribute relative to a folder's descriptor; older
// headers do not name it, and older kernels answer ENOSYS, where the name goes through /proc.
#ifdef SYS_getxattrat
constexpr long kGetxattrat = SYS_getxattrat;
#else
constexpr long kGetxattrat = 464;
#endif
std::atomic<bool> getxattratMissing{false};

void readRecord(int fd, const char* name) {
  std::array<char, 256> record{};
  if (!getxattratMissing.load(std::memory_order_relaxed)) {
    struct {
      std::uint64_t value;
      std::uint32_t size;
      std::uint32_t flags;
    } args{reinterpret_cast<std::uintptr_t>(record.data()), record.size(), 0};
    if (::syscall(kGetxattrat, fd, name, 0, "user.DOSATTRIB", &args, sizeof args) >= 0 ||
        errno != ENOSYS) {
      return;
    }
    getxattratMissing.store(true, std::memory_order_relaxed);
  }
  const std::string path = "/proc/self/fd/" + std::to_string(fd) + "/" + name;
  ::getxattr(path.c_str(), "user.DOSATTRIB", record.data(), record.size());
}

// One entry's look-up: its status and, with --records, its attribute record.
bool lookUp(int fd, const char* name, struct stat& info) {
  if (::fstatat(fd, name, &info, 0) != 0) return false;
  if (readRecords && (S_ISREG(info.st_mode) || S_ISDIR(info.st_mode))) readRecord(fd, name);
  return true;
}

int threaded(DIR* folder, unsigned threads) {
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(folder)) names.emplace_back(entry->d_name);
  std::vector<Found> found(names.size());
  std::atomic<std::size_t> next{0};
  const int fd = ::dirfd(folder);
  std::vector<std::thread> workers;
  try {
    for (unsigned t = 0; t < threads; ++t) {
      workers.emplace_back([&] {
        for (std::size_t i; (i = next.fetch_add(1)) < names.size();)
          found[i].ok = lookUp(fd, names[i].c_str(), found[i].info);
      });
    }
  } catch (const std::exception&) {
    // Fewer threads than asked for: those started take every name.
  }
  for (std::thread& worker : workers) worker.join();
  if (workers.empty()) return 1;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (!found[i].ok) continue;
    std::printf("%s\t%lld\t%lld\n", names[i].c_str(), static_cast<long long>(found[i].info.st_size),
                static_cast<long long>(found[i].info.st_mtim.tv_sec));
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = ".";
  unsigned threads = 1;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
      char* end = nullptr;
      const long count = std::strtol(argv[++i], &end, 10);
      if (end == argv[i] || *end != '\0' || count < 1 || count > 1024) return usage(argv[0]);
      threads = static_cast<unsigned>(count);
    } else if (std::strcmp(argv[i], "--records") == 0) {
      readRecords = true;
    } else if (argv[i][0] == '-') {
      return usage(argv[0]);
    } else {
      path = argv[i];
    }
  }
  DIR* folder = ::opendir(path);
  if (folder == nullptr) {
    std::fprintf(stderr, "%s: %s\n", path, std::strerror(errno));
    return 1;
  }
  if (threads > 1) {
    const int status = threaded(folder, threads);
    ::closedir(folder);
    return status;
  }
  while (const dirent* entry = ::readdir(folder)) {
    struct stat info {};
    if (!lookUp(::dirfd(folder), entry->d_name, info)) continue;
    std::printf("%s\t%lld\t%lld\n", entry->d_name, static_cast<long long>(info.st_size),
                static_cast<long long>(info.st_mtim.tv_sec));
  }
  ::closedir(folder);
  return 0;
}
