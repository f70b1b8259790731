#include "tessaview/qt/tessaview_widget.hpp"

#include <QApplication>
#include <QEvent>
#include <QItemSelectionModel>
#include <QMetaMethod>
#include <QMetaObject>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/control/tessaview.hpp"
#include "tessaview/qt/accessibility.hpp"
#include "tessaview/qt/control_site.hpp"
#include "tessaview/qt/list_view_item_model.hpp"
#include "tessaview/qt/list_view_widget.hpp"
#include "tessaview/qt/logging.hpp"
#include "tessaview/qt/qt_font.hpp"
#include "tessaview/qt/run_time_error_report.hpp"

namespace tessaview {
namespace {

// The size of a newly placed control, 4800 x 3600 twips, in pixels at 96 dots per inch.
constexpr QSize kDesignSize(320, 240);

QString toQString(const std::u16string& text) { return QString::fromStdU16String(text); }

}  // namespace

// An asynchronous listing: the control's prepared listing and what it tells when it ends.
struct TessaviewWidget::Pending {
  std::shared_ptr<Tessaview::PreparedListing> listing;
  std::u16string changed;
};

// The one thread that runs the asynchronous listings, one after another: a listing stopped by a
// newer one ends within a look-up, so the newer one has the look-up threads to itself. Each
// listing that ends is handed back to the widget on the GUI thread.
class TessaviewWidget::Lister {
 public:
  explicit Lister(TessaviewWidget* widget) : widget_(widget) {}
  ~Lister() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
      for (const auto& pending : queue_) pending->listing->stop.store(true);
      if (running_) running_->listing->stop.store(true);
    }
    wake_.notify_all();
    if (thread_.joinable()) thread_.join();
  }

  // Queues the listing, stopping those before it; false when no thread could be started.
  bool start(const std::shared_ptr<Pending>& pending) {
    {
      const std::lock_guard lock(mutex_);
      for (const auto& older : queue_) older->listing->stop.store(true);
      if (running_) running_->listing->stop.store(true);
      queue_.clear();  // never run: each is told as stopped
      queue_.push_back(pending);
    }
    wake_.notify_all();
    if (thread_.joinable()) return true;
    try {
      thread_ = std::thread([this] { serve(); });
    } catch (const std::system_error&) {
      const std::lock_guard lock(mutex_);
      queue_.clear();
      return false;
    }
    return true;
  }

 private:
  void serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      if (stopping_) return;
      running_ = queue_.front();
      queue_.pop_front();
      const std::shared_ptr<Pending> pending = running_;
      lock.unlock();
      pending->listing->run();
      QMetaObject::invokeMethod(
          widget_, [widget = widget_, pending] { widget->finishListing(pending); },
          Qt::QueuedConnection);
      lock.lock();
      running_ = nullptr;
    }
  }

  TessaviewWidget* widget_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Pending>> queue_;
  std::shared_ptr<Pending> running_;
  bool stopping_ = false;
  std::thread thread_;
};

