#pragma once

// A test fixture: the Qt face of the control alone in a window of its own, its model under Qt's
// model tester in fatal mode, and a temporary folder that the test fills.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QAbstractItemView>
#include <QApplication>
#include <QMessageBox>
#include <QPoint>
#include <QString>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "tessaview/qt/tessaview_widget.hpp"
#include "tests/support/temp_folder.hpp"

namespace tessaview::test {

class WidgetWindowTest : public ::testing::Test {
 protected:
  // Puts the widget in its window and shows it (a fatal failure where the window never shows).
  void showWidget() {
    window_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window_.get());
    files_ = new TessaviewWidget(window_.get());
    layout->addWidget(files_);
    tester_ = std::make_unique<QAbstractItemModelTester>(
        files_->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    window_->resize(480, 320);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
  }

  void TearDown() override {
    tester_.reset();
    // Message boxes the run time opened belong to no test.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
      if (qobject_cast<QMessageBox*>(widget) != nullptr) delete widget;
    }
  }

  QString folder() const { return QString::fromStdString(folder_.path()); }
  QString pathOf(const char* name) const { return folder() + "/" + name; }
  QPoint centreOfRow(int row) const {
    return files_->view()->visualRect(files_->model()->index(row, 0)).center();
  }

  TempFolder folder_;
  std::unique_ptr<QWidget> window_;
  TessaviewWidget* files_ = nullptr;
  std::unique_ptr<QAbstractItemModelTester> tester_;
};

}  // namespace tessaview::test
