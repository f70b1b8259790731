#pragma once

// Internal to the Qt widgets: tells what changed in one folder, a burst of changes at a time,
// on the event loop.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <memory>
#include <string>
#include <vector>

#include "tessaview/files/folder_watch.hpp"

class QSocketNotifier;

namespace tessaview {

// The headless folder watch (tessaview/files/folder_watch.hpp) read on the event loop: changes()
// gives what changed once no further change has come for the quiet period, or at the latest
// kLongestDelayMilliseconds after the first change of a burst that does not settle, so that a
// burst of thousands of changes comes in a handful of signals. The path is followed: the folder
// going and a folder standing at the path again are changes too.
class FolderWatchNotifier : public QObject {
  Q_OBJECT

 public:
  static constexpr int kQuietMilliseconds = 10;
  static constexpr int kLongestDelayMilliseconds = 250;

  explicit FolderWatchNotifier(QObject* parent = nullptr);
  ~FolderWatchNotifier() override;

  // Watches folder instead of the one before; "" watches none. A folder that cannot be watched
  // (a text no folder is named by, out of watches) is not, and gives no signal.
  void setFolder(const std::u16string& folder);
  const std::u16string& folder() const { return folder_; }
  // Whether the folder, or the path it stood at, is watched.
  bool isWatching() const { return watching_; }
  // Other delays than kQuietMilliseconds and kLongestDelayMilliseconds (for comparing).
  void setDelays(int quietMilliseconds, int longestDelayMilliseconds) {
    quietMilliseconds_ = quietMilliseconds;
    longestDelayMilliseconds_ = longestDelayMilliseconds;
  }

 signals:
  void changed(const std::vector<tessaview::FolderChange>& changes);

 private:
  void readChanges();
  void noteChange();

  std::u16string folder_;
  bool watching_ = false;
  std::unique_ptr<tessaview::FolderWatch> watch_;
  QSocketNotifier* notifier_ = nullptr;
  std::vector<FolderChange> pending_;
  int quietMilliseconds_ = kQuietMilliseconds;
  int longestDelayMilliseconds_ = kLongestDelayMilliseconds;
  QTimer quiet_;
  QElapsedTimer burst_;
};

}  // namespace tessaview
