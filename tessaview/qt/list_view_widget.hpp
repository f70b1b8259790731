#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QPoint>
#include <QString>
#include <QTreeView>
#include <chrono>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "tessaview/files/listing_progress.hpp"
#include "tessaview/listview/list_item.hpp"
#include "tessaview/listview/list_view.hpp"
#include "tessaview/listview/list_view_observer.hpp"
#include "tessaview/tessaview_qt_export.hpp"

namespace tessaview {

class FolderWatchNotifier;
struct FolderChange;
class ListCellDelegate;
class ListViewItemModel;
class RunTimeErrorReport;

// The report view that draws a ListView and feeds it the user's input. It is thin on purpose:
// the rows are read from the model through ListViewItemModel, the settings (colours, font,
// border, enabled, selection mode, size, sort indicator, selected row) are applied when the
// list view tells of them, and every mouse and key action is raised as the list view's event
// before, or after, the view acts on it:
//   - a key: KeyDown (and KeyPress for a key with a character) first; a KeyCode or KeyAscii the
//     handlers set to 0 means the view does not act on the key, a changed one is what it acts on;
//   - the mouse: the view acts first (so SelectedItem already follows a press), then MouseDown,
//     MouseMove or MouseUp with x and y in pixels from the list's corner; a left press and release
//     raise Click after MouseUp, a double-click DblClick;
//   - a header click: ColumnClick with the clicked header, nothing else.
// An error raised by a handler is handed to the run time's report and ends that action only.
//
// What a user sees besides the rows: a cell that is cut off gives its full text as a tooltip; a
// number too wide for its cell shows as "###"; control characters and bytes that are not UTF-8
// are drawn visibly (see visibleText); the sort indicator sits above the caption; the widget
// shows a focus frame and a focus rectangle on its current row while it has the keyboard and
// its selection in the inactive colours while it does not; a selection spans the whole row.
// Keys the widget acts on itself after KeyDown: F5 refreshes, Ctrl+C copies the selected files'
// full paths, one a line (and with none selected leaves the clipboard as it was).
class TESSAVIEW_QT_EXPORT ListViewWidget : public QTreeView, private ListViewObserver {
  Q_OBJECT

 public:
  ListViewWidget(ListView& listView, RunTimeErrorReport& errors, QWidget* parent = nullptr);
  ~ListViewWidget() override;

  ListView& listView() const { return listView_; }
  ListViewItemModel& itemModel() const { return *model_; }

  // What the widget needs of the control that fills it: the refresh F5 runs, and the folder the
  // rows are files of. Without them F5 does nothing and Ctrl+C copies bare names.
  struct Commands {
    std::function<void()> refresh;
    std::function<std::u16string()> folder;
    // Bringing the rows up to date in place (Tessaview::updateNames, refreshInPlace,
    // folderGone), for the watch and F5; without them the watch and F5 run refresh.
    std::function<void(std::span<const std::string>)> updateNames;
    std::function<void()> refreshInPlace;
    std::function<void()> folderGone;
  };
  void setCommands(Commands commands);

  // Runs refresh; where it rebuilt the rows (a reset), the selected rows, the current row and the
  // scroll position are found again by file name, as far as the names are still listed. False when refresh
  // failed: its error has been reported and the list is as the failure left it.
  bool refreshKeepingPlace(const std::function<void()>& refresh);
  // The selected rows' full paths in view order, one a line, as Ctrl+C copies them as text:
  // escaped as tessaview-list --tsv escapes names (a tab, a newline and a backslash as \t, \n
  // and \\, a byte that is not UTF-8 as \xNN), so that every line is one whole path and gives
  // back its bytes. The copied file URLs hold the bytes themselves.
  QString selectedPaths() const;

  // What the listing's progress hook tells (ListingProgress; the control's
  // setListingProgressHook). Once a listing has taken longer than the progress delay, the list
  // shows how far it has come and the busy cursor is on; the rows are repainted at once, without
  // letting input or timers run in the middle of the listing. Both go when the listing has
  // returned to the event loop.
  void showListingProgress(const ListingProgress& progress);
  // While a listing's work runs on a thread of its own and the window is served meanwhile
  // (ListingWait), the progress shown stays until the wait ends, and a change the watch sees
  // waits for the listing to end.
  void setServingListing(bool serving);
  bool servingListing() const { return servingListing_; }
  static constexpr std::chrono::milliseconds kProgressDelay{250};
  void setProgressDelay(std::chrono::milliseconds delay) { progressDelay_ = delay; }
  // The progress shown, "" when none.
  const QString& progressText() const { return progressText_; }
  // What the list's empty area says ("The folder no longer exists." once the watched folder
  // went), "" when nothing.
  const QString& emptyText() const { return emptyText_; }

