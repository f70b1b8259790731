// The main of the Qt tests: one QApplication under the offscreen platform for all of a program's
// tests, with the font substitutions the program registers.
#include <gtest/gtest.h>

#include <QApplication>

#include "tessaview/qt/qt_font.hpp"

// Read by LeakSanitizer in sanitizer builds (and by nothing otherwise). Qt's font database asks
// fontconfig for fallback faces for characters its face lacks (U+202E, say), and part of what
// fontconfig returns is freed by neither: every frame of those reports is inside libfontconfig.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tessaview-test"));
  tessaview::registerFontSubstitutions();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
