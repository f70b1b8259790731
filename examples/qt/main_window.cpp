#include "main_window.hpp"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWidget>

#include "tessaview/control/tessaview.hpp"
#include "tessaview/listview/list_items.hpp"
#include "tessaview/qt/control_site.hpp"
#include "tessaview/qt/qt_font.hpp"
#include "tessaview/qt/run_time_error_report.hpp"

namespace {

std::u16string toU16(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<size_t>(text.size())};
}

}  // namespace

MainWindow::MainWindow(const QString& folder, const QString& pattern)
    : errors_(new tessaview::RunTimeErrorReport(this, this)),
      patternEdit_(new QLineEdit(pattern)),
      rowCount_(new QLabel) {
  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  layout->addWidget(patternEdit_);
  // The site is the control's container; it owns the control and the list widget that draws it.
  site_ = new tessaview::ControlSite(*errors_, tessaview::fontFromQFont(QApplication::font()));
  layout->addWidget(site_, 1);
  setCentralWidget(central);
  statusBar()->addWidget(rowCount_);
  resize(720, 480);

  // A run-time error is reported by the run time's report (a message box and stderr) and the
  // window goes on, with the rows listed before the error.
  errors_->guard([&] {
    site_->createTessaview(nullptr);
    tessaview::Tessaview& control = site_->control();
    control.setPattern(toU16(pattern));
    control.setPath(toU16(folder));
  });
  showRowCount();
  connect(patternEdit_, &QLineEdit::editingFinished, this, &MainWindow::applyPattern);
}

MainWindow::~MainWindow() = default;

QString MainWindow::statusText() const { return rowCount_->text(); }

void MainWindow::applyPattern() {
  errors_->guard([&] { site_->control().setPattern(toU16(patternEdit_->text())); });
  showRowCount();
}

void MainWindow::showRowCount() {
  const int count = site_->control().ListItems()->Count();
  rowCount_->setText(count == 1 ? tr("1 file") : tr("%1 files").arg(count));
}
