#include "tessaview/qt/directory_list_box.hpp"

#include <QApplication>
#include <QFile>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/files/folders.hpp"
#include "tessaview/qt/internal/keyboard_focus.hpp"
#include "tessaview/qt/internal/visible_text.hpp"
#include "tessaview/qt/run_time_error_report.hpp"

namespace tessaview {
namespace {

constexpr int kFolderRole = Qt::UserRole;
// Changes beneath the folder come in bursts (an unpacked archive); they are read once it settles.
constexpr int kRereadDelayMilliseconds = 150;

std::u16string currentWorkingFolder() {
  // A folder removed since the program started: start at the root.
  const std::optional<std::string> bytes = folders::currentFolder();
  return bytes ? decodeFileName(*bytes) : std::u16string(u"/");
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

bool isFolder(const std::string& bytes) { return folders::isFolder(bytes); }

// The subfolders of a folder, folders that links lead to included, ordered by name without regard
// to case. A folder that cannot be read has none.
std::vector<std::u16string> subfoldersOf(const std::string& folderBytes) {
  // Each name lowered once, not at each comparison.
  std::vector<std::pair<std::u16string, std::u16string>> keyed;
  for (const std::string& name : folders::subfolderNames(folderBytes)) {
    std::u16string decoded = decodeFileName(name);
    std::u16string lowered = lowerCase(decoded);
    keyed.emplace_back(std::move(lowered), std::move(decoded));
  }
  std::sort(keyed.begin(), keyed.end());
  std::vector<std::u16string> names;
  names.reserve(keyed.size());
  for (auto& [lowered, name] : keyed) names.push_back(std::move(name));
  return names;
}

QTreeWidgetItem* newEntry(const std::u16string& name, const std::u16string& folder,
                          const QIcon& icon) {
  // Shown with every character visible; the entry keeps the exact name for entering it.
  auto* entry = new QTreeWidgetItem(QStringList{visibleText(name)});
  entry->setIcon(0, icon);
  entry->setData(0, kFolderRole, QString::fromStdU16String(folder));
  entry->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  return entry;
}

}  // namespace

DirectoryListBox::DirectoryListBox(QWidget* parent, RunTimeErrorReport* errors)
    : QTreeWidget(parent),
      errors_(errors != nullptr ? errors : new RunTimeErrorReport(this, this)),
      watcher_(new QFileSystemWatcher(this)),
      path_(currentWorkingFolder()) {
  setHeaderHidden(true);
  setColumnCount(1);
  // The hidden header's caption is what assistive technologies call the column.
  setHeaderLabel(tr("Folder"));
  setAccessibleName(tr("Folders"));
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setExpandsOnDoubleClick(false);
  setUniformRowHeights(true);
  setIndentation(12);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setItemDelegate(new RowFocusDelegate(*this));
  setPalette(withInactiveSelection(palette()));
  // The column is as wide as the widest name, so the box scrolls sideways to a long one.
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  connect(this, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* entry) { enter(entry); });
  // The focus rectangle spans the row, past the entry's own cell.
  connect(this, &QTreeWidget::currentItemChanged, viewport(), qOverload<>(&QWidget::update));
  auto* rereadTimer = new QTimer(this);
  rereadTimer->setSingleShot(true);
  rereadTimer->setInterval(kRereadDelayMilliseconds);
  connect(rereadTimer, &QTimer::timeout, this, [this] { reread(); });
  connect(watcher_, &QFileSystemWatcher::directoryChanged, rereadTimer,
          qOverload<>(&QTimer::start));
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

void DirectoryListBox::rebuild() { rebuild(subfoldersOf(encodeFileName(path_))); }

void DirectoryListBox::rebuild(const std::vector<std::u16string>& subfolders) {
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
  for (const std::u16string& name : subfolders) {
    entry->addChild(newEntry(name, prefix + name, closedFolder));
  }
  entry->setExpanded(true);
  setCurrentItem(currentFolderEntry_);
  watchCurrentFolder();
}

void DirectoryListBox::reread() {
  // The folder shown went (or one above it): the box goes up to the nearest folder that is
  // still there, as entering it would, and shows no folder that is gone.
  if (!isFolder(bytesOf(path_))) {
    std::u16string above = path_;
    while (above != u"/" && !isFolder(bytesOf(above))) above = resolvedFolder(above, u"..");
    path_ = above;
    rebuild();
    emit Change();
    return;
  }
  // A change that leaves the subfolders as they are (a file written, made or removed) changes
  // nothing shown: the entries stay, and a folder of many subfolders is not built again for it.
  std::vector<std::u16string> subfolders = subfoldersOf(encodeFileName(path_));
  if (showsSubfolders(subfolders)) return;
  const std::u16string current =
      currentItem() != nullptr ? folderOf(*currentItem()) : std::u16string();
  const int vertical = verticalScrollBar()->value();
  const int horizontal = horizontalScrollBar()->value();
  rebuild(subfolders);
  for (QTreeWidgetItemIterator it(this); *it; ++it) {
    if (folderOf(**it) == current) {
      setCurrentItem(*it);
      break;
    }
  }
  verticalScrollBar()->setValue(vertical);
  horizontalScrollBar()->setValue(horizontal);
}

bool DirectoryListBox::showsSubfolders(const std::vector<std::u16string>& subfolders) const {
  if (currentFolderEntry_ == nullptr ||
      currentFolderEntry_->childCount() != static_cast<int>(subfolders.size()))
    return false;
  const std::u16string prefix = path_ == u"/" ? path_ : path_ + u"/";
  for (std::size_t i = 0; i < subfolders.size(); ++i) {
    if (folderOf(*currentFolderEntry_->child(static_cast<int>(i))) != prefix + subfolders[i])
      return false;
  }
  return true;
}

void DirectoryListBox::watchCurrentFolder() {
  if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
  // A path Qt cannot name exactly (bytes that are not UTF-8) is not watched; it is read anew
  // each time it is entered all the same.
  const std::string bytes = encodeFileName(path_);
  const QString name = QFile::decodeName(QByteArray::fromStdString(bytes));
  if (QFile::encodeName(name).toStdString() == bytes) watcher_->addPath(name);
}

void DirectoryListBox::enter(QTreeWidgetItem* entry) {
  if (entry == nullptr) return;
  const std::u16string folder = folderOf(*entry);
  if (folder == path_) return;
  const auto enterFolder = [&] {
    // The folder may have gone since it was listed: the folders are shown as they are now.
    if (!isFolder(bytesOf(folder))) {
      reread();
      throw RuntimeError(error::PathNotFound, toDisplayUtf8(folder));
    }
    setPath(folder);
  };
  // Input ends here: an error of the user's action goes to the run time's report.
  errors_->guard(enterFolder);
}

void DirectoryListBox::enterParent() {
  if (currentFolderEntry_ != nullptr) enter(currentFolderEntry_->parent());
}

void DirectoryListBox::drawBranches(QPainter*, const QRect&, const QModelIndex&) const {
  // Every folder of the path is always open: there is nothing to expand or collapse.
}

void DirectoryListBox::keyPressEvent(QKeyEvent* event) {
  const Qt::KeyboardModifiers held =
      event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && held == Qt::NoModifier) {
    enter(currentItem());
    event->accept();
    return;
  }
  if ((event->key() == Qt::Key_Backspace && held == Qt::NoModifier) ||
      (event->key() == Qt::Key_Up && held == Qt::AltModifier)) {
    enterParent();
    event->accept();
    return;
  }
  QTreeWidget::keyPressEvent(event);
}

bool DirectoryListBox::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QTreeWidget::viewportEvent(event);
  auto& help = *static_cast<QHelpEvent*>(event);
  const QModelIndex index = indexAt(help.pos());
  if (index.isValid()) {
    const QRect entry = visualRect(index);
    // Cut off where the entry runs past either edge of the box.
    const int needed = sizeHintForIndex(index).width();
    if (entry.left() < 0 || entry.left() + needed > viewport()->width()) {
      QToolTip::showText(help.globalPos(),
                         inItsOwnOrder(index.data(Qt::DisplayRole).toString(), layoutDirection()),
                         viewport(), entry);
      return true;
    }
  }
  QToolTip::showText(help.globalPos(), QString());
  event->ignore();
  return true;
}

