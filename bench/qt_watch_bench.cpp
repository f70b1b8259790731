// The watch on the form's site with the list view widget drawing it, beside its baselines in the
// same run:
//   one creation, 1M files   a file created in a watched folder of 1M files until its row is
//                            shown (the row inserted in place and the list repainted), wall and
//                            CPU time; beside it the full listing of the folder (and one paint)
//                            that the watch made before it applied names in place
//   a burst, 100k files      10,000 files created by another thread in a watched folder of 100k
//                            until every row is shown; beside it the same burst with the
//                            watch's coalesced refreshes of before (200 ms quiet, at most 1 s
//                            late, each a full listing). Both end with rows identical to a fresh
//                            listing (counter identical = 1).
//   one insert, the tree alone  Qt's tree view, set up as the list view widget sets it up (one
//                            row height for all, no root decoration), showing a model that holds
//                            nothing but a row count, with one row inserted in the middle and the
//                            view repainted: the floor under the one-creation case, which the tree
//                            view's layout of every row after an insert puts at about 25 ms of
//                            CPU at 1M whatever the model
// The 1M cases run only when a --benchmark_filter picks them (--benchmark_filter=/1000000).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QTreeView>
#include <chrono>
#include <ctime>
#include <functional>
#include <string>
#include <thread>

#include "bench/generated_folder.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/control/tessaview.hpp"
#include "tessaview/qt/control_site.hpp"
#include "tessaview/qt/internal/folder_watch.hpp"
#include "tessaview/qt/list_view_item_model.hpp"
#include "tessaview/qt/list_view_widget.hpp"
#include "tessaview/qt/qt_font.hpp"
#include "tessaview/qt/run_time_error_report.hpp"

namespace tessaview {
namespace {

double processCpuSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void createFile(const std::string& path) {
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (file >= 0) ::close(file);
}

// Runs the event loop, sleeping in it, until done() holds (checked after each model change and
// every 50 ms) or 60 s have passed.
void waitUntil(QAbstractItemModel& model, const std::function<bool()>& done) {
  if (done()) return;
  QEventLoop loop;
  const auto check = [&] {
    if (done()) loop.quit();
  };
  const auto inserted = QObject::connect(&model, &QAbstractItemModel::rowsInserted, &loop, check);
  const auto removed = QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &loop, check);
  const auto reset = QObject::connect(&model, &QAbstractItemModel::modelReset, &loop, check);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, check);
  poll.start(50);
  QTimer::singleShot(60'000, &loop, &QEventLoop::quit);
  loop.exec();
  QObject::disconnect(inserted);
  QObject::disconnect(removed);
  QObject::disconnect(reset);
}

// Lets the watch apply whatever is still due.
void settle(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

struct WatchedSite {
  RunTimeErrorReport errors;
  ControlSite site{errors, std::make_shared<Font>()};
  std::string folder;

  explicit WatchedSite(int files) : folder(bench::generatedFolder(files)) {
    site.createTessaview(nullptr);
    site.resize(385, 281);
    site.show();
    site.control().setPath(decodeFileName(folder));
    site.listViewWidget().viewport()->repaint();
  }
  Tessaview& control() { return site.control(); }
  ListViewWidget& widget() { return site.listViewWidget(); }
  int rows() { return site.listViewWidget().model()->rowCount(); }
};

void BM_FullListingAndPaint(benchmark::State& state) {
  WatchedSite watched(static_cast<int>(state.range(0)));
  const double cpuBefore = processCpuSeconds();
  for (auto _ : state) {
    watched.control().Refresh();
    watched.widget().viewport()->repaint();
  }
  state.counters["cpu_ms"] =
      (processCpuSeconds() - cpuBefore) * 1e3 / static_cast<double>(state.iterations());
  state.counters["rows"] = watched.rows();
}

void BM_WatchOneCreation(benchmark::State& state) {
  WatchedSite watched(static_cast<int>(state.range(0)));
  watched.widget().setWatching(true);
  const int rows = watched.rows();
  double cpu = 0;
  int created = 0;
  for (auto _ : state) {
    const std::string name = "zz-watch-bench-" + std::to_string(created++) + ".txt";
    const std::string path = watched.folder + "/" + name;
    const double cpuBefore = processCpuSeconds();
    createFile(path);
    waitUntil(*watched.widget().model(), [&] { return watched.rows() == rows + 1; });
    watched.widget().viewport()->repaint();
    cpu += processCpuSeconds() - cpuBefore;
    state.PauseTiming();
    ::unlink(path.c_str());
    waitUntil(*watched.widget().model(), [&] { return watched.rows() == rows; });
    state.ResumeTiming();
  }
  state.counters["cpu_ms"] = cpu * 1e3 / static_cast<double>(state.iterations());
  state.counters["rows"] = watched.rows();
}

// A model of rows that only counts them, each cell the same short text.
class CountedRows : public QAbstractTableModel {
 public:
  explicit CountedRows(int rows) : rows_(rows) {}
  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : rows_;
  }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : 5;
  }
  QVariant data(const QModelIndex& index, int role) const override {
    return role == Qt::DisplayRole && index.isValid() ? QVariant(QStringLiteral("FILE.TXT"))
                                                      : QVariant();
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren
                           : Qt::NoItemFlags;
  }
  void insertOne(int row) {
    beginInsertRows({}, row, row);
    ++rows_;
    endInsertRows();
  }
  void removeOne(int row) {
    beginRemoveRows({}, row, row);
    --rows_;
    endRemoveRows();
  }

