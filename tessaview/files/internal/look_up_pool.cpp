#include "tessaview/files/internal/look_up_pool.hpp"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <new>
#include <system_error>

namespace tessaview {

struct LookUpPool::Job {
  std::size_t count = 0;
  std::size_t batchSize = 1;
  const std::function<void(std::size_t, std::size_t)>* work = nullptr;
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> done{0};
  std::atomic<bool> failed{false};
  std::mutex errorMutex;
  std::exception_ptr error;
  std::size_t workersAllowed = 0;  // guarded by the pool's mutex, as is workersJoined
  std::size_t workersJoined = 0;
};

LookUpPool& LookUpPool::shared() {
  static LookUpPool pool;
  return pool;
}

std::size_t LookUpPool::localThreads() {
  // Beyond about sixteen threads a local disk's look-ups stop getting faster; below four a
  // 2-core machine still overlaps the look-ups that wait on the disk.
  const std::size_t hardware = std::thread::hardware_concurrency();
  return std::clamp<std::size_t>(hardware, 4, 16);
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
  // After a fork only the forking thread exists in the child: start afresh there.
  if (threads_ != nullptr && ownerProcess_ != ::getpid()) {
    threads_ = nullptr;
    busyWorkers_ = 0;
    job_ = nullptr;
  }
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

void LookUpPool::runBatches(Job& job) {
  while (!job.failed.load(std::memory_order_relaxed)) {
    const std::size_t begin = job.next.fetch_add(job.batchSize, std::memory_order_relaxed);
    if (begin >= job.count) return;
    const std::size_t end = std::min(job.count, begin + job.batchSize);
    try {
      (*job.work)(begin, end);
    } catch (...) {
      const std::lock_guard lock(job.errorMutex);
      if (!job.error) job.error = std::current_exception();
      job.failed.store(true, std::memory_order_relaxed);
      return;
    }
    job.done.fetch_add(end - begin, std::memory_order_relaxed);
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
    runBatches(job);
    lock.lock();
    if (--busyWorkers_ == 0) finished_.notify_all();
  }
}

void LookUpPool::run(std::size_t first, std::size_t count, Shape shape,
                     const std::function<void(std::size_t, std::size_t)>& work,
                     const std::function<void(std::size_t)>& progress,
                     std::chrono::nanoseconds progressInterval) {
  if (first >= count) return;
  Job job;
  job.count = count;
  job.batchSize = std::max<std::size_t>(shape.batchSize, 1);
  job.work = &work;
  job.next.store(first, std::memory_order_relaxed);
  const std::size_t batches = (count - first + job.batchSize - 1) / job.batchSize;
  std::unique_lock owner(jobOwner_, std::defer_lock);
  std::size_t workers = std::min(std::max<std::size_t>(shape.threads, 1), batches) - 1;
  if (workers > 0 && !owner.try_lock()) workers = 0;
  if (workers > 0) {
    const std::lock_guard lock(mutex_);
    workers = ensureThreads(workers);
    job.workersAllowed = workers;
    if (workers > 0) {
      job_ = &job;
      ++jobNumber_;
    }
  }
  if (workers > 0) {
    jobsShared_.fetch_add(1, std::memory_order_relaxed);
    wake_.notify_all();
    if (shape.workersFirst) {
      std::unique_lock lock(mutex_);
      finished_.wait(lock, [&] { return job.workersJoined == job.workersAllowed; });
    }
  }

  // The calling thread takes batches too, and reports between them.
  auto lastReport = std::chrono::steady_clock::now();
  const auto reportNow = [&] {
    const auto now = std::chrono::steady_clock::now();
    if (now - lastReport < progressInterval) return;
    lastReport = now;
    if (progress) progress(job.done.load(std::memory_order_relaxed));
  };
  while (!job.failed.load(std::memory_order_relaxed)) {
    const std::size_t begin = job.next.fetch_add(job.batchSize, std::memory_order_relaxed);
    if (begin >= job.count) break;
    const std::size_t end = std::min(job.count, begin + job.batchSize);
    try {
      work(begin, end);
    } catch (...) {
      const std::lock_guard lock(job.errorMutex);
      if (!job.error) job.error = std::current_exception();
      job.failed.store(true, std::memory_order_relaxed);
      break;
    }
    job.done.fetch_add(end - begin, std::memory_order_relaxed);
    reportNow();
  }
  if (workers > 0) {
    std::unique_lock lock(mutex_);
    job_ = nullptr;  // no worker joins from now on
    while (busyWorkers_ > 0) {
      if (finished_.wait_for(lock,
                             std::max(progressInterval, std::chrono::nanoseconds(1'000'000))) ==
              std::cv_status::timeout &&
          progress) {
        lock.unlock();
        progress(job.done.load(std::memory_order_relaxed));
        lock.lock();
      }
    }
  }
  if (job.error) std::rethrow_exception(job.error);
  reportNow();  // the end, where due
}

}  // namespace tessaview
