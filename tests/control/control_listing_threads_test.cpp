// The control's listing and its look-up threads: only the listing thread calls the host and
// touches the list view, and the pool's workers sleep while no listing needs them.

#include <dirent.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tessaview/automation/headless_container.hpp"
#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/control/tessaview.hpp"
#include "tessaview/files/internal/look_up_pool.hpp"
#include "tessaview/listview/list_view_observer.hpp"
#include "tests/support/temp_folder.hpp"

namespace tessaview {
namespace {

using test::TempFolder;

// The threads that called into a host or a view, in the order of the calls. Locked, so that a
// call from a worker would be recorded rather than race.
class CallingThreads {
 public:
  void record() {
    const std::lock_guard lock(mutex_);
    threads_.push_back(std::this_thread::get_id());
  }
  // How many calls came, and how many of them from a thread other than `expected`.
  std::pair<std::size_t, std::size_t> callsAndStrays(std::thread::id expected) const {
    const std::lock_guard lock(mutex_);
    std::size_t strays = 0;
    for (const std::thread::id thread : threads_) strays += thread != expected ? 1 : 0;
    return {threads_.size(), strays};
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::thread::id> threads_;
};

// A host that notes the thread of every call the control makes into it.
class RecordingSite : public HeadlessContainer {
 public:
  explicit RecordingSite(CallingThreads& calls) : calls_(calls) {}
  bool AmbientUserMode() const override {
    calls_.record();
    return HeadlessContainer::AmbientUserMode();
  }
  std::shared_ptr<Font> AmbientFont() const override {
    calls_.record();
    return HeadlessContainer::AmbientFont();
  }
  void PropertyChanged(std::u16string_view name) override {
    calls_.record();
    HeadlessContainer::PropertyChanged(name);
  }
  void RaiseEvent(int32_t eventId, std::span<const ArgumentRef> arguments) override {
    calls_.record();
    HeadlessContainer::RaiseEvent(eventId, arguments);
  }
  float ScaleWidth() const override {
    calls_.record();
    return HeadlessContainer::ScaleWidth();
  }
  float ScaleHeight() const override {
    calls_.record();
    return HeadlessContainer::ScaleHeight();
  }
  std::u16string AppPath() const override {
    calls_.record();
    return HeadlessContainer::AppPath();
  }

 private:
  CallingThreads& calls_;
};

// A view of the list that notes the thread of every notice.
class RecordingView : public ListViewObserver {
 public:
  explicit RecordingView(CallingThreads& calls) : calls_(calls) {}
  void rowsAboutToBeReset() override { calls_.record(); }
  void rowsReset() override { calls_.record(); }
  void rowsAboutToBeInserted(int32_t, int32_t) override { calls_.record(); }
  void rowsInserted(int32_t, int32_t) override { calls_.record(); }
  void rowsAboutToBeRemoved(int32_t, int32_t) override { calls_.record(); }
  void rowsRemoved(int32_t, int32_t) override { calls_.record(); }
  void rowsChanged(int32_t, int32_t) override { calls_.record(); }
  void orderAboutToChange() override { calls_.record(); }
  void orderChanged(std::span<const int32_t>) override { calls_.record(); }
  void columnsAboutToChange() override { calls_.record(); }
  void columnsChanged() override { calls_.record(); }
  void headersChanged() override { calls_.record(); }
  void propertyChanged(ListViewProperty) override { calls_.record(); }

