#pragma once

#include <QTreeWidget>
#include <string>
#include <string_view>
#include <vector>

#include "tessaview/tessaview_qt_export.hpp"

class QFileSystemWatcher;

namespace tessaview {

class RunTimeErrorReport;

// The directory list box: the current folder's path from the root down, one entry a folder
// with an open-folder icon, and beneath it the folder's subfolders with closed-folder icons.
// A double-click or Enter on an entry makes its folder the current one; Backspace and Alt+Up
// enter the parent folder; the arrow keys move between entries. Change is raised after Path has
// changed. A folder that cannot be read is shown like any other and raises no error; entering
// one shows nothing beneath it. Entering a folder that no longer exists shows the folders as
// they are now and reports error 76 to the run time's error report.
//
// The subfolders are read anew each time a folder is entered, and while the box is shown its
// folder is watched, so that folders created or removed beneath it appear or vanish. When the
// folder shown goes (it, or a folder above it, is deleted or moved away), the box goes up to the
// nearest folder above it that is still there and raises Change.
// A name cut off by the box's width gives its full name as a tooltip, and the box scrolls
// sideways to a name wider than itself. It shows whether it has the keyboard as the list does.
//
// Paths are texts of the system: folder names that are not UTF-8 keep their exact bytes and are
// shown with those bytes as "\xHH", control characters as their visible symbols.
class TESSAVIEW_QT_EXPORT DirectoryListBox : public QTreeWidget {
  Q_OBJECT

 public:
  // Starts on the program's current working folder. Errors of the user's actions go to errors,
  // or without it to a report of the box's own over the box.
  explicit DirectoryListBox(QWidget* parent = nullptr, RunTimeErrorReport* errors = nullptr);

  // The full path of the current folder, "/" for the root.
  const std::u16string& Path() const { return path_; }
  // Makes folder the current one: an absolute path, or one relative to the current folder;
  // "." and ".." are resolved by name. Raises 76 when it is not a folder, 52 for a text that
  // names no file. The entries are read anew; Change is raised when the folder differs from the
  // current one.
  void setPath(std::u16string_view folder);

  // The folder an entry stands for.
  static std::u16string folderOf(const QTreeWidgetItem& entry);
  // The entry of the current folder, and the subfolder entries beneath it, in order.
  QTreeWidgetItem* currentFolderEntry() const { return currentFolderEntry_; }

 signals:
  void Change();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;
  bool viewportEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();
  void rebuild(const std::vector<std::u16string>& subfolders);
  // Whether the entries beneath the current folder are these subfolders, in this order.
  bool showsSubfolders(const std::vector<std::u16string>& subfolders) const;
  // Reads the subfolders again, keeping the current entry by its folder.
  void reread();
  void enter(QTreeWidgetItem* entry);
  void enterParent();
  void watchCurrentFolder();

  RunTimeErrorReport* errors_;
  QFileSystemWatcher* watcher_;
  std::u16string path_;
  QTreeWidgetItem* currentFolderEntry_ = nullptr;
};

}  // namespace tessaview
