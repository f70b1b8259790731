// The main of every benchmark executable that draws with Qt: an application on the offscreen
// platform unless another is asked for, with the list's font substitutions.

#include <QApplication>

#include "bench/benchmark_runner.hpp"
#include "tessaview/qt/qt_font.hpp"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  tessaview::registerFontSubstitutions();
  return tessaview::bench::runBenchmarks(argc, argv);
}