 private:
  CallingThreads& calls_;
};

TEST(ListingThreadsTest, OnlyTheListingThreadCallsTheHostTheViewAndTheProgressHook) {
  // big/    f10000 ... f12999    looked up by the pool's workers as well
  // small/  s10 ... s29          shared out one file at a time (threads forced to 8)
  const TempFolder folder;
  folder.addFolder("big");
  for (int i = 0; i < 3000; ++i) folder.addFile("big/f" + std::to_string(10000 + i), i);
  folder.addFolder("small");
  for (int i = 10; i < 30; ++i) folder.addFile("small/s" + std::to_string(i), i);

  CallingThreads hostCalls;
  CallingThreads viewCalls;
  CallingThreads progressCalls;
  RecordingSite site(hostCalls);
  Tessaview control(site);
  RecordingView view(viewCalls);
  control.listView().addObserver(&view);
  control.setListingProgressHook([&](const ListingProgress&) { progressCalls.record(); },
                                 std::chrono::nanoseconds(0));

  struct Case {
    const char* folder;
    std::size_t threads;
    int32_t rows;
  };
  const Case cases[] = {{"big", 0, 3000}, {"small", 8, 20}, {"big", 64, 3000}};
  const LookUpPool& pool = LookUpPool::shared();
  // Listed from a thread of the test's own, so that "the caller" is not simply the main thread.
  std::thread::id listingThread;
  std::thread lister([&] {
    listingThread = std::this_thread::get_id();
    control.UserControl_InitProperties();
    control.setPattern(u"*.*");
    for (const Case& c : cases) {
      const std::size_t sharedBefore = pool.jobsShared();
      control.setListingThreads(c.threads);
      control.setPath(decodeFileName(folder.pathOf(c.folder)));
      EXPECT_EQ(control.ListItems()->Count(), c.rows) << c.folder;
      EXPECT_GT(pool.jobsShared(), sharedBefore) << c.folder << " was not shared out";
      control.listView().raiseColumnClick(control.ColumnHeaders()->Item(3));
    }
  });
  lister.join();
  control.listView().removeObserver(&view);

  for (const CallingThreads* calls : {&hostCalls, &viewCalls, &progressCalls}) {
    const auto [count, strays] = calls->callsAndStrays(listingThread);
    EXPECT_GT(count, 0u);
    EXPECT_EQ(strays, 0u) << "of " << count << " calls";
  }
}

// One thread of this process as the kernel sees it.
struct TaskState {
  char state = '?';   // 'S': asleep, waiting
  long cpuTicks = 0;  // user and system time so far
  long wakeUps = 0;   // voluntary switches: one each time it slept and was woken
};

// The pool's workers, by the name they carry; empty where /proc cannot tell.
std::vector<TaskState> lookUpWorkers() {
  std::vector<TaskState> workers;
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return workers;
  while (const dirent* task = ::readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    const std::string at = std::string("/proc/self/task/") + task->d_name;
    std::string name;
    std::getline(std::ifstream(at + "/comm"), name);
    if (name != LookUpPool::kWorkerName) continue;
    TaskState worker;
    // The fields after the name's closing parenthesis: state, then utime and stime are the
    // 12th and 13th of them.
    std::string stat;
    std::getline(std::ifstream(at + "/stat"), stat);
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    for (int index = 0; fields >> field; ++index) {
      if (index == 0) worker.state = field[0];
      if (index == 11 || index == 12) worker.cpuTicks += std::stol(field);
    }
    std::ifstream status(at + "/status");
    for (std::string line; std::getline(status, line);) {
      if (line.rfind("voluntary_ctxt_switches:", 0) == 0)
        worker.wakeUps = std::stol(line.substr(line.find(':') + 1));
    }
    workers.push_back(worker);
  }
  ::closedir(tasks);
  return workers;
}

long totalWakeUps(const std::vector<TaskState>& workers) {
  long total = 0;
  for (const TaskState& worker : workers) total += worker.wakeUps;
  return total;
}

// Waits, a millisecond at a time and for a few seconds at most, for every worker to be asleep:
// the listing returns once the look-ups are done, a moment before the last worker waits again.
std::vector<TaskState> workersOnceAsleep() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    std::vector<TaskState> workers = lookUpWorkers();
    bool asleep = true;
    for (const TaskState& worker : workers) asleep = asleep && worker.state == 'S';
    if (asleep || std::chrono::steady_clock::now() > deadline) return workers;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(ListingThreadsTest, WorkersSleepBetweenListingsAndAFewFilesWakeNone) {
  const TempFolder folder;
  folder.addFolder("many");
  for (int i = 0; i < 3000; ++i) folder.addFile("many/f" + std::to_string(i));
  folder.addFolder("few");
  for (int i = 0; i < 10; ++i) folder.addFile("few/f" + std::to_string(i));
  HeadlessContainer site;
  Tessaview control(site);
  control.UserControl_InitProperties();
  control.setPattern(u"*.*");
  const auto list = [&](const char* name) {
    control.setPath(decodeFileName(folder.pathOf(name)));
    return control.ListItems()->Count();
  };

  ASSERT_EQ(list("many"), 3000);  // starts the workers
  const std::vector<TaskState> after = workersOnceAsleep();
  if (after.empty()) GTEST_SKIP() << "this system does not show the workers' states";
  for (const TaskState& worker : after) ASSERT_EQ(worker.state, 'S');

  // Between listings: asleep, without being woken and without using the processor.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::vector<TaskState> later = lookUpWorkers();
  ASSERT_EQ(later.size(), after.size());
  for (std::size_t i = 0; i < later.size(); ++i) {
    EXPECT_EQ(later[i].state, 'S') << i;
    EXPECT_EQ(later[i].cpuTicks, after[i].cpuTicks) << i;
    EXPECT_EQ(later[i].wakeUps, after[i].wakeUps) << i;
  }

  // A few files: the listing thread alone looks them up.
  ASSERT_EQ(list("few"), 10);
  EXPECT_EQ(totalWakeUps(workersOnceAsleep()), totalWakeUps(later));

  // A large folder does wake them: what is counted above would have seen a wake-up.
  ASSERT_EQ(list("many"), 3000);
  EXPECT_GT(totalWakeUps(workersOnceAsleep()), totalWakeUps(later));
}

// A runner as a host with a window gives one: the work on a thread of its own, the calling thread
// waiting and handing on the progress; it stops the listing once the work has reported.
class ThreadRunner : public ListingRunner {
 public:
  void runListing(const std::function<void()>& work, std::atomic<bool>& stop,
                  const std::function<void()>& deliverProgress) override {
    std::thread worker([&] { work(); });
    std::unique_lock lock(mutex_);
    while (!done_) {
      waiting_.wait_for(lock, std::chrono::milliseconds(5));
      if (progressWaiting_) {
        progressWaiting_ = false;
        lock.unlock();
        deliverProgress();
        if (stopOnProgress) stop.store(true);
        lock.lock();
      }
      if (worker.joinable() && finished_.load()) done_ = true;
    }
    lock.unlock();
    worker.join();
    done_ = false;
    finished_.store(false);
  }
  void progressWaiting() noexcept override {
    {
      const std::lock_guard lock(mutex_);
      progressWaiting_ = true;
    }
    waiting_.notify_all();
  }
  // Called by the work's wrapper below when the work has returned.
  void finished() {
    finished_.store(true);
    waiting_.notify_all();
  }
  bool stopOnProgress = false;

