#pragma once

#include <atomic>
#include <functional>

#include "tessaview/tessaview_control_export.hpp"

namespace tessaview {

// Where the work of a listing runs while the control waits for it: reading the folder, looking
// its files up and ordering the names, which touches nothing of the control, its list view or
// its host. A host with a window gives one (Tessaview::setListingRunner) that runs the work on
// another thread and keeps the window painted while it waits; without one the work runs on the
// calling thread.
class TESSAVIEW_CONTROL_EXPORT ListingRunner {
 public:
  virtual ~ListingRunner() = default;
  // Runs `work` and returns once it has ended; `work` throws nothing. Setting `stop` (the user
  // pressed Esc, the window is closing) ends the work early: it then ends with error 18. No call
  // into the control may run before this returns. `deliverProgress` hands the latest progress
  // the work reported to the control's progress hook: the runner calls it on its own thread,
  // soon after progressWaiting(), and never once it has returned.
  virtual void runListing(const std::function<void()>& work, std::atomic<bool>& stop,
                          const std::function<void()>& deliverProgress) = 0;
  // Called on the work's thread when it has progress to report.
  virtual void progressWaiting() noexcept = 0;
};

}  // namespace tessaview
