#include "tessaview/qt/internal/folder_watch.hpp"

#include <sys/inotify.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <array>
#include <cerrno>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"

namespace tessaview {
namespace {

// Files appearing, vanishing, renamed, written or touched, and the folder itself going.
constexpr uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                             IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF |
                             IN_ONLYDIR;

}  // namespace

FolderWatch::FolderWatch(QObject* parent) : QObject(parent) {
  quiet_.setSingleShot(true);
  quiet_.setInterval(kQuietMilliseconds);
  connect(&quiet_, &QTimer::timeout, this, [this] {
    burst_.invalidate();
    emit changed();
  });
  inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (inotify_ < 0) return;  // no watch: the list is as fresh as its last refresh
  notifier_ = new QSocketNotifier(inotify_, QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] { readEvents(); });
}

FolderWatch::~FolderWatch() {
  if (inotify_ >= 0) ::close(inotify_);
}

void FolderWatch::setFolder(const std::u16string& folder) {
  stopWatching();
  folder_ = folder;
  if (folder.empty() || inotify_ < 0) return;
  std::string bytes;
  try {
    bytes = encodeFileName(folder);
  } catch (const RuntimeError&) {
    return;  // a text no folder can be named by is no folder to watch
  }
  if (bytes.find('\0') != std::string::npos) return;
  watch_ = ::inotify_add_watch(inotify_, bytes.c_str(), kEvents);
}

void FolderWatch::stopWatching() {
  if (watch_ >= 0) ::inotify_rm_watch(inotify_, watch_);
  watch_ = -1;
  quiet_.stop();
  burst_.invalidate();
}

void FolderWatch::readEvents() {
  // Every event waiting is read at once; what they are matters less than that there were some.
  alignas(inotify_event) std::array<char, 64 * 1024> buffer;
  bool change = false;
  for (;;) {
    const ssize_t length = ::read(inotify_, buffer.data(), buffer.size());
    if (length <= 0) break;  // EAGAIN: all read
    for (ssize_t offset = 0; offset < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->wd != watch_ && !(event->mask & IN_Q_OVERFLOW)) continue;  // an earlier folder's
      if (event->mask & IN_IGNORED) watch_ = -1;  // the folder went: the kernel ended the watch
      change = true;
    }
  }
  if (change) noteChange();
}

void FolderWatch::noteChange() {
  if (!burst_.isValid()) burst_.start();
  // The quiet period starts again with each change, but never past the longest delay.
  const qint64 left = kLongestDelayMilliseconds - burst_.elapsed();
  quiet_.start(static_cast<int>(std::max<qint64>(0, std::min<qint64>(kQuietMilliseconds, left))));
}

}  // namespace tessaview
