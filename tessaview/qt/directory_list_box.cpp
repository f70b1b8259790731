#include "tessaview/qt/directory_list_box.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QKeyEvent>
#include <QStyle>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <vector>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"

namespace tessaview {
namespace {

constexpr int kFolderRole = Qt::UserRole;

std::u16string currentWorkingFolder() {
  std::string bytes(4096, '\0');
  while (::getcwd(bytes.data(), bytes.size()) == nullptr) {
    if (errno != ERANGE) return u"/";  // the folder was removed: start at the root
    bytes.resize(bytes.size() * 2);
  }
  bytes.resize(bytes.find('\0'));
  return decodeFileName(bytes);
}

// The names of the path from the root down: "/work/main" gives "work", "main".
std::vector<std::u16string> namesOf(std::u16string_view path) {
  std::vector<std::u16string> names;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find(u'/', start);
    if (end == std::u16string_view::npos) end = path.size();
    const std::u16string_view name = path.substr(start, end - start);
    if (!name.empty()) names.emplace_back(name);
    start = end + 1;
  }
  return names;
}

std::u16string pathOf(const std::vector<std::u16string>& names, std::size_t count) {
  if (count == 0) return u"/";
  std::u16string path;
  for (std::size_t i = 0; i < count; ++i) path += u"/" + names[i];
  return path;
}

// folder taken from base, with "." and ".." resolved by name, as an absolute path.
std::u16string resolvedFolder(std::u16string_view base, std::u16string_view folder) {
  std::vector<std::u16string> names =
      folder.starts_with(u'/') ? std::vector<std::u16string>{} : namesOf(base);
  for (std::u16string& name : namesOf(folder)) {
    if (name == u".") continue;
    if (name == u"..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    names.push_back(std::move(name));
  }
  return pathOf(names, names.size());
}

// The file-system name of a path; 52 for a text no file can have.
std::string bytesOf(std::u16string_view path) {
  std::string bytes = encodeFileName(path);
  if (bytes.find('\0') != std::string::npos)
    throw RuntimeError(error::BadFileNameOrNumber, toDisplayUtf8(path));
  return bytes;
}

bool isFolder(const std::string& bytes) {
  struct stat status {};
  return ::stat(bytes.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The subfolders of a folder, folders that links lead to included, ordered by name without regard
// to case. A folder that cannot be read has none.
std::vector<std::u16string> subfoldersOf(const std::string& folderBytes) {
  std::vector<std::u16string> names;
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(folderBytes.c_str()), ::closedir);
  if (!folder) return names;
  const std::string prefix = folderBytes == "/" ? folderBytes : folderBytes + "/";
  while (const dirent* entry = ::readdir(folder.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    const bool folderEntry =
        entry->d_type == DT_DIR || ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
                                    isFolder(prefix + std::string(name)));
    if (folderEntry) names.push_back(decodeFileName(name));
  }
  std::sort(names.begin(), names.end(), [](const std::u16string& a, const std::u16string& b) {
    const std::u16string lowerA = lowerCase(a);
    const std::u16string lowerB = lowerCase(b);
    return lowerA != lowerB ? lowerA < lowerB : a < b;
  });
  return names;
}

QTreeWidgetItem* newEntry(const std::u16string& name, const std::u16string& folder,
                          const QIcon& icon) {
  // A name that is not UTF-8 shows U+FFFD for each byte that is not; the entry keeps the exact name.
  auto* entry = new QTreeWidgetItem(QStringList{QString::fromStdString(toDisplayUtf8(name))});
  entry->setIcon(0, icon);
  entry->setData(0, kFolderRole, QString::fromStdU16String(folder));
  entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return entry;
}

}  // namespace

DirectoryListBox::DirectoryListBox(QWidget* parent)
    : QTreeWidget(parent), path_(currentWorkingFolder()) {
  setHeaderHidden(true);
  setColumnCount(1);
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setExpandsOnDoubleClick(false);
  setUniformRowHeights(true);
  setIndentation(12);
  setSelectionMode(QAbstractItemView::SingleSelection);
  connect(this, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* entry) { enter(entry); });
  rebuild();
}

std::u16string DirectoryListBox::folderOf(const QTreeWidgetItem& entry) {
  return entry.data(0, kFolderRole).toString().toStdU16String();
}

void DirectoryListBox::setPath(std::u16string_view folder) {
  const std::u16string resolved = resolvedFolder(path_, folder);
  if (!isFolder(bytesOf(resolved)))
    throw RuntimeError(error::PathNotFound, toDisplayUtf8(resolved));
  const bool changed = resolved != path_;
  path_ = resolved;
  rebuild();  // the same folder is shown as it is now
  if (changed) emit Change();
}

void DirectoryListBox::rebuild() {
  clear();
  const QIcon openFolder = style()->standardIcon(QStyle::SP_DirOpenIcon, nullptr, this);
  const QIcon closedFolder = style()->standardIcon(QStyle::SP_DirClosedIcon, nullptr, this);

  const std::vector<std::u16string> names = namesOf(path_);
  QTreeWidgetItem* entry = newEntry(u"/", u"/", openFolder);
  addTopLevelItem(entry);
  for (std::size_t depth = 1; depth <= names.size(); ++depth) {
    QTreeWidgetItem* child = newEntry(names[depth - 1], pathOf(names, depth), openFolder);
    entry->addChild(child);
    entry->setExpanded(true);
    entry = child;
  }
  currentFolderEntry_ = entry;

  const std::u16string prefix = path_ == u"/" ? path_ : path_ + u"/";
  for (const std::u16string& name : subfoldersOf(encodeFileName(path_))) {
    entry->addChild(newEntry(name, prefix + name, closedFolder));
  }
  entry->setExpanded(true);
  setCurrentItem(currentFolderEntry_);
}

void DirectoryListBox::enter(QTreeWidgetItem* entry) {
  if (entry == nullptr) return;
  const std::u16string folder = folderOf(*entry);
  if (folder == path_) return;
  // The folder may have gone since it was listed: show what is there now instead.
  if (!isFolder(bytesOf(folder))) {
    rebuild();
    return;
  }
  setPath(folder);
}

void DirectoryListBox::drawBranches(QPainter*, const QRect&, const QModelIndex&) const {
  // Every folder of the path is always open: there is nothing to expand or collapse.
}

void DirectoryListBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    enter(currentItem());
    event->accept();
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

}  // namespace tessaview
