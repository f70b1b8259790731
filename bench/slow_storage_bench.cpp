// The control's listing over slow storage, beside its baselines over the same mount in the same
// run. Each folder is made on the local disk and shown through tessaview-slow-fs
// (bench/slow_fs.cpp), which answers every lookup and getattr after a delay and caches nothing.
// Its names are first seen once with the delay off (the kernel asks for a name it has not seen
// one request at a time, for any lister, where a share in use has its names seen); then, with
// the delay on, are timed:
//   floor_statx_64_threads    readdir, then one statx per name shared out over 64 threads, each
//                             taking the next name as it is free: the floor of a listing over
//                             storage whose look-ups wait
//   floor_fstatat_one_thread  readdir and one fstatat per name on one thread: files x 2 requests
//                             x the delay, about 23 s at 10k and 1 ms, so it runs once, and only
//                             when a --benchmark_filter picks it (--benchmark_filter=files:10000/)
//   control_refresh           the headless control, Path set to the mount, refreshed
// The folders: 300 files at 20 ms a request and 10,000 at 1 ms; 100,000 at 1 ms when a filter
// picks it (--benchmark_filter=files:100000/). Counters of control_refresh: ratio_to_floor (its
// time over floor_statx_64_threads' in this run), ratio_to_one_thread where that ran, identical
// (1 where its rows over the mount are those of the folder read directly), rows; of every case
// the file system's getattr (lookups included) and getxattr requests per file.
//
// Mounting needs root and /dev/fuse: without them the program says why on stderr and ends with
// status 0, having timed nothing. The mount is taken down whatever happens: a failure (the case
// is then skipped with its reason), an exception, a signal, or a case that runs longer than ten
// minutes (the file system is then ended, and what waits on it fails).
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "bench/generated_folder.hpp"
#include "tessaview/automation/headless_container.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/control/tessaview.hpp"

namespace tessaview {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kFloorThreads = 64;
constexpr auto kMountTimeout = std::chrono::seconds(20);
constexpr auto kCaseTimeout = std::chrono::minutes(10);
constexpr const char* kRequestsAttribute = "user.tessaview-slow-fs.requests";

// --- What a signal's handler takes down: the mount of the case running, and its server.
char mountedAt[4096];
char scratchAt[4096];
std::atomic<bool> mountedAtSet{false};
std::atomic<pid_t> servingPid{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free);

// Async-signal-safe: detaches the mount, ends its server, then dies of the signal as it would
// have without this handler.
extern "C" void takeDownAndDie(int signal) {
  const pid_t pid = servingPid.load();
  if (mountedAtSet.load()) {
    ::umount2(mountedAt, MNT_DETACH);
    ::rmdir(mountedAt);
    ::rmdir(scratchAt);
  }
  if (pid > 0) ::kill(pid, SIGTERM);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void takeDownOnSignals() {
  struct sigaction action {};
  action.sa_handler = takeDownAndDie;
  ::sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGABRT, SIGSEGV, SIGBUS, SIGFPE, SIGILL})
    ::sigaction(signal, &action, nullptr);
}

// Why the slow file system cannot be mounted here, or "".
std::string whyNoMount() {
  if (::geteuid() != 0)
    return "mounting the slow file system needs root (this is uid " + std::to_string(::geteuid()) +
           ")";
  const int fuse = ::open("/dev/fuse", O_RDWR | O_CLOEXEC);
  if (fuse < 0) return std::string("/dev/fuse cannot be opened: ") + std::strerror(errno);
  ::close(fuse);
  if (::access(TESSAVIEW_SLOW_FS_PROGRAM, X_OK) != 0)
    return std::string(TESSAVIEW_SLOW_FS_PROGRAM) + " is missing (build tessaview-slow-fs)";
  return "";
}

bool isMountPoint(const std::string& path) {
  std::ifstream mounts("/proc/self/mountinfo");
  std::string line;
  while (std::getline(mounts, line)) {
    std::istringstream fields(line);
    std::string id, parent, device, root, point;
    if (fields >> id >> parent >> device >> root >> point && point == path) return true;
  }
  return false;
}