void DirectoryListBox::paintEvent(QPaintEvent* event) {
  QTreeWidget::paintEvent(event);
  QPainter painter(viewport());
  drawFocusFrame(*this, painter);
}

void DirectoryListBox::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
  QTreeWidget::drawRow(painter, option, index);
  // The highlight goes on past the entry to the edge of the box, as the focus rectangle does.
  if (selectionModel()->isSelected(index)) {
    QStyleOptionViewItem row = option;
    showKeyboardFocus(*this, row);
    const int cellLeft = header()->sectionViewportPosition(0);
    drawSelectionBesideCells(*this, *painter, row, index, cellLeft,
                             cellLeft + header()->sectionSize(0));
  }
  if (currentIndex() == index) {
    const QRect row(0, option.rect.top(), viewport()->width(), option.rect.height());
    drawRowFocus(*this, *painter, row, selectionModel()->isSelected(index));
  }
}

void DirectoryListBox::focusInEvent(QFocusEvent* event) {
  QTreeWidget::focusInEvent(event);
  viewport()->update();  // the frame, the focus rectangle and the selection's colours change
}

void DirectoryListBox::focusOutEvent(QFocusEvent* event) {
  QTreeWidget::focusOutEvent(event);
  viewport()->update();
}

void DirectoryListBox::changeEvent(QEvent* event) {
  QTreeWidget::changeEvent(event);
  // A palette of the application's (a dark one, say) gets muted inactive selection colours too.
  if (event->type() == QEvent::ApplicationPaletteChange)
    setPalette(withInactiveSelection(QApplication::palette(this)));
}

}  // namespace tessaview
