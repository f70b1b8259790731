#pragma once

#include <QMainWindow>
#include <QString>

class QLabel;
class QLineEdit;

namespace tessaview {
class ControlSite;
class RunTimeErrorReport;
}  // namespace tessaview

// The example's window: the file list of one folder, a line edit whose pattern is applied when
// editing finishes (Enter or leaving the field), and the row count in the status bar.
class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  MainWindow(const QString& folder, const QString& pattern);
  ~MainWindow() override;

  QString statusText() const;

 private:
  void applyPattern();
  void showRowCount();

  tessaview::RunTimeErrorReport* errors_;
  tessaview::ControlSite* site_;
  QLineEdit* patternEdit_;
  QLabel* rowCount_;
};