// `folder` shown through tessaview-slow-fs with `delayMs` a request, at a mount point of its own
// under the temporary folder, for the life of this object. A watchdog ends the file system if
// the object lives longer than kCaseTimeout, so that nothing waits on it for ever.
class SlowMount {
 public:
  SlowMount(const std::string& folder, double delayMs) {
    const char* temporary = std::getenv("TMPDIR");
    const std::string base = temporary != nullptr && *temporary != '\0' ? temporary : "/tmp";
    std::string scratch = base + "/tessaview-slow-bench-XXXXXX";
    char resolved[PATH_MAX];
    if (::mkdtemp(scratch.data()) == nullptr || ::realpath(scratch.c_str(), resolved) == nullptr)
      throw std::runtime_error("cannot make a folder in " + base + ": " + std::strerror(errno));
    // As the mount table names it, without links.
    scratch_ = resolved;
    path_ = scratch_ + "/mount";
    if (::mkdir(path_.c_str(), 0755) != 0 || path_.size() >= sizeof mountedAt) {
      ::rmdir(path_.c_str());
      ::rmdir(scratch_.c_str());
      throw std::runtime_error("cannot make the mount point " + path_);
    }
    std::snprintf(mountedAt, sizeof mountedAt, "%s", path_.c_str());
    std::snprintf(scratchAt, sizeof scratchAt, "%s", scratch_.c_str());
    mountedAtSet.store(true);
    try {
      start(folder, delayMs);
    } catch (...) {
      takeDown();
      throw;
    }
    watchdog_ = std::thread([this] { watch(); });
  }
  ~SlowMount() {
    {
      const std::lock_guard lock(mutex_);
      ended_ = true;
    }
    wake_.notify_all();
    if (watchdog_.joinable()) watchdog_.join();
    takeDown();
  }
  SlowMount(const SlowMount&) = delete;
  SlowMount& operator=(const SlowMount&) = delete;

  const std::string& path() const { return path_; }
  // Whether the watchdog ended the file system.
  bool timedOut() const { return timedOut_.load(); }
  void setDelaying(bool on) const {
    ::kill(pid_, on ? SIGUSR2 : SIGUSR1);
    // The server takes the signal on its own time: let it.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }

  // The requests served so far, by name (getattr, readdir, getxattr, listxattr, other).
  std::map<std::string, double> requests() const {
    char text[512];
    const ssize_t size = ::getxattr(path_.c_str(), kRequestsAttribute, text, sizeof text - 1);
    std::map<std::string, double> counts;
    if (size < 0) return counts;
    text[size] = '\0';
    std::istringstream fields(text);
    std::string name;
    double count = 0;
    while (fields >> name >> count) counts[name] = count;
    return counts;
  }

 private:
  void start(const std::string& folder, double delayMs) {
    const std::string delay = "--delay-ms=" + std::to_string(delayMs);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0)
      throw std::runtime_error(std::string("cannot start a process: ") + std::strerror(errno));
    if (pid == 0) {
      // The server ends (and unmounts) when this process does, however it ends.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != parent) ::_exit(127);
      const char* arguments[] = {
          TESSAVIEW_SLOW_FS_PROGRAM, delay.c_str(), folder.c_str(), path_.c_str(), "-f", nullptr};
      ::execv(arguments[0], const_cast<char* const*>(arguments));
      ::_exit(127);
    }
    pid_ = pid;
    servingPid.store(pid);
    const auto deadline = Clock::now() + kMountTimeout;
    while (!isMountPoint(path_)) {
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        servingPid.store(0);
        throw std::runtime_error("tessaview-slow-fs ended with status " +
                                 std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) +
                                 " before it mounted " + path_);
      }
      if (Clock::now() > deadline)
        throw std::runtime_error("tessaview-slow-fs did not mount " + path_ + " in 20 s");
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  void watch() {
    std::unique_lock lock(mutex_);
    if (wake_.wait_for(lock, kCaseTimeout, [this] { return ended_; })) return;
    std::fprintf(stderr,
                 "slow_storage_bench: a case ran over %lld minutes: ending the file system\n",
                 static_cast<long long>(kCaseTimeout.count()));
    timedOut_.store(true);
    ::umount2(path_.c_str(), MNT_DETACH);
    ::kill(pid_, SIGKILL);
  }