 private:
  int rows_;
};

void BM_TreeViewOneInsert(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  CountedRows model(rows);
  QTreeView view;
  view.setRootIsDecorated(false);
  view.setItemsExpandable(false);
  view.setUniformRowHeights(true);
  view.setModel(&model);
  view.resize(385, 281);
  view.show();
  view.viewport()->repaint();
  double cpu = 0;
  for (auto _ : state) {
    const double cpuBefore = processCpuSeconds();
    model.insertOne(rows / 2);
    // The event loop runs the view's delayed layout, as it does for the widget's insert.
    QCoreApplication::processEvents();
    view.viewport()->repaint();
    cpu += processCpuSeconds() - cpuBefore;
    state.PauseTiming();
    model.removeOne(rows / 2);
    QCoreApplication::processEvents();
    view.viewport()->repaint();
    state.ResumeTiming();
  }
  state.counters["cpu_ms"] = cpu * 1e3 / static_cast<double>(state.iterations());
  state.counters["rows"] = model.rowCount();
}

constexpr int kBurst = 10'000;

// The burst from another thread, as another program would make it, until every row is shown.
void runBurst(benchmark::State& state, WatchedSite& watched) {
  const int rows = watched.rows();
  bool identical = true;
  int round = 0;
  for (auto _ : state) {
    const std::string prefix = watched.folder + "/burst-" + std::to_string(round++) + "-";
    std::thread maker([&] {
      for (int i = 0; i < kBurst; ++i) createFile(prefix + std::to_string(i) + ".txt");
    });
    waitUntil(*watched.widget().model(), [&] { return watched.rows() == rows + kBurst; });
    maker.join();
    watched.widget().viewport()->repaint();
    state.PauseTiming();
    settle(1200);
    std::u16string shown;
    for (int32_t i = 1; i <= watched.control().ListItems()->Count(); ++i) {
      for (int column = 0; column <= ListView::kTagColumn; ++column)
        shown.append(watched.control().listView().textAt(i, column)).push_back(u'|');
    }
    watched.control().Refresh();
    std::u16string fresh;
    for (int32_t i = 1; i <= watched.control().ListItems()->Count(); ++i) {
      for (int column = 0; column <= ListView::kTagColumn; ++column)
        fresh.append(watched.control().listView().textAt(i, column)).push_back(u'|');
    }
    identical = identical && shown == fresh;
    for (int i = 0; i < kBurst; ++i) ::unlink((prefix + std::to_string(i) + ".txt").c_str());
    waitUntil(*watched.widget().model(), [&] { return watched.rows() == rows; });
    settle(1200);
    state.ResumeTiming();
  }
  state.counters["identical"] = identical ? 1 : 0;
  state.counters["rows"] = watched.rows();
}

void BM_BurstInPlace(benchmark::State& state) {
  WatchedSite watched(static_cast<int>(state.range(0)));
  watched.widget().setWatching(true);
  runBurst(state, watched);
}

// Before: every coalesced signal listed the folder again, keeping the place by name.
void BM_BurstCoalescedRefreshes(benchmark::State& state) {
  WatchedSite watched(static_cast<int>(state.range(0)));
  FolderWatchNotifier watch;
  watch.setDelays(200, 1000);
  QObject::connect(&watch, &FolderWatchNotifier::changed, &watch, [&] {
    watched.widget().refreshKeepingPlace([&] { watched.control().Refresh(); });
  });
  watch.setFolder(decodeFileName(watched.folder));
  runBurst(state, watched);
}

BENCHMARK(BM_FullListingAndPaint)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_WatchOneCreation)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TreeViewOneInsert)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_WatchOneCreation)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_TreeViewOneInsert)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BurstCoalescedRefreshes)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BurstInPlace)->Arg(100'000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace tessaview
