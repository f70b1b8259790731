#include "tessaview/files/internal/look_up_pool.hpp"

#include <pthread.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <system_error>
#include <utility>

namespace tessaview {

struct LookUpPool::Job {
  // Items from `first` on, none of them offered yet.
  Job(Shape shape, const std::function<void(std::size_t, std::size_t)>& batchWork,
      std::size_t first)
      : batchSize(std::max<std::size_t>(shape.batchSize, 1)),
        workersFirst(shape.workersFirst),
        work(&batchWork),
        next(first),
        available(first) {}

  std::size_t batchSize;
  bool workersFirst;
  const std::function<void(std::size_t, std::size_t)>* work;
  std::atomic<std::size_t> next;
  // Items below this may be taken; it grows while a stream is open. Stored after the items it
  // covers are written, so that a batch taken below it reads them whole.
  std::atomic<std::size_t> available;
  std::atomic<bool> closed{false};  // every item has been offered
  std::atomic<std::size_t> done{0};
  std::atomic<bool> failed{false};
  std::atomic<std::size_t> waiting{0};  // workers waiting for a stream's next items
  std::mutex errorMutex;
  std::exception_ptr error;
  bool shared = false;             // workers serve it
  std::size_t workersAllowed = 0;  // guarded by the pool's mutex, as is workersJoined
  std::size_t workersJoined = 0;
};

namespace {

// For a job that reports no progress.
constexpr std::chrono::nanoseconds kNoProgress = std::chrono::hours(1);

// The next batch below what is available: false when none is there now.
bool claimBatch(LookUpPool::Job& job, std::size_t& begin, std::size_t& end) {
  std::size_t at = job.next.load(std::memory_order_relaxed);
  for (;;) {
    const std::size_t available = job.available.load(std::memory_order_acquire);
    if (at >= available) return false;
    const std::size_t to = std::min(available, at + job.batchSize);
    if (job.next.compare_exchange_weak(at, to, std::memory_order_relaxed)) {
      begin = at;
      end = to;
      return true;
    }
  }
}

void recordFailure(LookUpPool::Job& job) {
  const std::lock_guard lock(job.errorMutex);
  if (!job.error) job.error = std::current_exception();
  job.failed.store(true, std::memory_order_relaxed);
}

// The processors this process may run on, which a container or `taskset` may hold below the
// machine's count.
std::size_t usableProcessors() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
    return static_cast<std::size_t>(CPU_COUNT(&set));
#endif
  return std::thread::hardware_concurrency();
}

}  // namespace

LookUpPool& LookUpPool::shared() {
  static LookUpPool pool;
  return pool;
}

std::size_t LookUpPool::localThreads() {
  // Beyond about sixteen threads a local disk's look-ups stop getting faster. On one or two
  // processors one thread more than there are overlaps the reading thread's waits (on two, 10k
  // and 100k files list fastest with three: four took turns enough to cost 10-25%); from three
  // on, at least four overlap the look-ups that wait on the disk.
  const std::size_t processors = std::max<std::size_t>(usableProcessors(), 1);
  if (processors <= 2) return processors + 1;
  return std::clamp<std::size_t>(processors, 4, 16);
}

LookUpPool::~LookUpPool() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (threads_ == nullptr || ownerProcess_ != ::getpid()) return;
  for (std::thread& thread : *threads_) thread.join();
  delete threads_;
}

std::size_t LookUpPool::ensureThreads(std::size_t wanted) {
  if (threads_ == nullptr) {
    threads_ = new std::vector<std::thread>();
    ownerProcess_ = ::getpid();
  }
  while (threads_->size() < wanted) {
    const std::size_t index = threads_->size();
    try {
      threads_->emplace_back([this, index] { workerLoop(index); });
    } catch (const std::system_error&) {
      break;  // no more threads to be had (a limit): the job runs on fewer
    } catch (const std::bad_alloc&) {
      break;
    }
  }
  return std::min(wanted, threads_->size());
}

bool LookUpPool::share(Job& job, std::size_t workers) {
  if (workers == 0) return false;
  {
    // After a fork only the forking thread exists in the child: start afresh there.
    const std::lock_guard lock(mutex_);
    if (threads_ != nullptr && ownerProcess_ != ::getpid()) {
      threads_ = nullptr;
      busyWorkers_ = 0;
      job_ = nullptr;
      workersTaken_.store(false);
    }
  }
  bool taken = false;
  if (!workersTaken_.compare_exchange_strong(taken, true)) return false;
  {
    const std::lock_guard lock(mutex_);
    workers = ensureThreads(workers);
    job.workersAllowed = workers;
    if (workers > 0) {
      job_ = &job;
      ++jobNumber_;
    }
  }
  if (workers == 0) {
    workersTaken_.store(false);
    return false;
  }
  job.shared = true;
  jobsShared_.fetch_add(1, std::memory_order_relaxed);
  wake_.notify_all();
  return true;
}

void LookUpPool::runBatches(Job& job, const std::function<void()>& report) {
  while (!job.failed.load(std::memory_order_relaxed)) {
    std::size_t begin = 0;
    std::size_t end = 0;
    if (!claimBatch(job, begin, end)) {
      // Closed after its last offer: what it offered is all there is.
      if (job.closed.load(std::memory_order_acquire)) {
        if (!claimBatch(job, begin, end)) return;
      } else {
        std::unique_lock lock(mutex_);
        job.waiting.fetch_add(1);
        more_.wait(lock, [&job] {
          return job.failed.load() || job.closed.load() || job.next.load() < job.available.load();
        });
        job.waiting.fetch_sub(1);
        continue;
      }
    }
    try {
      (*job.work)(begin, end);
    } catch (...) {
      recordFailure(job);
      return;
    }
    job.done.fetch_add(end - begin, std::memory_order_relaxed);
    if (report) report();
  }
}

