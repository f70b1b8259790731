#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Internal: the worker threads that run a listing's look-ups.

namespace tessaview {

// A small pool of worker threads that share out the items of one job in batches, together with
// the thread that hands in the job. Threads are started on first need and reused; between jobs
// they sleep. A job with no more items than one batch runs on the calling thread alone and
// wakes nobody. The work given must not touch anything but its own items: never a list view,
// never host code. Exported from a shared library only so that the tests reach it.
class LookUpPool {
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

  // Threads for look-ups on a local disk: by the processors the process may run on (one more
  // than those on one or two, at least four from three on, at most sixteen).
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

  // One job's items and how far they are done (the pool's own).
  struct Job;

  // Runs each(job) for every job below `jobs`, one a batch, on at most `threads` threads (the
  // calling thread included), for work already cut into a few large pieces; no progress.
  void runEach(std::size_t jobs, std::size_t threads, const std::function<void(std::size_t)>& each);

  // A job whose items are handed in while it runs: the workers take batches of the items
  // offered so far while the calling thread produces more (a folder still being read). The work
  // must read only items already offered. finish() hands in the last items, takes batches on
  // the calling thread too, waits for every worker and rethrows the first exception a batch
  // threw. A stream destroyed unfinished stops its batches and waits for its workers.
  class Stream {
   public:
    Stream(LookUpPool& pool, std::size_t first, Shape shape,
           std::function<void(std::size_t, std::size_t)> work);
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // Items below `available` may be taken from now on (never fewer than offered before).
    void offer(std::size_t available);
    void finish(std::size_t count, const std::function<void(std::size_t)>& progress,
                std::chrono::nanoseconds progressInterval);

   private:
    LookUpPool& pool_;
    std::function<void(std::size_t, std::size_t)> work_;
    std::unique_ptr<Job> job_;
    bool finished_ = false;
  };

  // Jobs so far that woke workers, for tests that check a small folder wakes none.
  std::size_t jobsShared() const { return jobsShared_.load(std::memory_order_relaxed); }

  LookUpPool(const LookUpPool&) = delete;
  LookUpPool& operator=(const LookUpPool&) = delete;
  ~LookUpPool();

 private:
  LookUpPool() = default;

  // Starts threads up to `wanted` where the system allows; answers how many there are.
  std::size_t ensureThreads(std::size_t wanted);
  void workerLoop(std::size_t index);
  // Hands the job to as many workers as its shape asks for and the pool can give; false when
  // another job has them (the job then runs on its calling thread alone).
  bool share(Job& job, std::size_t workers);
  // Runs batches of the job until none are left (all offered, a closed job) or one has thrown;
  // `report` runs between batches on the calling thread.
  void runBatches(Job& job, const std::function<void()>& report);
  // The calling thread's share of a job whose items are all offered: it waits for the workers to
  // join where the job wants them first, takes batches, joins, rethrows the first failure and
  // reports the end.
  void finishAsCaller(Job& job, const std::function<void(std::size_t)>& progress,
                      std::chrono::nanoseconds progressInterval);
  // No more items come: wakes the workers waiting for them.
  void close(Job& job);
  // The calling thread's end of a shared job: no worker joins from now on, and it returns once
  // every worker has stopped, running `progress` while it waits.
  void join(Job& job, const std::function<void(std::size_t)>& progress,
            std::chrono::nanoseconds progressInterval);

  // Set while a job has the workers; a second job at the same time (another thread listing,
  // or the same thread listing another folder) runs alone rather than wait.
  std::atomic<bool> workersTaken_{false};
  std::mutex mutex_;
  std::condition_variable wake_;      // workers wait here for a job, and for a stream's items
  std::condition_variable more_;      // workers wait here for more items of a stream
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