  // Opt-in: while on, the folder the rows are files of is watched, and the names that appear,
  // go or change there are brought up to date in place (Commands::updateNames) once a burst of
  // changes has settled: rows inserted, removed and changed, never a reset, so the selection,
  // the current row and the scroll stay. Changes the system lost list the folder again in
  // place. The folder deleted or moved away empties the list, which says so in its empty area,
  // and is reported as error 76 through the report's notice (no message box); the path is
  // watched until a folder stands there again, which is then listed. Off by default: the list
  // changes only when the control lists.
  void setWatching(bool watching);
  bool isWatching() const { return watching_; }

 signals:
  // After the watch changed the list's rows; a refresh that failed is reported instead, and
  // changes that left every row as it was are not told.
  void watchRefreshed();
  // After F5 listed the folder again; a refresh that failed is reported instead.
  void keyRefreshed();
  // After the list was repainted to show a listing's progress.
  void listingProgressShown(const QString& text);
  // The user asked for a context menu: the right button (told after its MouseDown and MouseUp)
  // over a row, or -1 for the list's empty area, or the menu key (the current row), with where
  // the menu goes on the screen.
  void contextMenuRequested(int row, const QPoint& globalPosition);

 protected:
  bool viewportEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  QItemSelectionModel::SelectionFlags selectionCommand(
      const QModelIndex& index, const QEvent* event = nullptr) const override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  // The item model passes the row notices on; this view needs the settings only.
  void propertyChanged(ListViewProperty property) override;

  void setUpView();
  void connectSignals();
  void applyAll();
  void applyColours();
  void applyFont();
  void applyBorderStyle();
  void applySelectionMode();
  void applySize();
  void applySortIndicator();
  void applyColumnWidths();
  // Moves the current row to SelectedItem; command says what becomes of the selection.
  void applySelectedItem(QItemSelectionModel::SelectionFlags command);

  void currentRowChanged(const QModelIndex& current);
  void rememberSelection();
  void restoreSelection();
  // The whole rows given (view rows, in any order, repeats allowed) as a selection.
  QItemSelection selectionOfRows(std::vector<int> rows) const;
  void headerClicked(int section);

  enum class MouseAction { Down, Move, Up };
  void raiseMouseEvent(MouseAction action, int16_t button, const QMouseEvent& event);
  // Acts on a key as the handlers left it: key and text of the event, or those they changed to.
  void actOnKey(QKeyEvent* event, int16_t originalKeyCode, int16_t keyCode,
                int16_t originalKeyAscii, int16_t keyAscii);
  // The view's own answer to a key, which selects the row a moving key leads to.
  void moveByKey(QKeyEvent* event);
  // Watches the folder the rows now come from, when watching.
  void followListedFolder();
  // Applies a burst of the watch's changes, once any listing under way has ended.
  void applyFolderChanges(const std::vector<FolderChange>& changes);
  // The watch's own errors: action, its run-time error told through the report's notice.
  struct AlreadyTold {};
  std::function<void()> quietly(std::function<void()> action);
  static constexpr std::chrono::milliseconds kWatchRetry{100};
  void showFolderGone();
  void setEmptyText(const QString& text);
  // The selected rows from the top of the list down (a selection keeps the order it was made in).
  QModelIndexList selectedRowsInViewOrder() const;
  // The widget's own keys; true when key was one of them.
  bool runKeyCommand(int key, Qt::KeyboardModifiers modifiers);
  void showCellToolTip(QHelpEvent& event);
  void endListingProgress();
  void drawListingProgress(QPainter& painter) const;

  ListView& listView_;
  RunTimeErrorReport& errors_;
  ListViewItemModel* model_;
  ListCellDelegate* delegate_;
  Commands commands_;
  FolderWatchNotifier* watch_ = nullptr;
  QString emptyText_;
  int resets_ = 0;
  unsigned rowChanges_ = 0;  // rows inserted, removed, moved, rewritten or reset
  bool watching_ = false;
  // Since the first progress report of the listing under way; invalid between listings.
  QElapsedTimer listingTime_;
  std::chrono::milliseconds progressDelay_ = kProgressDelay;
  QString progressText_;
  bool servingListing_ = false;
  bool busyCursor_ = false;
  // The rows selected, by handle, so that a sort keeps them selected wherever they move.
  std::vector<ListItem> selectedRows_;
  QList<int> sectionSizes_;
  bool leftPressed_ = false;
  bool pendingContextMenu_ = false;
  int pendingContextMenuRow_ = -1;
  QPoint pendingContextMenuPosition_;
  bool applyingSelection_ = false;
  bool applyingSortIndicator_ = false;
  bool applyingColours_ = false;
};

}  // namespace tessaview
