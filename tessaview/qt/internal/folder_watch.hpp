#pragma once

// Internal to the Qt widgets: tells when the files of one folder change, once a burst of
// changes has settled.

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <string>

class QSocketNotifier;

namespace tessaview {

// Watches one folder (by its exact bytes) for files that appear, disappear, are renamed or
// change, and raises changed() once no further change has come for the quiet period, or at the
// latest a second after the first change of a burst that does not settle: a burst of thousands
// of changes gives a handful of signals, never more than a few a second. The folder itself
// going or being moved is a change too, after which nothing is watched until setFolder.
//
// One inotify instance per watch, read on the event loop; nothing runs in between.
class FolderWatch : public QObject {
  Q_OBJECT

 public:
  static constexpr int kQuietMilliseconds = 200;
  static constexpr int kLongestDelayMilliseconds = 1000;

  explicit FolderWatch(QObject* parent = nullptr);
  ~FolderWatch() override;

  // Watches folder instead of the one before; "" watches none. A folder that cannot be watched
  // (missing, unreadable, out of watches) is not, and gives no signal.
  void setFolder(const std::u16string& folder);
  const std::u16string& folder() const { return folder_; }
  bool isWatching() const { return watch_ >= 0; }

 signals:
  void changed();

 private:
  void readEvents();
  void noteChange();
  void stopWatching();

  std::u16string folder_;
  int inotify_ = -1;
  int watch_ = -1;
  QSocketNotifier* notifier_ = nullptr;
  QTimer quiet_;
  QElapsedTimer burst_;
};

}  // namespace tessaview