  // Unmounts (detaching where it is busy), waits for the server to end (SIGTERM after 10 s,
  // SIGKILL 5 s later) and removes the mount point.
  void takeDown() {
    if (isMountPoint(path_) && ::umount2(path_.c_str(), 0) != 0)
      ::umount2(path_.c_str(), MNT_DETACH);
    mountedAtSet.store(false);
    if (pid_ > 0) {
      int status = 0;
      auto deadline = Clock::now() + std::chrono::seconds(10);
      bool terminated = false;
      while (::waitpid(pid_, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
          ::kill(pid_, terminated ? SIGKILL : SIGTERM);
          terminated = true;
          deadline = Clock::now() + std::chrono::seconds(5);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      pid_ = 0;
      servingPid.store(0);
    }
    ::rmdir(path_.c_str());
    ::rmdir(scratch_.c_str());
  }

  std::string scratch_;
  std::string path_;
  pid_t pid_ = 0;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool ended_ = false;
  std::atomic<bool> timedOut_{false};
  std::thread watchdog_;
};

std::vector<std::string> namesIn(DIR* dir) {
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
      names.emplace_back(entry->d_name);
  }
  return names;
}

struct Row {
  uint64_t size = 0;
  int64_t modified = 0;
};

// readdir, then one statx per name on `threads` threads, each taking the next name as it is
// free. Returns the files found.
std::size_t listOnThreads(const std::string& folder, int threads) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) throw std::runtime_error(folder + ": " + std::strerror(errno));
  const std::vector<std::string> names = namesIn(dir);
  std::vector<Row> rows(names.size());
  std::atomic<std::size_t> next{0}, found{0};
  const auto work = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < names.size();) {
      struct statx info {};
      if (::statx(::dirfd(dir), names[i].c_str(), 0, STATX_BASIC_STATS, &info) == 0) {
        rows[i] = {info.stx_size, info.stx_mtime.tv_sec};
        found.fetch_add(1, std::memory_order_relaxed);
      }
    }
  };
  std::vector<std::thread> pool;
  try {
    for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  } catch (const std::system_error&) {
    // Fewer threads than asked for: those started take every name.
  }
  work();
  for (std::thread& thread : pool) thread.join();
  ::closedir(dir);
  benchmark::DoNotOptimize(rows.data());
  return found.load();
}

// readdir and one fstatat per name, on this thread.
std::size_t listOnOneThread(const std::string& folder) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) throw std::runtime_error(folder + ": " + std::strerror(errno));
  std::vector<Row> rows;
  while (const dirent* entry = ::readdir(dir)) {
    struct stat info {};
    if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0 && !S_ISDIR(info.st_mode))
      rows.push_back({static_cast<uint64_t>(info.st_size), info.st_mtime});
  }
  ::closedir(dir);
  benchmark::DoNotOptimize(rows.data());
  return rows.size();
}

struct Listing {
  HeadlessContainer site;
  Tessaview control{site};
  explicit Listing(const std::string& folder) {
    control.UserControl_InitProperties();
    control.setPattern(u"*.*");
    control.setPath(decodeFileName(folder));
  }
  // Every column of every row, a row a line.
  std::u16string rows() const {
    std::u16string texts;
    for (int32_t i = 1; i <= control.ListItems()->Count(); ++i) {
      for (int column = 0; column <= ListView::kTagColumn; ++column)
        texts.append(control.listView().textAt(i, column)).push_back(u'\t');
      texts.push_back(u'\n');
    }
    return texts;
  }
};

// A case's folder, mounted, its names seen once with the delay off.
struct MountedCase {
  int files;
  std::string folder;
  SlowMount mount;
  explicit MountedCase(const benchmark::State& state)
      : files(static_cast<int>(state.range(0))),
        folder(bench::generatedFolder(files)),
        mount(folder, static_cast<double>(state.range(1))) {
    mount.setDelaying(false);
    listOnThreads(mount.path(), kFloorThreads);
    mount.setDelaying(true);
  }

  // The timed loop, once() an iteration: returns the seconds an iteration took, and sets the
  // file system's requests per file as counters.
  template <typename Once>
  double time(benchmark::State& state, Once once) {
    const std::map<std::string, double> before = mount.requests();
    const Clock::time_point started = Clock::now();
    for (auto _ : state) once();
    const double seconds = std::chrono::duration<double>(Clock::now() - started).count() /
                           static_cast<double>(state.iterations());
    const std::map<std::string, double> after = mount.requests();
    const double listed = static_cast<double>(state.iterations()) * files;
    for (const char* name : {"getattr", "getxattr"}) {
      if (after.count(name) != 0 && before.count(name) != 0)
        state.counters[std::string(name) + "_per_file"] =
            (after.at(name) - before.at(name)) / listed;
    }
    return seconds;
  }
};

