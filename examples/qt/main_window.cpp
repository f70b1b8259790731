/*
 * Builds a window in which edits to a pattern reach the file list and the list's signals come back
 * as status bar text. The constructor wires both directions before it applies the first pattern;
 * after that the signals drive everything.
 */
#include "main_window.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWidget>

#include "tessaview/qt/tessaview_widget.hpp"

MainWindow::MainWindow(const QString& pattern)
    : patternEdit_(new QLineEdit(pattern)),
      files_(new tessaview::TessaviewWidget),
      rowCount_(new QLabel) {
  // None of these widgets is given a parent here; the layout, setCentralWidget and
  // addPermanentWidget take them over, so the window's destruction deletes them.
  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  layout->addWidget(patternEdit_);
  layout->addWidget(files_, 1);
  setCentralWidget(central);
  statusBar()->addPermanentWidget(rowCount_);
  resize(720, 480);

  using tessaview::TessaviewWidget;
  connect(patternEdit_, &QLineEdit::editingFinished, files_,
          [this] { files_->setPattern(patternEdit_->text()); });
  connect(files_, &TessaviewWidget::listingFinished, this, &MainWindow::showRowCount);
  connect(files_, &TessaviewWidget::fileActivated, this,
          [this](const QString& path) { statusBar()->showMessage(tr("Activated %1").arg(path)); });
  // Connected, a run-time error comes here instead of the run time's message box; the rows
  // listed before it stay.
  connect(files_, &TessaviewWidget::runtimeError, this, [this](int number, const QString& message) {
    // The message is filled in last, so a "%1" inside it is not taken for a placeholder.
    statusBar()->showMessage(tr("Error %1: %2").arg(number).arg(message));
  });
  // Creating the edit with its text emits no editingFinished, so the first pattern must be applied
  // here.
  files_->setPattern(pattern);
}

QString MainWindow::rowCountText() const { return rowCount_->text(); }

void MainWindow::showRowCount(int rowCount) {
  rowCount_->setText(rowCount == 1 ? tr("1 file") : tr("%1 files").arg(rowCount));
}
