#include "tessaview/qt/run_time_error_report.hpp"

#include <QCoreApplication>
#include <QMessageBox>
#include <QWidget>
#include <cstdio>

#include "tessaview/base/text.hpp"
#include "tessaview/qt/internal/listing_wait.hpp"

namespace tessaview {

RunTimeErrorReport::RunTimeErrorReport(QWidget* dialogParent, QObject* parent)
    : QObject(parent), dialogParent_(dialogParent) {}

QString RunTimeErrorReport::messageText(const RuntimeError& error) {
  QString text = QStringLiteral("Run-time error %1\n\n%2")
                     .arg(error.number())
                     .arg(QString::fromUtf8(error.what()));
  // The system's own words go below the message, which stays the same on every system.
  if (!error.cause().empty())
    text += QStringLiteral("\n\n") + QString::fromStdString(error.cause());
  return text;
}

QMessageBox* RunTimeErrorReport::openMessageBox() const { return messageBox_.data(); }

void RunTimeErrorReport::notice(const RuntimeError& error) {
  if (handler_ && handler_(error)) return;
  std::fprintf(stderr, "Run-time error %d: %s\n", error.number(),
               terminalUtf8(decodeFileName(error.fullMessage())).c_str());
  std::fflush(stderr);
  emit reported(error.number(), QString::fromUtf8(error.what()));
}

void RunTimeErrorReport::report(const RuntimeError& error) {
  // A listing stopped because its window is closing: the program is ending, not failing.
  if (error.number() == error::UserInterrupt && ListingWait::takeStoppedByClose()) return;
  if (handler_ && handler_(error)) return;
  const QString message = QString::fromUtf8(error.what());
  // Escaped as for any terminal: the message may quote names a form file or a folder chose.
  std::fprintf(stderr, "Run-time error %d: %s\n", error.number(),
               terminalUtf8(decodeFileName(error.fullMessage())).c_str());
  std::fflush(stderr);

  // Shown without a nested event loop: the handler that failed has already ended, and the
  // program carries on under the box.
  auto* box = new QMessageBox(QMessageBox::Critical, QCoreApplication::applicationName(),
                              messageText(error), QMessageBox::Ok, dialogParent_);
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->setWindowModality(Qt::ApplicationModal);
  box->show();
  messageBox_ = box;
  emit reported(error.number(), message);
}

}  // namespace tessaview
