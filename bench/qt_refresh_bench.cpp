// The control's refresh of one folder of 100k files, three ways in one run:
//   headless  the control on a site without a window
//   widget    the control on the form's site with the list view widget drawing it: the refresh,
//             the widget's model reset, its layout of the rows and one paint of what is in view
//   widget, keeping the place   the same as F5 and the watch run it: the selection, the current
//             row and the scroll position kept by file name
// The aim is a widget refresh within 1.2x of the headless one (see the ratio counters).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/generated_folder.hpp"
#include "tessaview/automation/headless_container.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/control/tessaview.hpp"
#include "tessaview/qt/control_site.hpp"
#include "tessaview/qt/list_view_widget.hpp"
#include "tessaview/qt/qt_font.hpp"
#include "tessaview/qt/run_time_error_report.hpp"

namespace tessaview {
namespace {

constexpr int kFiles = 100'000;
// Over every repetition of the headless benchmark, so that the ratios compare with its mean.
double headlessSeconds = 0;
double headlessRefreshes = 0;

void BM_HeadlessRefresh(benchmark::State& state) {
  const std::string folder = bench::generatedFolder(kFiles);
  HeadlessContainer site;
  Tessaview control(site);
  control.UserControl_InitProperties();
  control.setPath(decodeFileName(folder));
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) control.Refresh();
  headlessSeconds +=
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  headlessRefreshes += static_cast<double>(state.iterations());
  state.counters["rows"] = control.ListItems()->Count();
}

// The rows, and the time per refresh beside the headless one's.
void countWidgetRefreshes(benchmark::State& state, const ListViewWidget& widget,
                          std::chrono::steady_clock::time_point start) {
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(state.iterations());
  state.counters["rows"] = widget.model()->rowCount();
  if (headlessRefreshes > 0)
    state.counters["ratio_to_headless"] = seconds / (headlessSeconds / headlessRefreshes);
}

// A Tessaview at its design size on a shown site, listing the benchmark's folder.
struct ListedSite {
  RunTimeErrorReport errors;
  ControlSite site{errors, std::make_shared<Font>()};

  ListedSite() {
    site.createTessaview(nullptr);
    site.resize(385, 281);
    site.show();
    site.control().setPath(decodeFileName(bench::generatedFolder(kFiles)));
  }
};

void BM_WidgetRefresh(benchmark::State& state) {
  ListedSite listed;
  Tessaview& control = listed.site.control();
  ListViewWidget& widget = listed.site.listViewWidget();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    control.Refresh();
    widget.viewport()->repaint();  // lays out the rows, then paints those in view
  }
  countWidgetRefreshes(state, widget, start);
}

void BM_WidgetRefreshKeepingPlace(benchmark::State& state) {
  ListedSite listed;
  Tessaview& control = listed.site.control();
  ListViewWidget& widget = listed.site.listViewWidget();
  const QModelIndex middle = widget.model()->index(kFiles / 2, 0);
  widget.selectionModel()->setCurrentIndex(
      middle, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  widget.scrollTo(middle, QAbstractItemView::PositionAtTop);
  const auto refresh = [&control] { control.Refresh(); };
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    widget.refreshKeepingPlace(refresh);
    widget.viewport()->repaint();
  }
  countWidgetRefreshes(state, widget, start);
}

BENCHMARK(BM_HeadlessRefresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WidgetRefresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WidgetRefreshKeepingPlace)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessaview
