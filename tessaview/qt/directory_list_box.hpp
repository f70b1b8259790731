#pragma once

#include <QTreeWidget>
#include <string>
#include <string_view>

#include "tessaview/tessaview_qt_export.hpp"

namespace tessaview {

// The directory list box: the current folder's path from the root down, one entry a folder
// with an open-folder icon, and beneath it the folder's subfolders with closed-folder icons.
// A double-click or Enter on an entry makes its folder the current one; the arrow keys move
// between entries. Change is raised after Path has changed. A folder that cannot be read is
// shown like any other and raises no error; entering one shows nothing beneath it.
//
// Paths are texts of the system: folder names that are not UTF-8 keep their exact bytes.
class TESSAVIEW_QT_EXPORT DirectoryListBox : public QTreeWidget {
  Q_OBJECT

 public:
  // Starts on the program's current working folder.
  explicit DirectoryListBox(QWidget* parent = nullptr);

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

 private:
  void rebuild();
  void enter(QTreeWidgetItem* entry);

  std::u16string path_;
  QTreeWidgetItem* currentFolderEntry_ = nullptr;
};

}  // namespace tessaview