TessaviewWidget::TessaviewWidget(QWidget* parent)
    : QWidget(parent),
      errors_(new RunTimeErrorReport(this, this)),
      site_(new ControlSite(*errors_, fontFromQFont(font()), this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(site_);
  site_->createTessaview(nullptr);
  setFocusProxy(&site_->listViewWidget());
  setAccessibleRole(*this, QAccessible::Grouping);
  setAccessibleName(tr("File list"));
  toldPath_ = path();
  toldPattern_ = pattern();
  toldMultiSelection_ = multiSelection();
  errors_->setHandler([this](const RuntimeError& error) {
    if (isSignalConnected(QMetaMethod::fromSignal(&TessaviewWidget::runtimeError))) {
      emit runtimeError(error.number(), QString::fromUtf8(error.what()));
    } else {
      qCWarning(tessaviewLog, "Run-time error %d: %s", error.number(),
                terminalUtf8(decodeFileName(error.fullMessage())).c_str());
    }
    return true;
  });
  connectSignals();
}

// The site and its control refer to the report, so they go first; the listing thread first of
// all, since it hands its listings to this widget.
TessaviewWidget::~TessaviewWidget() {
  lister_.reset();
  errors_->setHandler(nullptr);
  delete site_;
}

void TessaviewWidget::setAsynchronous(bool asynchronous) {
  if (asynchronous == asynchronous_) return;
  asynchronous_ = asynchronous;
  emit asynchronousChanged(asynchronous);
}

void TessaviewWidget::startListing(std::u16string path, std::u16string pattern,
                                   std::u16string changed) {
  if (!lister_) lister_ = std::make_unique<Lister>(this);
  auto pending = std::make_shared<Pending>();
  pending->listing = control().prepareListing(std::move(path), std::move(pattern));
  pending->changed = std::move(changed);
  pending_ = pending;
  if (!lister_->start(pending)) {
    // No thread to be had: listed here and now, as in the synchronous mode.
    pending->listing->run();
    finishListing(pending);
  }
}

void TessaviewWidget::finishListing(const std::shared_ptr<Pending>& pending) {
  if (pending != pending_) return;  // a newer request stopped it
  // The control is inside a synchronous listing of its own (one of its members was called):
  // these rows go in once it has ended.
  if (control().listingUnderWay()) {
    QTimer::singleShot(10, this, [this, pending] { finishListing(pending); });
    return;
  }
  pending_ = nullptr;
  const bool listed = run([&] { control().completeListing(*pending->listing, pending->changed); });
  // An assignment's change notice has told listingFinished; a refresh tells it here.
  if (listed && pending->changed.empty()) emit listingFinished(rowCount());
}

void TessaviewWidget::stopListing() {
  if (pending_) pending_->listing->stop.store(true);
}

void TessaviewWidget::connectSignals() {
  connect(site_, &ControlSite::changeNotified, this, &TessaviewWidget::changeNoticed);
  ListViewWidget& view = site_->listViewWidget();
  connect(&view, &QAbstractItemView::activated, this, [this](const QModelIndex& index) {
    if (index.isValid()) emit fileActivated(filePathAt(index));
  });
  connect(&view, &ListViewWidget::contextMenuRequested, this,
          [this](int row, const QPoint& globalPosition) {
            emit contextMenuRequested(row, row < 0 ? QString() : filePath(row), globalPosition);
          });
  connect(view.selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) { emit currentFileChanged(filePathAt(current)); });
}

// ---------------------------------------------------------------------------------------------
// Properties

QString TessaviewWidget::path() const { return toQString(control().Path()); }

void TessaviewWidget::setPath(const QString& path) {
  if (asynchronous_) {
    startListing(path.toStdU16String(),
                 pending_ ? pending_->listing->pattern() : control().Pattern(), u"Path");
    return;
  }
  run([&] { control().setPath(path.toStdU16String()); });
}

QString TessaviewWidget::pattern() const { return toQString(control().Pattern()); }

void TessaviewWidget::setPattern(const QString& pattern) {
  if (asynchronous_) {
    startListing(pending_ ? pending_->listing->path() : control().Path(), pattern.toStdU16String(),
                 u"Pattern");
    return;
  }
  run([&] { control().setPattern(pattern.toStdU16String()); });
}

bool TessaviewWidget::isWatching() const { return site_->listViewWidget().isWatching(); }

void TessaviewWidget::setWatching(bool watching) {
  // Watching has no told value, so this comparison is what keeps a repeated assignment silent.
  if (watching == isWatching()) return;
  site_->listViewWidget().setWatching(watching);
  emit watchingChanged(watching);
}

bool TessaviewWidget::multiSelection() const { return control().MultiSelect(); }

void TessaviewWidget::setMultiSelection(bool multiSelection) {
  run([&] { control().setMultiSelect(multiSelection); });
}

