#include "main_window.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

#include "tessaview/qt/tessaview_widget.hpp"

MainWindow::MainWindow(const QString& pattern)
    : patternEdit_(new QLineEdit(pattern)),
      files_(new tessaview::TessaviewWidget),
      rowCount_(new QLabel) {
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
  // Qt's own sorting: a header click sorts through the model, as the control's click does.
  if (auto* view = qobject_cast<QTreeView*>(files_->view())) view->setSortingEnabled(true);
  // A menu for the file under the pointer; its URL holds the name's exact bytes.
  connect(files_, &TessaviewWidget::contextMenuRequested, this,
          [this](int row, const QString& path, const QPoint& globalPosition) {
            if (row < 0) return;
            QMenu menu;
            menu.addAction(tr("Copy &path"), this, [this, row] {
              QGuiApplication::clipboard()->setText(
                  QUrl::fromEncoded("file://" + files_->filePathBytes(row).toPercentEncoding("/"))
                      .toString());
            });
            menu.setTitle(path);
            menu.exec(globalPosition);
          });
  // Connected, a run-time error comes here instead of the log (category "tessaview"); the rows
  // listed before it stay.
  connect(files_, &TessaviewWidget::runtimeError, this, [this](int number, const QString& message) {
    statusBar()->showMessage(tr("Error %1: %2").arg(number).arg(message));
  });
  files_->setPattern(pattern);
}

QString MainWindow::rowCountText() const { return rowCount_->text(); }

void MainWindow::showRowCount(int rowCount) {
  rowCount_->setText(rowCount == 1 ? tr("1 file") : tr("%1 files").arg(rowCount));
}
