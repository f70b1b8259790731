#pragma once

#include <QAbstractEventDispatcher>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <vector>

#include "tessaview/control/listing_runner.hpp"

// Internal: the window kept alive while a listing's work runs on a thread of its own.

namespace tessaview {

// Runs a listing's work on a thread of its own while the GUI thread goes on serving the window:
// a listing that ends within a blink returns as if it had run on the GUI thread (nothing else
// runs meanwhile); a longer one serves paint, resize, move and expose events, timers and posted
// calls (the progress the listing reports among them) until it ends. Meanwhile:
// - Esc stops the listing, which then ends with error 18 and the list as it was;
// - a request to close a window stops the listing too, and the window is closed once the
//   listing has returned (its error 18 is then not reported: the program is closing);
// - other keys wait: they are delivered, in order, once the listing has returned;
// - pointer input (the mouse, the wheel, touch, tablets, drag and drop, context menus) is
//   dropped: it aimed at rows the listing is replacing.
// So nothing the user does reaches the control or its host before the listing ends.
class ListingWait : public QObject, public ListingRunner {
 public:
  // `served` runs when the wait begins serving events (true) and when it stops (false).
  explicit ListingWait(std::function<void(bool)> served = {}) : served_(std::move(served)) {}
  void runListing(const std::function<void()>& work, std::atomic<bool>& stop,
                  const std::function<void()>& deliverProgress) override;
  void progressWaiting() noexcept override;

  // How long a listing runs before the window is served.
  static constexpr std::chrono::milliseconds kQuietWait{30};
  // True once (the flag is cleared) after a close request stopped a listing: its error 18 is
  // the program closing, not a failure to report.
  static bool takeStoppedByClose();

 protected:
  bool eventFilter(QObject* target, QEvent* event) override;

 private:
  std::function<void(bool)> served_;
  std::atomic<bool>* stop_ = nullptr;  // of the listing being served
  std::atomic<bool> progressWaiting_{false};
  std::atomic<QAbstractEventDispatcher*> dispatcher_{nullptr};
  std::vector<QPointer<QWidget>> closing_;
  struct Held {
    QPointer<QObject> target;
    QEvent* event;
  };
  std::vector<Held> held_;  // keys, in the order they came
};

}  // namespace tessaview
