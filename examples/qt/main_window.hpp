#pragma once

#include <QMainWindow>
#include <QString>

class QLabel;
class QLineEdit;

namespace tessaview {
class TessaviewWidget;
}

// The example's window: the file list of one folder, a line edit whose pattern is applied when
// editing finishes (Enter or leaving the field), and the row count in the status bar. A file
// activated (double-click or Enter) and a run-time error are shown in the status bar too.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  explicit MainWindow(const QString& pattern);

  tessaview::TessaviewWidget& files() const { return *files_; }
  QString rowCountText() const;

 private:
  void showRowCount(int rowCount);

  QLineEdit* patternEdit_;
  tessaview::TessaviewWidget* files_;
  QLabel* rowCount_;
};