void TessaviewWidget::refresh() {
  if (asynchronous_) {
    if (pending_) {
      startListing(pending_->listing->path(), pending_->listing->pattern(), pending_->changed);
    } else {
      startListing(control().Path(), control().Pattern(), u"");
    }
    return;
  }
  if (run([this] { control().Refresh(); })) emit listingFinished(rowCount());
}

// Every successful assignment ends with the control's change notice; Path and Pattern have
// listed by then.
void TessaviewWidget::changeNoticed(const QString& name) {
  // Property signals go out before listingFinished. Assigning the same path again emits only the
  // latter.
  tellChangedProperties();
  const std::u16string property = name.toStdU16String();
  if (equalsIgnoringCase(property, u"Path") || equalsIgnoringCase(property, u"Pattern")) {
    emit listingFinished(rowCount());
  }
}

void TessaviewWidget::tellChangedProperties() {
  // Path and Pattern are stored before the listing, so a failed listing changes them too.
  if (const QString now = path(); now != toldPath_) {
    // Stored before the signal, so a slot that assigns a property again does not get this same
    // change told twice.
    toldPath_ = now;
    emit pathChanged(now);
  }
  if (const QString now = pattern(); now != toldPattern_) {
    toldPattern_ = now;
    emit patternChanged(now);
  }
  if (const bool now = multiSelection(); now != toldMultiSelection_) {
    toldMultiSelection_ = now;
    emit multiSelectionChanged(now);
  }
}

template <typename Action>
bool TessaviewWidget::run(Action&& action) {
  const bool ranToEnd = errors_->guard(std::forward<Action>(action));
  // Needed after a failure too, when no change notice has come to tell a path that was already
  // stored.
  tellChangedProperties();
  return ranToEnd;
}

// ---------------------------------------------------------------------------------------------
// Rows

int TessaviewWidget::rowCount() const { return model()->rowCount(); }

QString TessaviewWidget::filePathAt(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  return index.data(ListViewItemModel::FilePathRole).toString();
}

QString TessaviewWidget::filePath(int row) const { return filePathAt(model()->index(row, 0)); }

QString TessaviewWidget::currentFilePath() const { return filePathAt(view()->currentIndex()); }

QStringList TessaviewWidget::selectedFilePaths() const {
  // Gives one index per fully selected row, in no promised order: rows picked as 5, 2, 3 must come
  // out as 2, 3, 5.
  QModelIndexList rows = view()->selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QStringList paths;
  paths.reserve(rows.size());
  for (const QModelIndex& row : std::as_const(rows)) paths.append(filePathAt(row));
  return paths;
}

QByteArray TessaviewWidget::filePathBytes(int row) const { return model()->filePathBytes(row); }

QList<QUrl> TessaviewWidget::selectedFileUrls() const {
  QModelIndexList rows = view()->selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  QList<QUrl> urls;
  urls.reserve(rows.size());
  for (const QModelIndex& row : std::as_const(rows)) urls.append(model()->fileUrl(row.row()));
  return urls;
}

ListViewItemModel* TessaviewWidget::model() const { return &site_->listViewWidget().itemModel(); }

QAbstractItemView* TessaviewWidget::view() const { return &site_->listViewWidget(); }

Tessaview& TessaviewWidget::control() const { return site_->control(); }

// A twip is 1/1440 inch, so 4800 / 1440 * 96 = 320 and 3600 / 1440 * 96 = 240.
QSize TessaviewWidget::sizeHint() const { return kDesignSize; }

// A font given to the widget is the list's font, as a Qt program expects of a widget.
void TessaviewWidget::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::FontChange) {
    // Qt also sends this event when an inherited font changes, so the list follows its parent's
    // font unless the widget has its own.
    run([this] { control().setFont(fontFromQFont(font())); });
  }
}

}  // namespace tessaview