// Seconds per listing of each baseline in this run, by files and delay.
std::map<std::pair<int64_t, int64_t>, double> floorSeconds, oneThreadSeconds;

std::pair<int64_t, int64_t> caseOf(const benchmark::State& state) {
  return {state.range(0), state.range(1)};
}

// Runs `body` with the case mounted; any failure skips the case with its reason.
template <typename Body>
void overMount(benchmark::State& state, Body body) {
  try {
    MountedCase mounted(state);
    body(mounted);
    if (mounted.mount.timedOut())
      state.SkipWithError("the case ran too long: its file system was ended");
  } catch (const std::exception& failure) {
    state.SkipWithError(failure.what());
  } catch (...) {
    state.SkipWithError("an unknown exception");
  }
}

void BM_FloorThreads(benchmark::State& state) {
  overMount(state, [&](MountedCase& mounted) {
    std::size_t found = 0;
    floorSeconds[caseOf(state)] =
        mounted.time(state, [&] { found = listOnThreads(mounted.mount.path(), kFloorThreads); });
    state.counters["files_found"] = static_cast<double>(found);
  });
}

void BM_FloorOneThread(benchmark::State& state) {
  overMount(state, [&](MountedCase& mounted) {
    std::size_t found = 0;
    const double seconds =
        mounted.time(state, [&] { found = listOnOneThread(mounted.mount.path()); });
    oneThreadSeconds[caseOf(state)] = seconds;
    state.counters["files_found"] = static_cast<double>(found);
    const auto floor = floorSeconds.find(caseOf(state));
    if (floor != floorSeconds.end()) state.counters["ratio_to_floor"] = seconds / floor->second;
  });
}

void BM_ControlRefresh(benchmark::State& state) {
  overMount(state, [&](MountedCase& mounted) {
    Listing listing(mounted.mount.path());
    const double seconds = mounted.time(state, [&] { listing.control.Refresh(); });
    const auto floor = floorSeconds.find(caseOf(state));
    if (floor != floorSeconds.end()) state.counters["ratio_to_floor"] = seconds / floor->second;
    const auto oneThread = oneThreadSeconds.find(caseOf(state));
    if (oneThread != oneThreadSeconds.end())
      state.counters["ratio_to_one_thread"] = seconds / oneThread->second;
    state.counters["rows"] = listing.control.ListItems()->Count();
    state.counters["identical"] = listing.rows() == Listing(mounted.folder).rows() ? 1 : 0;
  });
}

struct SlowCase {
  int files;
  int delayMs;
  int iterations;
};

const bool registered = [] {
  for (const SlowCase& slow :
       {SlowCase{300, 20, 20}, SlowCase{10'000, 1, 10}, SlowCase{100'000, 1, 3}}) {
    const auto shape = [&](benchmark::internal::Benchmark* case_) {
      case_->Args({slow.files, slow.delayMs})
          ->ArgNames({"files", "delay_ms"})
          ->Unit(benchmark::kMillisecond)
          ->UseRealTime();
    };
    shape(benchmark::RegisterBenchmark("Slow/floor_statx_64_threads", BM_FloorThreads)
              ->Iterations(slow.iterations));
    if (slow.files <= 10'000) {
      shape(benchmark::RegisterBenchmark("Slow/floor_fstatat_one_thread", BM_FloorOneThread)
                ->Iterations(1));
    }
    shape(benchmark::RegisterBenchmark("Slow/control_refresh", BM_ControlRefresh)
              ->Iterations(slow.iterations));
  }
  return true;
}();

}  // namespace
}  // namespace tessaview

// The long cases (one thread's look-ups, the folder of 100k files) run only when a
// --benchmark_filter picks them.
int main(int argc, char** argv) {
  std::vector<char*> arguments(argv, argv + argc);
  bool filterGiven = false, listOnly = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    filterGiven = filterGiven || argument.rfind("--benchmark_filter", 0) == 0;
    listOnly = listOnly || argument.rfind("--benchmark_list_tests", 0) == 0;
  }
  static char skipLongCases[] = "--benchmark_filter=-(one_thread|files:100000)";
  if (!filterGiven) arguments.push_back(skipLongCases);
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
  if (!listOnly) {
    const std::string reason = tessaview::whyNoMount();
    if (!reason.empty()) {
      std::fprintf(stderr, "slow_storage_bench: %s: nothing is timed\n", reason.c_str());
      return 0;
    }
    tessaview::takeDownOnSignals();
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
