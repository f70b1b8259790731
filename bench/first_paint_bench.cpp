// The first paint of a large folder in the widget, beside its baseline in the same run:
//   headless    the control on a site without a window lists the folder (Path assigned)
//   first_paint a window with the control, shown, is given the folder's Path, and the list is
//               drawn once: the listing, the widget's model reset, the layout of the rows and
//               one paint of those in view, as a user waits for them
// Aim: first_paint of the 1M-file folder under 1.5 s. 100k by default; the 1M case runs when a
// --benchmark_filter picks it (--benchmark_filter=/1000000).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <map>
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

std::map<int, double> headlessSeconds;

double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void BM_HeadlessListing(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  const std::string folder = bench::generatedFolder(files);
  double seconds = 0;
  for (auto _ : state) {
    HeadlessContainer site;
    Tessaview control(site);
    control.UserControl_InitProperties();
    const double begin = wallSeconds();
    control.setPath(decodeFileName(folder));
    const double elapsed = wallSeconds() - begin;
    seconds += elapsed;
    state.SetIterationTime(elapsed);  // the window and the rows are made and freed outside it
    state.counters["rows"] = control.ListItems()->Count();
  }
  headlessSeconds[files] = seconds / static_cast<double>(state.iterations());
}

void BM_FirstPaint(benchmark::State& state) {
  const int files = static_cast<int>(state.range(0));
  const std::string folder = bench::generatedFolder(files);
  double seconds = 0;
  for (auto _ : state) {
    RunTimeErrorReport errors;
    ControlSite site(errors, std::make_shared<Font>());
    site.createTessaview(nullptr);
    site.resize(385, 281);
    site.show();
    QApplication::processEvents();
    Tessaview& control = site.control();
    ListViewWidget& widget = site.listViewWidget();
    const double begin = wallSeconds();
    control.setPath(decodeFileName(folder));
    widget.viewport()->repaint();  // lays out the rows, then paints those in view
    const double elapsed = wallSeconds() - begin;
    seconds += elapsed;
    state.SetIterationTime(elapsed);
    state.counters["rows"] = widget.model()->rowCount();
  }
  seconds /= static_cast<double>(state.iterations());
  state.counters["first_paint_s"] = seconds;
  if (headlessSeconds.count(files) != 0)
    state.counters["ratio_to_headless"] = seconds / headlessSeconds[files];
}

BENCHMARK(BM_HeadlessListing)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstPaint)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessaview
