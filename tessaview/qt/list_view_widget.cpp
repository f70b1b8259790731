// The list view widget: draws the list view model through its item model and turns Qt input into
// the model's events. Its sections, in order (each opens with a rule and its name):
//   set-up          the view, its header and delegate, the signals it listens to
//   Settings        the model's properties applied to the view: colours, font, border,
//                   selection mode, size, the sort indicator, column widths
//   Selection       the model's selected item and the view's current row kept in step; selection
//                   kept by name across a refresh; header clicks
//   Input           mouse and key events raised as the model's events, keys that move, key commands
//   Commands        the host's commands, the selected paths that Ctrl+C copies, the watch, and
//                   refreshes that keep the selection and the scroll
//   Drawing         tooltips of cut texts, painting
//   Progress        the progress of a long listing drawn over the list; then each row's drawing
//                   and the focus frame
#include "tessaview/qt/list_view_widget.hpp"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <utility>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/files/folder_watch.hpp"
#include "tessaview/listview/column_header.hpp"
#include "tessaview/qt/accessibility.hpp"
#include "tessaview/qt/colour_code.hpp"
#include "tessaview/qt/internal/folder_watch.hpp"
#include "tessaview/qt/internal/key_codes.hpp"
#include "tessaview/qt/internal/keyboard_focus.hpp"
#include "tessaview/qt/internal/list_cell_delegate.hpp"
#include "tessaview/qt/internal/list_header_view.hpp"
#include "tessaview/qt/internal/visible_text.hpp"
#include "tessaview/qt/list_view_item_model.hpp"
#include "tessaview/qt/qt_font.hpp"
#include "tessaview/qt/run_time_error_report.hpp"

namespace tessaview {
namespace {

constexpr double kReferenceDpi = 96.0;

// The Qt key a character stands for when a handler changed KeyAscii to it.
int keyOfCharacter(QChar character) {
  switch (character.unicode()) {
    case 8:
      return Qt::Key_Backspace;
    case 9:
      return Qt::Key_Tab;
    case 13:
      return Qt::Key_Return;
    case 27:
      return Qt::Key_Escape;
    default:
      break;
  }
  const char16_t upper = character.toUpper().unicode();
  if (upper >= 0x20 && upper < 0x7F) return upper;  // Qt's keys of printable ASCII are the codes
  return Qt::Key_unknown;
}

// The position of a row a handle refers to, 0 when the list has been cleared since.
int32_t positionIfListed(const ListItem& item) { return item.isListed() ? item.Index() : 0; }

int pixelsOf(float size) { return size > 0 ? static_cast<int>(std::lround(size)) : 0; }

std::u16string fullPathOf(const std::u16string& folder, const std::u16string& name) {
  if (folder.empty()) return name;
  return folder.ends_with(u'/') ? folder + name : folder + u'/' + name;
}

// A file URL holding the path's exact bytes, whatever their encoding.
QUrl fileUrlOf(const std::u16string& path) {
  try {
    return QUrl::fromEncoded(
        "file://" + QByteArray::fromStdString(encodeFileName(path)).toPercentEncoding("/"));
  } catch (const RuntimeError&) {
    return QUrl::fromLocalFile(QString::fromStdU16String(path));
  }
}

}  // namespace

ListViewWidget::ListViewWidget(ListView& listView, RunTimeErrorReport& errors, QWidget* parent)
    : QTreeView(parent),
      listView_(listView),
      errors_(errors),
      model_(new ListViewItemModel(listView, this)),
      delegate_(new ListCellDelegate(*this)) {
  setHeader(new ListHeaderView(this));
  setItemDelegate(delegate_);
  setUpView();
  setModel(model_);
  model_->setErrorGuard([this](const std::function<void()>& action) { errors_.guard(action); });
  connectSignals();
  listView_.addObserver(this);
  applyAll();
}

ListViewWidget::~ListViewWidget() {
  listView_.removeObserver(this);
  if (busyCursor_) QApplication::restoreOverrideCursor();
}

void ListViewWidget::setUpView() {
  setRootIsDecorated(false);
  setItemsExpandable(false);
  setExpandsOnDoubleClick(false);
  setUniformRowHeights(true);  // one row height for all, so a listing of any size lays out at once
  // The focus rectangle is the widget's own, drawn over the whole row (drawRow).
  setAllColumnsShowFocus(false);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The list view sorts on a header click; the header shows its state. A host that turns Qt's
  // sorting on sorts through the model's sort(), which clicks the header the same way.
  setSortingEnabled(false);
  // Rows can be dragged out of the list (as file URLs), once the pointer has moved the
  // platform's drag distance with the button held; nothing is dropped into it.
  setDragEnabled(true);
  setDragDropMode(QAbstractItemView::DragOnly);
  setDefaultDropAction(Qt::CopyAction);
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setMouseTracking(true);
  viewport()->setMouseTracking(true);
  // Told to assistive technologies as a table of files under the columns' captions, the folder
  // listed as its description.
  setAccessibleName(tr("Files"));
  installAccessibleInterfaces();
  header()->setSectionsClickable(true);
  header()->setSectionsMovable(false);
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(QHeaderView::Interactive);
}

void ListViewWidget::connectSignals() {
  connect(header(), &QHeaderView::sectionClicked, this, &ListViewWidget::headerClicked);
  // The header turns its indicator round by itself on a click; the list view's sort state is
  // what it shows.
  connect(header(), &QHeaderView::sortIndicatorChanged, this, [this] {
    if (!applyingSortIndicator_) applySortIndicator();
  });
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex& current) { currentRowChanged(current); });
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { rememberSelection(); });
  // The view repaints the cells whose state changed; the highlight and the focus rectangle run
  // on past the last column, so the rows are repainted whole.
  connect(selectionModel(), &QItemSelectionModel::currentChanged, viewport(),
          qOverload<>(&QWidget::update));
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, viewport(),
          qOverload<>(&QWidget::update));
  // A reset gives the header new sections of the default size: the widths the user gave the
  // columns are kept over a new listing, and the model's widths are taken when the columns change.
  connect(model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
    sectionSizes_.clear();
    for (int section = 0; section < header()->count(); ++section) {
      sectionSizes_.append(header()->sectionSize(section));
    }
  });
  // What the rows went through, so that a refresh can tell whether it changed any of them.
  const auto rowsChanged = [this] { ++rowChanges_; };
  connect(model_, &QAbstractItemModel::rowsInserted, this, rowsChanged);
  connect(model_, &QAbstractItemModel::rowsRemoved, this, rowsChanged);
  connect(model_, &QAbstractItemModel::rowsMoved, this, rowsChanged);
  connect(model_, &QAbstractItemModel::dataChanged, this, rowsChanged);
  connect(model_, &QAbstractItemModel::layoutChanged, this, rowsChanged);
  connect(model_, &QAbstractItemModel::modelReset, this, [this] {
    ++resets_;
    ++rowChanges_;
    setAccessibleDescription(commands_.folder ? QString::fromStdU16String(commands_.folder())
                                              : QString());
    // A listing ends what the list said of the folder it listed before being gone (the rows of
    // a folder that went are cleared before that is said).
    setEmptyText(QString());
    if (sectionSizes_.size() == header()->count()) {
      for (int section = 0; section < sectionSizes_.size(); ++section) {
        header()->resizeSection(section, sectionSizes_[section]);
      }
    }
    applySortIndicator();
    restoreSelection();
    followListedFolder();
  });
  connect(model_, &ListViewItemModel::columnsReset, this, [this] { applyColumnWidths(); });
  connect(model_, &QAbstractItemModel::layoutChanged, this, [this] { restoreSelection(); });
}

// ---------------------------------------------------------------------------------------------
// Settings of the list view

void ListViewWidget::propertyChanged(ListViewProperty property) {
  switch (property) {
    case ListViewProperty::BackColor:
    case ListViewProperty::ForeColor:
      applyColours();
      break;
    case ListViewProperty::BorderStyle:
      applyBorderStyle();
      break;
    case ListViewProperty::Enabled:
      setEnabled(listView_.Enabled());
      break;
    case ListViewProperty::MultiSelect:
      applySelectionMode();
      break;
    case ListViewProperty::Font:
      applyFont();
      break;
    case ListViewProperty::SelectedItem:
      applySelectedItem(QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
      break;
    case ListViewProperty::Size:
      applySize();
      break;
    case ListViewProperty::Sort:
      applySortIndicator();
      break;
  }
}

void ListViewWidget::applyAll() {
  applyColours();
  applyFont();
  applyBorderStyle();
  setEnabled(listView_.Enabled());
  applySelectionMode();
  applyColumnWidths();
  applySortIndicator();
  applySize();
  applySelectedItem(QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ListViewWidget::applyColours() {
  // The palette the list would have of its own: its parent's, or the application's.
  const QPalette standard =
      parentWidget() != nullptr ? parentWidget()->palette() : QApplication::palette(this);
  QPalette colours = withInactiveSelection(standard);
  if (const auto back = colourFromCode(listView_.BackColor(), standard)) {
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      colours.setColor(group, QPalette::Base, *back);
    }
  }
  if (const auto fore = colourFromCode(listView_.ForeColor(), standard)) {
    colours.setColor(QPalette::Active, QPalette::Text, *fore);
    colours.setColor(QPalette::Inactive, QPalette::Text, *fore);
  }
  applyingColours_ = true;
  setPalette(colours);
  applyingColours_ = false;
}

void ListViewWidget::applyFont() {
  const auto font = listView_.Font();
  setFont(font ? toQFont(*font) : QFont());
}

void ListViewWidget::applyBorderStyle() {
  // 0 is no border; 1 (and any other style) a single frame.
  if (listView_.BorderStyle() == 0) {
    setFrameStyle(QFrame::NoFrame);
  } else {
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  }
}

void ListViewWidget::applySelectionMode() {
  setSelectionMode(listView_.MultiSelect() ? QAbstractItemView::ExtendedSelection
                                           : QAbstractItemView::SingleSelection);
}

void ListViewWidget::applySize() {
  setGeometry(static_cast<int>(listView_.Left()), static_cast<int>(listView_.Top()),
              pixelsOf(listView_.Width()), pixelsOf(listView_.Height()));
}

void ListViewWidget::applySortIndicator() {
  applyingSortIndicator_ = true;
  if (listView_.Sorted()) {
    header()->setSortIndicatorShown(true);
    header()->setSortIndicator(
        listView_.SortKey(), listView_.SortOrder() == 0 ? Qt::AscendingOrder : Qt::DescendingOrder);
  } else {
    header()->setSortIndicatorShown(false);
    header()->setSortIndicator(-1, Qt::AscendingOrder);
  }
  applyingSortIndicator_ = false;
}

void ListViewWidget::applyColumnWidths() {
  // Column widths are pixels at 96 dots per inch, scaled with the screen.
  const double scale = logicalDpiX() / kReferenceDpi;
  const auto headers = listView_.ColumnHeaders();
  for (int32_t column = 1; column <= headers->Count(); ++column) {
    const int pixels =
        static_cast<int>(std::lround(headers->Item(column)->widthPixelsAt96Dpi() * scale));
    header()->resizeSection(column - 1, pixels);
  }
}

// ---------------------------------------------------------------------------------------------
// Selection

void ListViewWidget::applySelectedItem(QItemSelectionModel::SelectionFlags command) {
  const ListItem selected = listView_.SelectedItem();
  applyingSelection_ = true;
  if (selected.isNone()) {
    if (currentIndex().isValid()) selectionModel()->clear();
  } else {
    const QModelIndex row = model_->index(selected.Index() - 1, 0);
    if (row != currentIndex()) selectionModel()->setCurrentIndex(row, command);
  }
  applyingSelection_ = false;
}

void ListViewWidget::currentRowChanged(const QModelIndex& current) {
  if (applyingSelection_) return;
  errors_.guard([&] {
    listView_.setSelectedItem(current.isValid() ? model_->itemAt(current.row()) : ListItem{});
  });
}

void ListViewWidget::rememberSelection() {
  selectedRows_.clear();
  for (const QModelIndex& row : selectionModel()->selectedRows())
    selectedRows_.push_back(model_->itemAt(row.row()));
}

void ListViewWidget::restoreSelection() {
  // The rows were re-ordered or changed in the list view: select the same rows, those still
  // listed, at their new places.
  // A clear makes every handle of the list stale at once, so the first one tells for all.
  if (!selectedRows_.empty() && positionIfListed(selectedRows_.front()) == 0) selectedRows_.clear();
  std::vector<int> rows;
  rows.reserve(selectedRows_.size());
  for (const ListItem& item : selectedRows_) {
    if (const int32_t position = positionIfListed(item); position > 0) rows.push_back(position - 1);
  }
  const QItemSelection selection = selectionOfRows(std::move(rows));
  applyingSelection_ = true;
  selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
  applyingSelection_ = false;
  applySelectedItem(selection.isEmpty()
                        ? QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows
                        : QItemSelectionModel::NoUpdate);
}

QItemSelection ListViewWidget::selectionOfRows(std::vector<int> rows) const {
  // One range for each run of neighbouring rows, so that a long selection stays a few ranges.
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  const int lastColumn = model_->columnCount() - 1;
  QItemSelection selection;
  for (std::size_t first = 0; first < rows.size();) {
    std::size_t last = first;
    while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1) ++last;
    selection.select(model_->index(rows[first], 0), model_->index(rows[last], lastColumn));
    first = last + 1;
  }
  return selection;
}

void ListViewWidget::headerClicked(int section) {
  // With Qt's sorting on, the header's click reaches the list view through the model's sort().
  if (isSortingEnabled()) return;
  errors_.guard([&] { listView_.raiseColumnClick(listView_.ColumnHeaders()->Item(section + 1)); });
  applySortIndicator();
}

// ---------------------------------------------------------------------------------------------
// Input

void ListViewWidget::raiseMouseEvent(MouseAction action, int16_t button, const QMouseEvent& event) {
  int16_t Button = button;
  int16_t Shift = shiftMask(event.modifiers());
  // Mouse events reach the view at its viewport; the list's corner is the widget's own.
  const QPointF position = viewport()->mapTo(this, event.position());
  float x = static_cast<float>(position.x());
  float y = static_cast<float>(position.y());
  errors_.guard([&] {
    switch (action) {
      case MouseAction::Down:
        listView_.raiseMouseDown(Button, Shift, x, y);
        break;
      case MouseAction::Move:
        listView_.raiseMouseMove(Button, Shift, x, y);
        break;
      case MouseAction::Up:
        listView_.raiseMouseUp(Button, Shift, x, y);
        break;
    }
  });
}

void ListViewWidget::mousePressEvent(QMouseEvent* event) {
  QTreeView::mousePressEvent(event);
  leftPressed_ = event->button() == Qt::LeftButton;
  raiseMouseEvent(MouseAction::Down, buttonMask(event->button()), *event);
}

void ListViewWidget::mouseReleaseEvent(QMouseEvent* event) {
  QTreeView::mouseReleaseEvent(event);
  raiseMouseEvent(MouseAction::Up, buttonMask(event->button()), *event);
  if (event->button() == Qt::LeftButton && leftPressed_) {
    leftPressed_ = false;
    errors_.guard([&] { listView_.raiseClick(); });
  }
  // A menu asked for by the right button's press is told once its release has been raised.
  if (event->button() == Qt::RightButton && pendingContextMenu_) {
    pendingContextMenu_ = false;
    emit contextMenuRequested(pendingContextMenuRow_, pendingContextMenuPosition_);
  }
}

QItemSelectionModel::SelectionFlags ListViewWidget::selectionCommand(const QModelIndex& index,
                                                                     const QEvent* event) const {
  // A row that can be dragged has its Ctrl press put off until the release, in case it starts a
  // drag; here the selection follows the press as it always did, so that MouseDown's handlers
  // see it. A plain press on a selected row still waits, so that several rows can be dragged.
  if (event != nullptr && event->type() == QEvent::MouseButtonPress &&
      static_cast<const QMouseEvent*>(event)->modifiers().testFlag(Qt::ControlModifier)) {
    auto& self = const_cast<ListViewWidget&>(*this);
    self.setDragEnabled(false);
    const QItemSelectionModel::SelectionFlags command = QTreeView::selectionCommand(index, event);
    self.setDragEnabled(true);
    return command;
  }
  return QTreeView::selectionCommand(index, event);
}

void ListViewWidget::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  if (event->reason() == QContextMenuEvent::Keyboard) {
    // The menu key: the current row's menu, at the row.
    const QModelIndex current = currentIndex();
    const QRect rect = current.isValid() ? visualRect(current) : viewport()->rect();
    const QPoint at = viewport()->mapToGlobal(
        current.isValid() ? QPoint(rect.left() + rect.height() / 2, rect.center().y())
                          : rect.topLeft());
    emit contextMenuRequested(current.isValid() ? current.row() : -1, at);
    return;
  }
  const QModelIndex under = indexAt(viewport()->mapFromGlobal(event->globalPos()));
  const int row = under.isValid() ? under.row() : -1;
  // The press raised MouseDown already; where the menu comes on the press, MouseUp is still to
  // come, and the menu is told after it.
  if (QGuiApplication::mouseButtons().testFlag(Qt::RightButton)) {
    pendingContextMenu_ = true;
    pendingContextMenuRow_ = row;
    pendingContextMenuPosition_ = event->globalPos();
    return;
  }
  emit contextMenuRequested(row, event->globalPos());
}

void ListViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
  QTreeView::mouseDoubleClickEvent(event);
  if (event->button() == Qt::LeftButton) {
    leftPressed_ = false;  // its release ends the double-click, not another click
    errors_.guard([&] { listView_.raiseDblClick(); });
  } else {
    raiseMouseEvent(MouseAction::Down, buttonMask(event->button()), *event);
  }
}

void ListViewWidget::mouseMoveEvent(QMouseEvent* event) {
  QTreeView::mouseMoveEvent(event);
  raiseMouseEvent(MouseAction::Move, buttonMask(event->buttons()), *event);
}

void ListViewWidget::keyPressEvent(QKeyEvent* event) {
  const int16_t originalKeyCode = virtualKeyCode(event->key(), event->modifiers());
  int16_t KeyCode = originalKeyCode;
  int16_t Shift = shiftMask(event->modifiers());
  if (!errors_.guard([&] { listView_.raiseKeyDown(KeyCode, Shift); })) {
    event->accept();
    return;
  }
  const int16_t originalKeyAscii = keyAsciiOf(event->key(), event->text());
  int16_t KeyAscii = originalKeyAscii;
  if (KeyAscii != 0 && !errors_.guard([&] { listView_.raiseKeyPress(KeyAscii); })) {
    event->accept();
    return;
  }
  actOnKey(event, originalKeyCode, KeyCode, originalKeyAscii, KeyAscii);
}

void ListViewWidget::actOnKey(QKeyEvent* event, int16_t originalKeyCode, int16_t keyCode,
                              int16_t originalKeyAscii, int16_t keyAscii) {
  const bool keySwallowed = originalKeyCode != 0 && keyCode == 0;
  const bool characterSwallowed = originalKeyAscii != 0 && keyAscii == 0;
  if (keySwallowed || characterSwallowed) {
    event->accept();
    return;
  }
  if (keyCode == originalKeyCode && keyAscii == originalKeyAscii) {
    if (runKeyCommand(event->key(), event->modifiers())) {
      event->accept();
      return;
    }
    moveByKey(event);
    return;
  }
  int key = event->key();
  Qt::KeyboardModifiers modifiers = event->modifiers();
  QString text = event->text();
  if (keyCode != originalKeyCode) {
    const QtKey changed = qtKeyFromVirtualKeyCode(keyCode);
    key = changed.key;
    modifiers.setFlag(Qt::KeypadModifier, changed.keypad);
  }
  if (keyAscii != originalKeyAscii) {
    const QChar character = characterOfKeyAscii(keyAscii);
    text = QString(character);
    if (keyCode == originalKeyCode) key = keyOfCharacter(character);
  }
  if (runKeyCommand(key, modifiers)) {
    event->accept();
    return;
  }
  QKeyEvent changedEvent(QEvent::KeyPress, key, modifiers, text, event->isAutoRepeat(),
                         static_cast<quint16>(event->count()));
  moveByKey(&changedEvent);
  event->setAccepted(changedEvent.isAccepted());
}

namespace {

bool isMovingKey(int key) {
  switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      return true;
    default:
      return false;
  }
}

}  // namespace

void ListViewWidget::moveByKey(QKeyEvent* event) {
  QTreeView::keyPressEvent(event);
  // The view moves the selection only when the current row moves. A list entered with Tab has a
  // current row that is not selected, where Home (or Up on the first row) would leave it so: the
  // row the key leads to is selected all the same. Ctrl moves the current row alone.
  if (!isMovingKey(event->key()) || event->modifiers().testFlag(Qt::ControlModifier)) return;
  const QModelIndex current = currentIndex();
  if (!current.isValid() || selectionModel()->isSelected(current)) return;
  selectionModel()->select(current,
                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void ListViewWidget::keyReleaseEvent(QKeyEvent* event) {
  // A key held down repeats its KeyDown, not its KeyUp.
  if (event->isAutoRepeat()) {
    QTreeView::keyReleaseEvent(event);
    return;
  }
  const int16_t originalKeyCode = virtualKeyCode(event->key(), event->modifiers());
  int16_t KeyCode = originalKeyCode;
  int16_t Shift = shiftMask(event->modifiers());
  if (!errors_.guard([&] { listView_.raiseKeyUp(KeyCode, Shift); }) ||
      (originalKeyCode != 0 && KeyCode == 0)) {
    event->accept();
    return;
  }
  QTreeView::keyReleaseEvent(event);
}

bool ListViewWidget::runKeyCommand(int key, Qt::KeyboardModifiers modifiers) {
  const Qt::KeyboardModifiers held =
      modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
  if (key == Qt::Key_F5 && held == Qt::NoModifier) {
    // The rows brought up to date in place where the control can, else listed again.
    const auto& refresh = commands_.refreshInPlace ? commands_.refreshInPlace : commands_.refresh;
    if (refresh && refreshKeepingPlace(refresh)) {
      setEmptyText(QString());
      emit keyRefreshed();
    }
    return true;
  }
  if ((key == Qt::Key_C || key == Qt::Key_Insert) && held == Qt::ControlModifier) {
    // Nothing selected is nothing to copy: what the user had on the clipboard stays there.
    if (!selectionModel()->hasSelection()) return true;
    auto* copied = new QMimeData;
    QList<QUrl> urls;
    const std::u16string folder = commands_.folder ? commands_.folder() : std::u16string();
    for (const QModelIndex& row : selectedRowsInViewOrder())
      urls.append(fileUrlOf(fullPathOf(folder, model_->itemAt(row.row()).Text())));
    copied->setUrls(urls);
    copied->setText(selectedPaths());  // setUrls sets the text too: the paths unescaped
    QApplication::clipboard()->setMimeData(copied);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------
// Commands

void ListViewWidget::setCommands(Commands commands) { commands_ = std::move(commands); }

QModelIndexList ListViewWidget::selectedRowsInViewOrder() const {
  QModelIndexList rows = selectionModel()->selectedRows();
  std::sort(rows.begin(), rows.end(),
            [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
  return rows;
}

QString ListViewWidget::selectedPaths() const {
  const std::u16string folder = commands_.folder ? commands_.folder() : std::u16string();
  QString paths;
  for (const QModelIndex& row : selectedRowsInViewOrder()) {
    if (!paths.isEmpty()) paths += u'\n';
    paths +=
        QString::fromStdString(losslessUtf8(fullPathOf(folder, model_->itemAt(row.row()).Text())));
  }
  return paths;
}

void ListViewWidget::setWatching(bool watching) {
  if (watching == watching_) return;
  watching_ = watching;
  if (!watching) {
    delete watch_;
    watch_ = nullptr;
    return;
  }
  watch_ = new FolderWatchNotifier(this);
  connect(watch_, &FolderWatchNotifier::changed, this,
          [this](const std::vector<FolderChange>& changes) { applyFolderChanges(changes); });
  followListedFolder();
}

std::function<void()> ListViewWidget::quietly(std::function<void()> action) {
  // Nobody asked for what the watch does: an error it meets is told without a message box, and
  // still ends the refresh (rethrown as the error that has been told).
  return [this, action = std::move(action)] {
    try {
      action();
    } catch (const RuntimeError& error) {
      errors_.notice(error);
      throw AlreadyTold{};
    } catch (const std::bad_alloc&) {
      errors_.notice(RuntimeError(error::OutOfMemory));
      throw AlreadyTold{};
    }
  };
}

void ListViewWidget::applyFolderChanges(const std::vector<FolderChange>& changes) {
  // A listing under way refuses another: the changes are applied once it has ended.
  if (servingListing_) {
    QTimer::singleShot(kWatchRetry, this, [this, changes] { applyFolderChanges(changes); });
    return;
  }
  // What the burst comes to: the folder gone (and back, perhaps), changes lost, or names.
  bool gone = false;
  bool relist = false;
  std::vector<std::string> names;
  for (const FolderChange& change : changes) {
    switch (change.kind) {
      case FolderChange::Kind::FolderGone:
        gone = true;
        relist = false;
        names.clear();
        break;
      case FolderChange::Kind::FolderBack:
        gone = false;
        relist = true;
        break;
      case FolderChange::Kind::Overflow:
        relist = true;
        break;
      case FolderChange::Kind::Added:
      case FolderChange::Kind::Removed:
      case FolderChange::Kind::Changed:
        names.push_back(change.name);
        break;
    }
  }
  if (gone) {
    showFolderGone();
    return;
  }
  bool refreshed = false;
  const unsigned rowChangesBefore = rowChanges_;
  if (relist) {
    if (!commands_.refreshInPlace) return;
    setEmptyText(QString());
    refreshed = refreshKeepingPlace(quietly(commands_.refreshInPlace));
  } else if (!names.empty() && commands_.updateNames) {
    refreshed = refreshKeepingPlace(quietly([&] { commands_.updateNames(names); }));
  }
  // A refresh that failed has been reported; whatever it left, nothing was refreshed. Changes
  // that left every row as it was (a file the pattern leaves out, a file rewritten with the
  // same size in the same second) refreshed nothing either: a host that writes a file in the
  // folder whenever the list is refreshed (a log, a trace) would otherwise be told again of its
  // own write, and again, for ever.
  if (refreshed && rowChanges_ != rowChangesBefore) emit watchRefreshed();
}

void ListViewWidget::showFolderGone() {
  if (commands_.folderGone) errors_.guard(commands_.folderGone);
  setEmptyText(tr("The folder no longer exists."));
  // Told as a listing's error is, but nobody asked for it: nothing modal opens.
  const std::u16string folder = commands_.folder ? commands_.folder() : std::u16string();
  errors_.notice(RuntimeError(error::PathNotFound, toDisplayUtf8(folder)));
}

void ListViewWidget::setEmptyText(const QString& text) {
  if (text == emptyText_) return;
  emptyText_ = text;
  viewport()->update();
}

void ListViewWidget::followListedFolder() {
  if (watch_ == nullptr || !commands_.folder) return;
  const std::u16string folder = commands_.folder();
  // A refresh of the same folder keeps its watch, so that no change falls between two watches.
  if (folder != watch_->folder() || !watch_->isWatching()) watch_->setFolder(folder);
}

bool ListViewWidget::refreshKeepingPlace(const std::function<void()>& refresh) {
  // The place by name: the rows are new objects after a refresh.
  std::vector<std::u16string> selectedNames;
  for (const QModelIndex& row : selectionModel()->selectedRows())
    selectedNames.push_back(model_->itemAt(row.row()).Text());
  const QModelIndex current = currentIndex();
  const std::u16string currentName =
      current.isValid() ? model_->itemAt(current.row()).Text() : std::u16string();
  const QModelIndex top = indexAt(QPoint(0, 0));
  const std::u16string topName =
      top.isValid() ? model_->itemAt(top.row()).Text() : std::u16string();
  const int topOffset = top.isValid() ? visualRect(top).top() : 0;
  const int horizontal = horizontalScrollBar()->value();

  const int resetsBefore = resets_;
  const QPersistentModelIndex topRow(top);
  bool refreshed = false;
  try {
    refreshed = errors_.guard(refresh);
  } catch (const AlreadyTold&) {
    refreshed = false;
  }
  // Rows brought up to date in place kept their indexes, and the selection with them; only a
  // rebuilt list needs its place found again. The row at the top stays at the top, whatever
  // came or went above it.
  if (resets_ == resetsBefore) {
    if (topRow.isValid() && topRow.row() != top.row()) {
      scrollTo(model_->index(topRow.row(), 0), QAbstractItemView::PositionAtTop);
      verticalScrollBar()->setValue(verticalScrollBar()->value() - topOffset);
    }
    return refreshed;
  }

  // The rows of the names, found in one pass over the new rows.
  constexpr std::size_t kCurrent = 0;
  constexpr std::size_t kTop = 1;
  constexpr std::size_t kFirstSelected = 2;
  std::vector<std::u16string_view> names{currentName, topName};
  names.insert(names.end(), selectedNames.begin(), selectedNames.end());
  const std::vector<int32_t> positions = listView_.positionsOfTexts(names);
  const auto rowOf = [&](std::size_t name) {
    return names[name].empty() ? -1 : positions[name] - 1;
  };

  if (const int row = rowOf(kCurrent); row >= 0)
    selectionModel()->setCurrentIndex(model_->index(row, 0), QItemSelectionModel::NoUpdate);
  std::vector<int> selectedRows;
  for (std::size_t name = kFirstSelected; name < names.size(); ++name) {
    if (const int row = rowOf(name); row >= 0) selectedRows.push_back(row);
  }
  selectionModel()->select(selectionOfRows(std::move(selectedRows)),
                           QItemSelectionModel::ClearAndSelect);
  if (const int row = rowOf(kTop); row >= 0) {
    scrollTo(model_->index(row, 0), QAbstractItemView::PositionAtTop);
    verticalScrollBar()->setValue(verticalScrollBar()->value() - topOffset);
  }
  horizontalScrollBar()->setValue(horizontal);
  return refreshed;
}

// ---------------------------------------------------------------------------------------------
// Drawing

bool ListViewWidget::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    showCellToolTip(*static_cast<QHelpEvent*>(event));
    return true;
  }
  return QTreeView::viewportEvent(event);
}

void ListViewWidget::showCellToolTip(QHelpEvent& event) {
  const QModelIndex index = indexAt(event.pos());
  if (index.isValid()) {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    if (delegate_->isCut(option, index)) {
      QToolTip::showText(event.globalPos(),
                         inItsOwnOrder(delegate_->fullText(index), layoutDirection()), viewport(),
                         option.rect);
      return;
    }
  }
  // A cell that fits has no tooltip, and one shown for another cell goes at once.
  QToolTip::showText(event.globalPos(), QString());
  event.ignore();
}

void ListViewWidget::paintEvent(QPaintEvent* event) {
  QTreeView::paintEvent(event);
  QPainter painter(viewport());
  drawFocusFrame(*this, painter);
  if (!progressText_.isEmpty()) drawListingProgress(painter);
  if (!emptyText_.isEmpty() && model_->rowCount() == 0) {
    painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(viewport()->rect().adjusted(8, 8, -8, -8),
                     Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, emptyText_);
  }
}

// ---------------------------------------------------------------------------------------------
// Progress of a long listing

namespace {

QString progressTextOf(const ListingProgress& progress) {
  const QLocale locale;
  const QString done = locale.toString(static_cast<qlonglong>(progress.done));
  const QString ofTotal =
      progress.total >= 0
          ? QStringLiteral(" of %1").arg(locale.toString(static_cast<qlonglong>(progress.total)))
          : QString();
  switch (progress.stage) {
    case ListingProgress::Stage::Reading:
      return QStringLiteral("Reading the folder: %1 names%2").arg(done, ofTotal);
    case ListingProgress::Stage::LookingUp:
      return QStringLiteral("Looking up files: %1%2").arg(done, ofTotal);
    case ListingProgress::Stage::AddingRows:
      return QStringLiteral("Adding rows: %1%2").arg(done, ofTotal);
  }
  return {};
}

}  // namespace

void ListViewWidget::showListingProgress(const ListingProgress& progress) {
  if (!listingTime_.isValid()) {
    listingTime_.start();
    // A posted call runs only once the listing has returned to the event loop: it ends the show.
    // A served listing ends it when the wait ends.
    if (!servingListing_) QTimer::singleShot(0, this, [this] { endListingProgress(); });
  }
  // A report says how long the listing has run; one that does not (0) came at least a progress
  // interval after the listing began.
  const auto running =
      std::max(progress.elapsed,
               std::chrono::nanoseconds(std::chrono::milliseconds(listingTime_.elapsed())) +
                   kProgressInterval);
  if (running < progressDelay_) return;
  progressText_ = progressTextOf(progress);
  if (!busyCursor_) {
    QApplication::setOverrideCursor(Qt::BusyCursor);
    busyCursor_ = true;
  }
  // Painted now: repaint() runs no input and no timer, so no host code runs in the listing.
  viewport()->repaint();
  emit listingProgressShown(progressText_);
}

void ListViewWidget::setServingListing(bool serving) {
  servingListing_ = serving;
  if (!serving) endListingProgress();
}

void ListViewWidget::endListingProgress() {
  listingTime_.invalidate();
  if (busyCursor_) {
    QApplication::restoreOverrideCursor();
    busyCursor_ = false;
  }
  if (!progressText_.isEmpty()) {
    progressText_.clear();
    viewport()->update();
  }
}

void ListViewWidget::drawListingProgress(QPainter& painter) const {
  const QFontMetrics metrics(font());
  const QSize text = metrics.size(Qt::TextSingleLine, progressText_);
  const int margin = metrics.height() / 2;
  QRect box(QPoint(0, 0), text + QSize(2 * margin, 2 * margin));
  box.moveCenter(viewport()->rect().center());
  painter.save();
  painter.setPen(palette().color(QPalette::Active, QPalette::Mid));
  painter.setBrush(palette().color(QPalette::Active, QPalette::ToolTipBase));
  painter.drawRect(box.adjusted(0, 0, -1, -1));
  painter.setPen(palette().color(QPalette::Active, QPalette::ToolTipText));
  painter.drawText(box, Qt::AlignCenter, progressText_);
  painter.restore();
}

void ListViewWidget::drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
  QStyleOptionViewItem row = option;
  showKeyboardFocus(*this, row);
  QTreeView::drawRow(painter, row, index);
  const bool selected = selectionModel()->isSelected(index);
  // Where the cells lie in the viewport: from the first column on the left to the last on the
  // right, or the other way round when the layout runs right to left.
  const QHeaderView* columns = header();
  int cellsLeft = 0;
  int cellsRight = 0;
  if (columns->count() > 0) {
    const int first = columns->logicalIndex(0);
    const int last = columns->logicalIndex(columns->count() - 1);
    const int firstLeft = columns->sectionViewportPosition(first);
    const int lastLeft = columns->sectionViewportPosition(last);
    cellsLeft = std::min(firstLeft, lastLeft);
    cellsRight =
        std::max(firstLeft + columns->sectionSize(first), lastLeft + columns->sectionSize(last));
  }
  const int width = viewport()->width();
  // The highlight goes on past the last column, to the edge of the list, on whichever side the
  // cells leave free.
  if (selected) drawSelectionBesideCells(*this, *painter, row, index, cellsLeft, cellsRight);
  if (currentIndex().isValid() && currentIndex().row() == index.row()) {
    const int left = std::min(0, cellsLeft);
    const int right = std::max(width, cellsRight);
    drawRowFocus(*this, *painter,
                 QRect(left, option.rect.top(), right - left, option.rect.height()), selected);
  }
}

void ListViewWidget::focusInEvent(QFocusEvent* event) {
  QTreeView::focusInEvent(event);
  viewport()->update();  // the frame, the focus rectangle and the selection's colours change
}

void ListViewWidget::focusOutEvent(QFocusEvent* event) {
  QTreeView::focusOutEvent(event);
  viewport()->update();
}

void ListViewWidget::changeEvent(QEvent* event) {
  QTreeView::changeEvent(event);
  // The list's palette is set whole, so when the palette it would inherit changes (the
  // application takes a dark one, say), its colours are worked out anew from that one.
  if (event->type() == QEvent::PaletteChange && !applyingColours_) applyColours();
}

}  // namespace tessaview
