#pragma once

#include <QByteArray>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <memory>
#include <string>

#include "tessaview/tessaview_qt_export.hpp"

class QAbstractItemView;
class QModelIndex;

namespace tessaview {

class ControlSite;
class ListViewItemModel;
class RunTimeErrorReport;
class Tessaview;

// A Tessaview control and its site as one ordinary QWidget, with the face Qt programs expect:
// properties with notify signals, signals for what happened, slots, QString, rows from 0.
//
//   auto* files = new tessaview::TessaviewWidget(window);
//   connect(files, &tessaview::TessaviewWidget::fileActivated, window, &Window::open);
//   files->setPattern("*.txt");
//   files->setPath(QDir::homePath());
//
// Everything goes through the control's own members (Path, Pattern, MultiSelect, Refresh), so a
// listing, a column click and the control's events behave exactly as they do on a form; control()
// reaches that surface itself. A new widget lists nothing until path or pattern is assigned or
// refresh() is called. Like the control it lives on one thread, and a listing is synchronous.
//
// A run-time error raised by a listing or by a handler of the control's events is emitted as
// runtimeError when something is connected to it; otherwise it is a warning in the logging
// category "tessaview" (see logging.hpp). The widget never opens a message box of its own.
//
// Names are bytes on this system, and a name that is not UTF-8 has no QString that opens it:
// filePath() and the other QString paths are for showing (their undecodable bytes read as
// U+DC80..U+DCFF), filePathBytes() and selectedFileUrls() are the exact bytes to open a file
// with (QFile(QFile::decodeName(bytes)) or ::open(bytes.constData(), ...)).
class TESSAVIEW_QT_EXPORT TessaviewWidget : public QWidget {
  Q_OBJECT
  // The folder listed. Assigning it lists that folder, even when it is the same.
  Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
  // Wildcard patterns separated by ";", such as "*.exe;*.txt". Assigning it lists again.
  Q_PROPERTY(QString pattern READ pattern WRITE setPattern NOTIFY patternChanged)
  // Whether more than one row can be selected.
  Q_PROPERTY(
      bool multiSelection READ multiSelection WRITE setMultiSelection NOTIFY multiSelectionChanged)
  // Opt-in, off by default: the list refreshes itself when files appear, disappear or change in
  // the listed folder, keeping the selection, the current row and the scroll position by name.
  Q_PROPERTY(bool watching READ isWatching WRITE setWatching NOTIFY watchingChanged)
  // Opt-in, off by default: setPath, setPattern and refresh start the listing on a thread of its
  // own and return at once; the rows appear when it ends, which listingFinished tells, and a
  // newer request stops an older one (whose rows never appear). The host's window stays usable
  // meanwhile. The control's own members (control()) stay synchronous.
  Q_PROPERTY(bool asynchronous READ isAsynchronous WRITE setAsynchronous NOTIFY asynchronousChanged)

 public:
  explicit TessaviewWidget(QWidget* parent = nullptr);
  ~TessaviewWidget() override;

  QString path() const;
  QString pattern() const;
  void setPattern(const QString& pattern);
  bool multiSelection() const;
  void setMultiSelection(bool multiSelection);
  bool isWatching() const;
  void setWatching(bool watching);
  bool isAsynchronous() const { return asynchronous_; }
  void setAsynchronous(bool asynchronous);
  // Whether an asynchronous listing is under way.
  bool isListing() const { return pending_ != nullptr; }

  int rowCount() const;
  // The path of the file at a row (from 0) of model(), "" for a row that is not there.
  QString filePath(int row) const;
  // The current row's file, "" when there is none.
  QString currentFilePath() const;
  // The selected rows' files, in row order.
  QStringList selectedFilePaths() const;
  // The exact bytes of the path of the file at a row (from 0), empty for a row that is not there.
  QByteArray filePathBytes(int row) const;
  // The selected rows' files as file URLs holding their exact bytes, in row order.
  QList<QUrl> selectedFileUrls() const;

  // The rows as a Qt model (roles in ListViewItemModel), for proxies and other views.
  ListViewItemModel* model() const;
  // The view that draws the rows; the widget's focus goes to it.
  QAbstractItemView* view() const;
  // The control itself, with the surface the form host and the automation use.
  Tessaview& control() const;
  // Its site, where handlers of the control's own eight events are connected (connectEvent).
  ControlSite& site() const { return *site_; }

  QSize sizeHint() const override;

 public slots:
  void setPath(const QString& path);
  // Lists Path again with Pattern.
  void refresh();
  // Stops an asynchronous listing under way: it ends with error 18 and the rows as they were.
  void stopListing();

 signals:
  void pathChanged(const QString& path);
  void patternChanged(const QString& pattern);
  void multiSelectionChanged(bool multiSelection);
  void watchingChanged(bool watching);
  void asynchronousChanged(bool asynchronous);
  // A listing finished, started here or by an assignment of Path or Pattern to control().
  void listingFinished(int rowCount);
  // A file was activated: double-clicked, or Enter pressed on it (as the platform's style says).
  void fileActivated(const QString& path);
  // The current row moved to another file; "" when no row is current.
  void currentFileChanged(const QString& path);
  // A run-time error: its number and message.
  void runtimeError(int number, const QString& message);
  // The user asked for a context menu over a file (path "" and row -1 for the list's empty
  // area), with where the menu goes on the screen: after the right button's MouseDown and
  // MouseUp, or for the current row on the menu key.
  void contextMenuRequested(int row, const QString& path, const QPoint& globalPosition);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void connectSignals();
  void changeNoticed(const QString& name);
  // Runs a member of the control; a run-time error goes to runtimeError or the run time's report.
  template <typename Action>
  bool run(Action&& action);
  // Emits the notify signal of every property whose value changed since it was last told.
  void tellChangedProperties();
  QString filePathAt(const QModelIndex& index) const;
  // The asynchronous mode: a listing of path with pattern starts, stopping any under way; once
  // it ends, `changed` ("Path", "Pattern" or "" for a refresh) is told as an assignment tells it.
  void startListing(std::u16string path, std::u16string pattern, std::u16string changed);
  struct Pending;
  void finishListing(const std::shared_ptr<Pending>& pending);
  class Lister;

  RunTimeErrorReport* errors_;
  ControlSite* site_;
  QString toldPath_;
  QString toldPattern_;
  bool toldMultiSelection_ = false;
  bool asynchronous_ = false;
  std::shared_ptr<Pending> pending_;  // the asynchronous listing whose rows are awaited
  std::unique_ptr<Lister> lister_;    // the thread asynchronous listings run on
};

}  // namespace tessaview
