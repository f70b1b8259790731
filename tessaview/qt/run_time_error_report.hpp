#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <new>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/tessaview_qt_export.hpp"

class QMessageBox;

namespace tessaview {

// The run time's answer to an error that reaches it from a handler: a message box with
// "Run-time error N" and the error's message, the same on stderr, and the program goes on. Every
// place where Qt input enters the system runs through guard(), so no error crosses Qt's event loop.
class TESSAVIEW_QT_EXPORT RunTimeErrorReport : public QObject {
  Q_OBJECT

 public:
  // Message boxes are shown over dialogParent (the form), which may be null.
  explicit RunTimeErrorReport(QWidget* dialogParent = nullptr, QObject* parent = nullptr);

  void setDialogParent(QWidget* dialogParent) { dialogParent_ = dialogParent; }

  void report(const RuntimeError& error);
  // An error that no action of the user's raised (the watched folder went, say): to the
  // handler, else on stderr and as reported, with no message box.
  void notice(const RuntimeError& error);

  // A host's own answer to errors, in place of the message box and the line on stderr; it returns
  // false to leave an error to them after all. None (the default) leaves every error to them.
  void setHandler(std::function<bool(const RuntimeError&)> handler) {
    handler_ = std::move(handler);
  }

  // Runs action; a run-time error it raises is reported. True when it ran to its end.
  template <typename Action>
  bool guard(Action&& action) {
    try {
      action();
      return true;
    } catch (const RuntimeError& error) {
      report(error);
    } catch (const std::bad_alloc&) {
      report(RuntimeError(error::OutOfMemory));
    }
    return false;
  }

  // The text the message box shows for an error: "Run-time error N", a blank line, the message,
  // and where the system gave one, a blank line and its cause.
  static QString messageText(const RuntimeError& error);
  // The message box of the latest report while it is open, else null.
  QMessageBox* openMessageBox() const;

 signals:
  // After the message box is shown, or a notice was written.
  void reported(int number, const QString& message);

 private:
  QPointer<QWidget> dialogParent_;
  QPointer<QMessageBox> messageBox_;
  std::function<bool(const RuntimeError&)> handler_;
};

}  // namespace tessaview
