#include "tessaview/qt/internal/folder_watch.hpp"

#include <QSocketNotifier>
#include <algorithm>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"

namespace tessaview {

FolderWatchNotifier::FolderWatchNotifier(QObject* parent)
    : QObject(parent), watch_(std::make_unique<tessaview::FolderWatch>()) {
  quiet_.setSingleShot(true);
  connect(&quiet_, &QTimer::timeout, this, [this] {
    burst_.invalidate();
    std::vector<FolderChange> changes;
    changes.swap(pending_);
    if (!changes.empty()) emit changed(changes);
  });
  // Where the system has no watch the list is as fresh as its last refresh.
  if (watch_->handleKind() == tessaview::FolderWatch::HandleKind::ReadableDescriptor) {
    notifier_ = new QSocketNotifier(static_cast<qintptr>(watch_->waitHandle()),
                                    QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readChanges(); });
  }
}

FolderWatchNotifier::~FolderWatchNotifier() = default;

void FolderWatchNotifier::setFolder(const std::u16string& folder) {
  quiet_.stop();
  burst_.invalidate();
  pending_.clear();
  folder_ = folder;
  watching_ = false;
  std::string bytes;
  try {
    bytes = folder.empty() ? std::string() : encodeFileName(folder);
  } catch (const RuntimeError&) {
    bytes.clear();  // a text no folder can be named by is no folder to watch
  }
  watching_ = watch_->setFolder(bytes);
}

void FolderWatchNotifier::readChanges() {
  const std::size_t before = pending_.size();
  watch_->readChanges(pending_);
  if (pending_.size() != before) noteChange();
}

void FolderWatchNotifier::noteChange() {
  if (!burst_.isValid()) burst_.start();
  // The quiet period starts again with each change, but never past the longest delay.
  const qint64 left = longestDelayMilliseconds_ - burst_.elapsed();
  quiet_.start(static_cast<int>(std::max<qint64>(0, std::min<qint64>(quietMilliseconds_, left))));
}

}  // namespace tessaview
