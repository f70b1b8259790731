// The folder watch over inotify: one instance per watch, one kernel watch on the folder, or
// while the folder is missing one on the nearest folder above it that exists.
#include <sys/inotify.h>
#include <unistd.h>

#include <array>
#include <cerrno>

#include "tessaview/files/folder_watch.hpp"

namespace tessaview {
namespace {

// Files appearing, vanishing, renamed, written or touched, and the folder itself going.
constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY |
                                   IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF |
                                   IN_ONLYDIR;
// Above a missing folder: names appearing there (the folder, or a folder on the way to it),
// and the folder above going too.
constexpr uint32_t kParentEvents =
    IN_CREATE | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// The folder above a path: "/a/b" -> "/a", "a" -> ".", "/" -> "".
std::string parentOf(const std::string& path) {
  std::string parent = path;
  while (parent.size() > 1 && parent.back() == '/') parent.pop_back();
  const auto slash = parent.rfind('/');
  if (slash == std::string::npos) return parent == "." ? std::string() : std::string(".");
  if (slash == 0) return parent == "/" ? std::string() : std::string("/");
  return parent.substr(0, slash);
}

}  // namespace

struct FolderWatch::Backend {
  int inotify = -1;
  int folderWatch = -1;  // on the folder itself
  int parentWatch = -1;  // on the nearest existing folder above it, while it is missing

  ~Backend() {
    if (inotify >= 0) ::close(inotify);
  }
  void removeWatch(int& watch) {
    if (watch >= 0) ::inotify_rm_watch(inotify, watch);
    watch = -1;
  }
  // Watches the folder when it exists, else the nearest folder above it that does. True when
  // the folder itself is watched.
  bool follow(const std::string& path) {
    removeWatch(parentWatch);
    folderWatch = ::inotify_add_watch(inotify, path.c_str(), kFolderEvents);
    if (folderWatch >= 0) return true;
    for (std::string above = parentOf(path); !above.empty(); above = parentOf(above)) {
      parentWatch = ::inotify_add_watch(inotify, above.c_str(), kParentEvents);
      if (parentWatch >= 0) break;
      if (errno != ENOENT && errno != ENOTDIR) break;
    }
    // The folder may have come between the two calls.
    folderWatch = ::inotify_add_watch(inotify, path.c_str(), kFolderEvents);
    if (folderWatch >= 0) removeWatch(parentWatch);
    return folderWatch >= 0;
  }
};

FolderWatch::FolderWatch() : backend_(std::make_unique<Backend>()) {
  backend_->inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}

FolderWatch::~FolderWatch() = default;

bool FolderWatch::isAvailable() const { return backend_->inotify >= 0; }

FolderWatch::HandleKind FolderWatch::handleKind() const {
  return isAvailable() ? HandleKind::ReadableDescriptor : HandleKind::None;
}

intptr_t FolderWatch::waitHandle() const { return backend_->inotify; }

bool FolderWatch::isWatchingFolder() const { return backend_->folderWatch >= 0; }

bool FolderWatch::setFolder(const std::string& pathBytes) {
  Backend& b = *backend_;
  b.removeWatch(b.folderWatch);
  b.removeWatch(b.parentWatch);
  path_ = pathBytes;
  if (pathBytes.empty() || b.inotify < 0 || pathBytes.find('\0') != std::string::npos) {
    path_.clear();
    return false;
  }
  b.follow(path_);
  return b.folderWatch >= 0 || b.parentWatch >= 0;
}

void FolderWatch::readChanges(std::vector<FolderChange>& changes) {
  Backend& b = *backend_;
  if (b.inotify < 0) return;
  alignas(inotify_event) std::array<char, 64 * 1024> buffer;
  bool folderWent = false;
  bool aboveChanged = false;
  for (;;) {
    const ssize_t length = ::read(b.inotify, buffer.data(), buffer.size());
    if (length <= 0) break;  // EAGAIN: all read
    for (ssize_t offset = 0; offset < length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + offset);
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (event->mask & IN_Q_OVERFLOW) {
        changes.push_back({FolderChange::Kind::Overflow, {}});
        continue;
      }
      if (event->wd == b.parentWatch && b.parentWatch >= 0) {
        aboveChanged = true;
        if (event->mask & IN_IGNORED) b.parentWatch = -1;
        continue;
      }
      if (event->wd != b.folderWatch || b.folderWatch < 0) continue;  // an earlier watch's
      if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT)) {
        folderWent = true;
        continue;
      }
      if (event->len == 0) continue;  // the folder's own details
      std::string name(event->name);  // NUL-padded
      if (event->mask & (IN_CREATE | IN_MOVED_TO)) {
        changes.push_back({FolderChange::Kind::Added, std::move(name)});
      } else if (event->mask & (IN_DELETE | IN_MOVED_FROM)) {
        changes.push_back({FolderChange::Kind::Removed, std::move(name)});
      } else {
        changes.push_back({FolderChange::Kind::Changed, std::move(name)});
      }
    }
  }
  if (folderWent) {
    // A folder moved away keeps its kernel watch, which would follow it elsewhere: the path is
    // what is watched, so the watch ends here and waits above it.
    b.removeWatch(b.folderWatch);
    changes.push_back({FolderChange::Kind::FolderGone, {}});
    if (b.follow(path_)) changes.push_back({FolderChange::Kind::FolderBack, {}});
    return;
  }
  if (aboveChanged && b.folderWatch < 0 && b.follow(path_)) {
    changes.push_back({FolderChange::Kind::FolderBack, {}});
  }
}

}  // namespace tessaview
