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

}  // namespace tessaview
