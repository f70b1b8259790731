// tessaview-example-qt [--list-once] [FOLDER [PATTERN]]
//
// Opens a window listing FOLDER (default: the current folder) with PATTERN (default "*.*").
// --list-once shows the window, prints the status bar's row count and ends; the test suite runs
// it so.
#include <QApplication>
#include <QDir>
#include <QStringList>
#include <cstdio>

#include "main_window.hpp"
#include "tessaview/qt/tessaview_widget.hpp"

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QStringList arguments = QApplication::arguments().mid(1);
  const bool listOnce = arguments.removeAll(QStringLiteral("--list-once")) > 0;
  if (arguments.size() > 2) {
    std::fputs("usage: tessaview-example-qt [--list-once] [FOLDER [PATTERN]]\n", stderr);
    return 2;
  }

  MainWindow window(arguments.value(1, QStringLiteral("*.*")));
  window.files().setPath(arguments.value(0, QDir::currentPath()));
  window.show();
  if (listOnce) {
    QCoreApplication::processEvents();
    std::printf("%s\n", qPrintable(window.rowCountText()));
    return 0;
  }
  return QApplication::exec();
}
