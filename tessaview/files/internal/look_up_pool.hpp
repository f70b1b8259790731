#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "tessaview/tessaview_platform_export.hpp"

// Internal: the worker threads that run a listing's look-ups.

namespace tessaview {

// A small pool of worker threads that share out the items of one job in batches, together with
// the thread that hands in the job. Threads are started on first need and reused; between jobs
// they sleep. A job with no more items than one batch runs on the calling thread alone and
// wakes nobody. The work given must not touch anything but its own items: never a list view,
// never host code. Exported from a shared library only so that the tests reach it.
class TESSAVIEW_PLATFORM_EXPORT LookUpPool {
 public:
  // How a job is shared out: items per batch, and threads at most (the caller included).
  // workersFirst: the caller takes no batch before every worker has joined, so that the workers
  // get some of even a small job's items (for comparing threaded and single-threaded listings).
  struct Shape {
    std::size_t batchSize = 256;
    std::size_t threads = 1;
    bool workersFirst = false;
  };

  // The pool of the process.
  static LookUpPool& shared();

  // Threads for look-ups on a local disk: the hardware's concurrency, at least a few.
  static std::size_t localThreads();
  // Threads where each look-up waits on a slow file system (a network share): many more, since
  // they mostly wait.
  static constexpr std::size_t kSlowThreads = 64;
  // The name each worker thread carries where the system names threads (at most 15 bytes).
  static constexpr char kWorkerName[] = "tessaview-look";

  // Runs work(begin, end) over [first, count) in batches and returns when every batch is done.
  // Between batches the calling thread runs `progress(done)` (done counts items finished in the
  // whole job), at most once per progressInterval and never on a worker. The first exception a
  // batch throws is rethrown here once every thread has stopped.
  void run(std::size_t first, std::size_t count, Shape shape,
           const std::function<void(std::size_t, std::size_t)>& work,
           const std::function<void(std::size_t)>& progress,
           std::chrono::nanoseconds progressInterval);

  // Jobs so far that woke workers, for tests that check a small folder wakes none.
  std::size_t jobsShared() const { return jobsShared_.load(std::memory_order_relaxed); }

  LookUpPool(const LookUpPool&) = delete;
  LookUpPool& operator=(const LookUpPool&) = delete;
  ~LookUpPool();

 private:
  struct Job;
  LookUpPool() = default;

  // Starts threads up to `wanted` where the system allows; answers how many there are.
  std::size_t ensureThreads(std::size_t wanted);
  void workerLoop(std::size_t index);
  // Runs batches of the job until none are left or one has thrown.
  static void runBatches(Job& job);

  // Held by the thread whose job the workers serve; a second thread listing at the same time
  // runs its job alone rather than wait.
  std::mutex jobOwner_;
  std::mutex mutex_;
  std::condition_variable wake_;      // workers wait here for a job
  std::condition_variable finished_;  // the caller waits here for its workers to join, to finish
  // Leaked deliberately in a child process after fork, where these threads do not exist.
  std::vector<std::thread>* threads_ = nullptr;
  int ownerProcess_ = 0;
  Job* job_ = nullptr;
  std::size_t jobNumber_ = 0;
  std::size_t busyWorkers_ = 0;
  bool stopping_ = false;
  std::atomic<std::size_t> jobsShared_{0};
};

}  // namespace tessaview
