// The main of the Qt tests: one QApplication under the offscreen platform for all of a program's
// tests, with the font substitutions the program registers.
#include <gtest/gtest.h>

#include <QApplication>

#include "tessaview/qt/qt_font.hpp"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  QApplication::setApplicationName(QStringLiteral("tessaview-test"));
  tessaview::registerFontSubstitutions();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
