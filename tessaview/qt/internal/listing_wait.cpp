/*
 * Runs a listing's work on a worker thread and turns the caller's GUI thread into a small event
 * loop until that work ends. The worker talks back through atomics and a mutex-guarded done flag,
 * and wakes the dispatcher so the loop looks at them again. While the loop runs, an
 * application-wide event filter sets the stop flag, holds back keys and notes windows asked to
 * close. Held keys and closes are replayed only after the filter is gone and the worker joined.
 */
#include "tessaview/qt/internal/listing_wait.hpp"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QTimer>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

namespace tessaview {
namespace {

// One flag for the whole process, shared by every ListingWait.
std::atomic<bool> stoppedByClose{false};

// Whether an event is pointer input (or a key's shortcut check, made again when the key comes),
// which is dropped while a listing runs.
bool isDropped(QEvent::Type type) {
  switch (type) {
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
    case QEvent::InputMethod:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Reads and clears in one step, so a second call gives false until another close is noted.
bool ListingWait::takeStoppedByClose() { return stoppedByClose.exchange(false); }

// The flag is set before the dispatcher is read, while runListing stores the dispatcher before it
// reads the flag. Whichever comes first, a report is either seen by the loop or wakes it.
void ListingWait::progressWaiting() noexcept {
  progressWaiting_.store(true);
  if (QAbstractEventDispatcher* dispatcher = dispatcher_.load()) dispatcher->wakeUp();
}

void ListingWait::runListing(const std::function<void()>& work, std::atomic<bool>& stop,
                             const std::function<void()>& deliverProgress) {
  QCoreApplication* application = QCoreApplication::instance();
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (application == nullptr || dispatcher == nullptr) {
    work();  // no event loop to serve
    return;
  }
  struct State {
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
  };
  auto state = std::make_shared<State>();
  std::thread worker;
  try {
    worker = std::thread([&work, state, dispatcher] {
      work();
      {
        const std::lock_guard lock(state->mutex);
        state->done = true;
      }
      state->ended.notify_all();
      dispatcher->wakeUp();  // out of processEvents below
    });
  } catch (const std::system_error&) {
    work();  // no thread to be had: the listing runs here, as it did before
    return;
  }
  const auto isDone = [&state] {
    const std::lock_guard lock(state->mutex);
    return state->done;
  };
  {
    std::unique_lock lock(state->mutex);
    // The predicate covers work that ended before the wait began, as well as spurious wake-ups.
    state->ended.wait_for(lock, kQuietWait, [&state] { return state->done; });
  }
  if (!isDone()) {
    stop_ = &stop;
    application->installEventFilter(this);
    if (served_) served_(true);
    dispatcher_.store(dispatcher);
    for (;;) {
      // Cleared before delivery, so a report made during deliverProgress sets it again for the
      // next turn; several reports between turns become one delivery.
      if (progressWaiting_.exchange(false)) deliverProgress();
      if (isDone()) break;
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    dispatcher_.store(nullptr);
    application->removeEventFilter(this);
    stop_ = nullptr;
    if (served_) served_(false);
  }
  // The worker holds work by reference, so it must end before this returns.
  worker.join();
  progressWaiting_.store(false);  // what it reported last is past
  std::vector<Held> held;
  held.swap(held_);
  for (const Held& key : held) {
    if (key.target.isNull()) {
      delete key.event;
    } else {
      // postEvent takes ownership of the clone; with the filter removed, the key is not held a
      // second time.
      QCoreApplication::postEvent(key.target, key.event);
    }
  }
  std::vector<QPointer<QWidget>> closing;
  closing.swap(closing_);
  for (const QPointer<QWidget>& window : closing) {
    if (window.isNull()) continue;
    stoppedByClose.store(true);
    // Runs from the event loop, after runListing has returned, and not at all if the window is
    // destroyed first.
    QTimer::singleShot(0, window, [window] {
      if (!window.isNull()) window->close();
    });
  }
}

bool ListingWait::eventFilter(QObject* target, QEvent* event) {
  if (stop_ == nullptr) return false;
  const QEvent::Type type = event->type();
  if (type == QEvent::Close && target->isWidgetType() &&
      static_cast<QWidget*>(target)->isWindow()) {
    stop_->store(true);
    auto* window = static_cast<QWidget*>(target);
    bool known = false;
    // Repeated requests for one window lead to a single close.
    for (const QPointer<QWidget>& closing : closing_) known = known || closing == window;
    if (!known) closing_.emplace_back(window);
    event->ignore();
    return true;
  }
  if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Escape) {
      if (type == QEvent::KeyPress) stop_->store(true);
      return true;
    }
    // The event belongs to its sender and dies after dispatch, so a clone is kept.
    held_.push_back({QPointer<QObject>(target), key->clone()});
    return true;
  }
  return isDropped(type);
}

}  // namespace tessaview
