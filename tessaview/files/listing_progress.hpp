#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace tessaview {

// How far a listing has come, for a host that shows progress during a long listing. Reported on
// the thread that lists, between steps of the work, at most once per interval (by default
// kProgressInterval): a listing that ends sooner reports nothing. A hook must not change the control or file list box
// that reports to it.
struct ListingProgress {
  enum class Stage {
    Reading,     // the folder's entries are being read; total is unknown (-1)
    LookingUp,   // the matching files are being looked up
    AddingRows,  // the rows are being added to the list
  };
  Stage stage = Stage::Reading;
  int64_t done = 0;    // entries read, files looked up, or rows added
  int64_t total = -1;  // of how many, -1 while unknown
  // How long the listing has run: since its folder's entries began to be read. A host that shows
  // progress only for a listing that runs a while needs this, since a stage may run longer than
  // an interval before it first reports (look-ups that wait on a slow file system).
  std::chrono::nanoseconds elapsed{0};
};

using ListingProgressHook = std::function<void(const ListingProgress&)>;

// Often enough for a progress bar to move smoothly, rarely enough to cost nothing.
inline constexpr std::chrono::milliseconds kProgressInterval{40};

// Reports one stage of a listing to a hook, at most once per interval and never before the
// first interval has passed. step() may be called for every entry or row: it reads the clock
// only at every checkEvery-th count. The hook is the caller's and outlives the throttle.
class ProgressThrottle {
 public:
  ProgressThrottle(const ListingProgressHook& hook, std::chrono::nanoseconds interval,
                   std::chrono::steady_clock::time_point started, int64_t checkEvery)
      : hook_(hook), interval_(interval), started_(started), checkEvery_(checkEvery) {}

  void step(ListingProgress::Stage stage, int64_t done, int64_t total = -1) {
    if (!hook_ || done % checkEvery_ != 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastReport_ < interval_) return;
    lastReport_ = now;
    hook_({stage, done, total, now - started_});
  }

 private:
  const ListingProgressHook& hook_;
  std::chrono::nanoseconds interval_;
  std::chrono::steady_clock::time_point started_;
  int64_t checkEvery_;
  std::chrono::steady_clock::time_point lastReport_ = std::chrono::steady_clock::now();
};

}  // namespace tessaview