 private:
  std::mutex mutex_;
  std::condition_variable waiting_;
  bool progressWaiting_ = false;
  bool done_ = false;
  std::atomic<bool> finished_{false};
};

// The work wrapped so that the runner learns when it has returned.
class FinishingRunner : public ListingRunner {
 public:
  void runListing(const std::function<void()>& work, std::atomic<bool>& stop,
                  const std::function<void()>& deliverProgress) override {
    inner.runListing(
        [&] {
          work();
          inner.finished();
        },
        stop, deliverProgress);
  }
  void progressWaiting() noexcept override { inner.progressWaiting(); }
  ThreadRunner inner;
};

TEST(ListingThreadsTest, AListingRunOffTheCallingThreadGivesTheSameRowsAndAStopKeepsThePrevious) {
  const TempFolder folder;
  folder.addFolder("big");
  for (int i = 0; i < 20000; ++i) folder.addFile("big/f" + std::to_string(10000 + i), i);
  folder.addFolder("small");
  for (int i = 10; i < 30; ++i) folder.addFile("small/s" + std::to_string(i), i);
  const std::u16string big = decodeFileName(folder.pathOf("big"));
  const std::u16string small = decodeFileName(folder.pathOf("small"));

  HeadlessContainer plainSite;
  Tessaview plain(plainSite);
  plain.setPath(big);

  CallingThreads progressCalls;
  HeadlessContainer site;
  Tessaview control(site);
  FinishingRunner runner;
  control.setListingRunner(&runner);
  control.setListingProgressHook([&](const ListingProgress&) { progressCalls.record(); },
                                 std::chrono::nanoseconds(1));
  control.setPath(big);
  ASSERT_EQ(control.ListItems()->Count(), plain.ListItems()->Count());
  for (int32_t i = 1; i <= plain.ListItems()->Count(); i += 997)
    EXPECT_EQ(control.ListItems()->Item(i).Text(), plain.ListItems()->Item(i).Text());
  // The hook ran on the calling thread only, handed on by the runner.
  const auto [calls, strays] = progressCalls.callsAndStrays(std::this_thread::get_id());
  EXPECT_GT(calls, 0u);
  EXPECT_EQ(strays, 0u);

  control.setPath(small);
  ASSERT_EQ(control.ListItems()->Count(), 20);
  runner.inner.stopOnProgress = true;
  bool refused = false;
  try {
    control.setPath(big);
  } catch (const RuntimeError& error) {
    refused = error.number() == error::UserInterrupt;
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(control.ListItems()->Count(), 20);  // the rows before
  runner.inner.stopOnProgress = false;
  control.Refresh();  // Path is the big folder's, stored before the listing
  EXPECT_EQ(control.ListItems()->Count(), plain.ListItems()->Count());
}

}  // namespace
}  // namespace tessaview