void LookUpPool::workerLoop(std::size_t) {
#if defined(__linux__)
  // Named so that a look at the process's threads (top -H, /proc) tells the workers apart.
  ::pthread_setname_np(::pthread_self(), kWorkerName);
#endif
  std::size_t lastJob = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [&] {
      return stopping_ || (job_ != nullptr && jobNumber_ != lastJob &&
                           job_->workersJoined < job_->workersAllowed);
    });
    if (stopping_) return;
    lastJob = jobNumber_;
    Job& job = *job_;
    if (++job.workersJoined == job.workersAllowed) finished_.notify_all();
    ++busyWorkers_;
    lock.unlock();
    runBatches(job, {});
    lock.lock();
    if (--busyWorkers_ == 0) finished_.notify_all();
  }
}

void LookUpPool::join(Job& job, const std::function<void(std::size_t)>& progress,
                      std::chrono::nanoseconds progressInterval) {
  if (!job.shared) return;
  std::unique_lock lock(mutex_);
  job_ = nullptr;  // no worker joins from now on
  while (busyWorkers_ > 0) {
    if (finished_.wait_for(lock, std::max(progressInterval, std::chrono::nanoseconds(1'000'000))) ==
            std::cv_status::timeout &&
        progress) {
      lock.unlock();
      progress(job.done.load(std::memory_order_relaxed));
      lock.lock();
    }
  }
  lock.unlock();
  workersTaken_.store(false);
}

namespace {

// The calling thread's share of a job: batches until none are left, with progress between
// them at most once per interval.
class CallerReports {
 public:
  CallerReports(const LookUpPool::Job& job, const std::function<void(std::size_t)>& progress,
                std::chrono::nanoseconds interval)
      : job_(job), progress_(progress), interval_(interval) {}
  void operator()() {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastReport_ < interval_) return;
    lastReport_ = now;
    if (progress_) progress_(job_.done.load(std::memory_order_relaxed));
  }

 private:
  const LookUpPool::Job& job_;
  const std::function<void(std::size_t)>& progress_;
  std::chrono::nanoseconds interval_;
  std::chrono::steady_clock::time_point lastReport_ = std::chrono::steady_clock::now();
};

}  // namespace

void LookUpPool::finishAsCaller(Job& job, const std::function<void(std::size_t)>& progress,
                                std::chrono::nanoseconds progressInterval) {
  if (job.shared && job.workersFirst) {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&] { return job.workersJoined == job.workersAllowed; });
  }
  CallerReports report(job, progress, progressInterval);
  runBatches(job, report);
  join(job, progress, progressInterval);
  if (job.error) std::rethrow_exception(job.error);
  report();  // the end, where due
}

void LookUpPool::close(Job& job) {
  job.closed.store(true);
  const std::lock_guard lock(mutex_);
  more_.notify_all();
}

void LookUpPool::run(std::size_t first, std::size_t count, Shape shape,
                     const std::function<void(std::size_t, std::size_t)>& work,
                     const std::function<void(std::size_t)>& progress,
                     std::chrono::nanoseconds progressInterval) {
  if (first >= count) return;
  Job job(shape, work, first);
  job.available.store(count, std::memory_order_relaxed);
  job.closed.store(true, std::memory_order_relaxed);
  const std::size_t batches = (count - first + job.batchSize - 1) / job.batchSize;
  share(job, std::min(std::max<std::size_t>(shape.threads, 1), batches) - 1);
  finishAsCaller(job, progress, progressInterval);
}

void LookUpPool::runEach(std::size_t jobs, std::size_t threads,
                         const std::function<void(std::size_t)>& each) {
  run(
      0, jobs, {1, threads},
      [&each](std::size_t begin, std::size_t end) {
        for (std::size_t job = begin; job < end; ++job) each(job);
      },
      {}, kNoProgress);
}

LookUpPool::Stream::Stream(LookUpPool& pool, std::size_t first, Shape shape,
                           std::function<void(std::size_t, std::size_t)> work)
    : pool_(pool), work_(std::move(work)), job_(std::make_unique<Job>(shape, work_, first)) {
  // The calling thread is busy handing in items until finish(): the workers do the batches.
  pool_.share(*job_, std::max<std::size_t>(shape.threads, 2) - 1);
}

LookUpPool::Stream::~Stream() {
  if (finished_) return;
  job_->failed.store(true);
  pool_.close(*job_);
  pool_.join(*job_, {}, std::chrono::nanoseconds(0));
}

void LookUpPool::Stream::offer(std::size_t available) {
  Job& job = *job_;
  if (!job.shared || available <= job.available.load(std::memory_order_relaxed)) return;
  job.available.store(available);
  // A worker that found nothing to take counts itself waiting before it looks again, so either
  // it sees these items or it is counted here and woken.
  if (job.waiting.load() > 0) {
    const std::lock_guard lock(pool_.mutex_);
    pool_.more_.notify_all();
  }
}

void LookUpPool::Stream::finish(std::size_t count, const std::function<void(std::size_t)>& progress,
                                std::chrono::nanoseconds progressInterval) {
  Job& job = *job_;
  finished_ = true;
  job.available.store(std::max(count, job.available.load()));
  pool_.close(job);
  pool_.finishAsCaller(job, progress, progressInterval);
}

}  // namespace tessaview
