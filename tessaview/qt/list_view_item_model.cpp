#include "tessaview/qt/list_view_item_model.hpp"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/files/date_time.hpp"
#include "tessaview/files/file_info.hpp"
#include "tessaview/listview/column_header.hpp"
#include "tessaview/qt/logging.hpp"

namespace tessaview {
namespace {

// A row has sub-items 1 to 4, shown in columns 2 to 5.
constexpr int kLastSubItem = 4;
// The sub-items the listing writes the size, the date and the attribute flags into.
constexpr int kSizeSubItem = 2;
constexpr int kDateSubItem = 3;
constexpr int kAttributesSubItem = 4;

// The folder and the name joined as the listing joins them; "" is the current folder.
std::u16string joinedPath(const std::u16string& folder, std::u16string_view name) {
  // A slash is added only where one is needed: "/" and "a" give "/a", and an empty folder gives
  // the name alone, not a path from the root.
  std::u16string path = folder;
  if (!path.empty() && path.back() != u'/') path += u'/';
  path += name;
  return path;
}

// A decimal text with spaces around it (a size, or its right-aligned sort key).
std::optional<qint64> sizeOf(std::u16string_view text) {
  const std::u16string_view digits = trimSpaces(text);
  if (digits.empty()) return std::nullopt;
  qint64 size = 0;
  for (const char16_t unit : digits) {
    // A sign, a separator or a space between digits means the text is not a size; no part of it is
    // used.
    if (unit < u'0' || unit > u'9') return std::nullopt;
    const int digit = unit - u'0';
    // Tested before multiplying, since signed overflow is undefined. With size 922337203685477580,
    // a digit of 7 just reaches the maximum and is accepted, while 8 lowers the limit to
    // 922337203685477579 and is refused.
    if (size > (std::numeric_limits<qint64>::max() - digit) / 10) return std::nullopt;
    size = size * 10 + digit;
  }
  return size;
}

std::optional<QDateTime> dateTimeOf(std::u16string_view text) {
  // A text the listing did not write, such as a host's own, has no date: error 13 says so.
  DateTime date;
  try {
    date = DateTime::fromText(text);
  } catch (const RuntimeError& notADate) {
    // Only the type mismatch means "no date"; other runtime errors go on to the caller.
    if (notADate.number() != error::TypeMismatch) throw;
    return std::nullopt;
  }
  return QDateTime(QDate(date.year, date.month, date.day),
                   QTime(date.hour, date.minute, date.second));
}

// The flags text "rhsa", a letter for each bit that is set.
uint attributesOf(std::u16string_view flags) {
  // Letters other than the four add nothing and their order does not matter: "ra" and "ar" give
  // the same bits, and an empty text gives 0.
  uint bits = 0;
  for (const char16_t flag : flags) {
    switch (flag) {
      case u'r':
        bits |= attribute::ReadOnly;
        break;
      case u'h':
        bits |= attribute::Hidden;
        break;
      case u's':
        bits |= attribute::System;
        break;
      case u'a':
        bits |= attribute::Archive;
        break;
      default:
        break;
    }
  }
  return bits;
}

Qt::Alignment alignmentOf(ColumnAlignment alignment) {
  switch (alignment) {
    case ColumnAlignment::Right:
      return Qt::AlignRight | Qt::AlignVCenter;
    case ColumnAlignment::Center:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    case ColumnAlignment::Left:
      break;
  }
  // Left alignment, and a value outside the enumeration, end up here.
  return Qt::AlignLeft | Qt::AlignVCenter;
}

}  // namespace

ListViewItemModel::ListViewItemModel(ListView& listView, QObject* parent)
    : QAbstractTableModel(parent),
      listView_(listView),
      rows_(listView.ListItems().get()),
      columns_(listView.ColumnHeaders().get()) {
  listView_.addObserver(this);
}

// The list view is held by reference and called here, so it must outlive the model. Unregistering
// keeps it from notifying a destroyed observer.
ListViewItemModel::~ListViewItemModel() { listView_.removeObserver(this); }

// Does no range check of its own: Qt row 0 asks for item 1, and callers pass a row that exists.
ListItem ListViewItemModel::itemAt(int row) const { return listView_.ListItems()->Item(row + 1); }

// A view asks these for every index it makes (a tree view's layout of a million rows asks two
// million times), so they read the collections the list view keeps for its life in place.
int ListViewItemModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_->Count();
}

QModelIndex ListViewItemModel::index(int row, int column, const QModelIndex& parent) const {
  if (parent.isValid() || row < 0 || column < 0 || row >= rows_->Count() ||
      column >= columns_->Count())
    return {};
  return createIndex(row, column);
}

int ListViewItemModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns_->Count();
}

QVariant ListViewItemModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole: {
      // Only the row text and its sub-items are shown; a column beyond them stays empty.
      const int column = index.column();
      if (column > kLastSubItem) return QString();
      const ListItem item = itemAt(index.row());
      return QString::fromStdU16String(column == 0 ? item.Text() : item.SubItems(column));
    }
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(
          alignmentOf(listView_.ColumnHeaders()->Item(index.column() + 1)->Alignment()));
    case FilePathRole:
    case FilePathBytesRole:
    case SizeRole:
    case ModifiedRole:
    case AttributesRole:
      return roleData(itemAt(index.row()), role);
    default:
      return {};
  }
}

QVariant ListViewItemModel::roleData(const ListItem& item, int role) const {
  switch (role) {
    case FilePathRole:
      // An empty folder text is a real answer, the current folder, so the flag and not the text
      // tells whether a source was set.
      if (!hasFolder_) return {};
      return QString::fromStdU16String(joinedPath(folder_, item.Text()));
    case FilePathBytesRole: {
      if (!hasFolder_) return {};
      const std::string bytes = encodeFileName(joinedPath(folder_, item.Text()));
      return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
    }
    case SizeRole:
      if (const auto size = sizeOf(item.SubItems(kSizeSubItem))) return QVariant::fromValue(*size);
      return {};
    case ModifiedRole:
      if (const auto modified = dateTimeOf(item.SubItems(kDateSubItem))) return *modified;
      return {};
    case AttributesRole:
      return attributesOf(item.SubItems(kAttributesSubItem));
    default:
      return {};
  }
}

QHash<int, QByteArray> ListViewItemModel::roleNames() const {
  // Starts from Qt's own names, so that the standard roles stay reachable by name beside the added
  // ones.
  QHash<int, QByteArray> names = QAbstractTableModel::roleNames();
  names.insert(FilePathRole, QByteArrayLiteral("filePath"));
  names.insert(FilePathBytesRole, QByteArrayLiteral("filePathBytes"));
  names.insert(SizeRole, QByteArrayLiteral("size"));
  names.insert(ModifiedRole, QByteArrayLiteral("modified"));
  names.insert(AttributesRole, QByteArrayLiteral("attributes"));
  return names;
}

void ListViewItemModel::setFolderSource(std::function<std::u16string()> folderOfRows) {
  folderSource_ = std::move(folderOfRows);
  // An empty function takes the source away: the cached folder is emptied and both path roles
  // answer invalid values again.
  hasFolder_ = static_cast<bool>(folderSource_);
  folder_ = hasFolder_ ? folderSource_() : std::u16string();
}

QVariant ListViewItemModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  const auto header = listView_.ColumnHeaders()->Item(section + 1);
  switch (role) {
    case Qt::DisplayRole:
      return QString::fromStdU16String(header->Text());
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(alignmentOf(header->Alignment()));
    case Qt::InitialSortOrderRole:
      // A header clicked for the first time sorts ascending, as the list view's click does.
      return QVariant::fromValue(Qt::AscendingOrder);
    default:
      return {};
  }
}

Qt::ItemFlags ListViewItemModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled |
         Qt::ItemNeverHasChildren;
}

QByteArray ListViewItemModel::filePathBytes(int row) const {
  if (!hasFolder_ || row < 0 || row >= rowCount()) return {};
  return roleData(itemAt(row), FilePathBytesRole).toByteArray();
}

QUrl ListViewItemModel::fileUrl(int row) const {
  const QByteArray bytes = filePathBytes(row);
  if (bytes.isEmpty()) return {};
  // A relative path (the current folder's files) is made absolute the way the system would.
  QByteArray absolute = bytes;
  if (!absolute.startsWith('/')) {
    absolute = QFile::encodeName(QDir::currentPath());
    if (!absolute.endsWith('/')) absolute += '/';
    absolute += bytes;
  }
  return QUrl::fromEncoded("file://" + absolute.toPercentEncoding("/"), QUrl::StrictMode);
}

QStringList ListViewItemModel::mimeTypes() const {
  return {QStringLiteral("text/uri-list"), QStringLiteral("text/plain")};
}

QMimeData* ListViewItemModel::mimeData(const QModelIndexList& indexes) const {
  // One entry a row, in row order, however many of its cells were given.
  std::vector<int> rows;
  rows.reserve(static_cast<std::size_t>(indexes.size()));
  for (const QModelIndex& index : indexes) {
    if (index.isValid() && index.model() == this) rows.push_back(index.row());
  }
  std::sort(rows.begin(), rows.end());
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  if (rows.empty()) return nullptr;
  QByteArray uriList;
  QString text;
  for (const int row : rows) {
    const QUrl url = fileUrl(row);
    if (url.isEmpty()) continue;
    uriList += url.toEncoded() + "\r\n";
    if (!text.isEmpty()) text += u'\n';
    text += data(index(row, 0), FilePathRole).toString();
  }
  if (uriList.isEmpty()) return nullptr;
  auto* mime = new QMimeData;
  // Set as bytes: QMimeData::setUrls would go through QString and lose a name's exact bytes.
  mime->setData(QStringLiteral("text/uri-list"), uriList);
  mime->setText(text);
  return mime;
}

Qt::DropActions ListViewItemModel::supportedDragActions() const { return Qt::CopyAction; }

Qt::DropActions ListViewItemModel::supportedDropActions() const { return Qt::IgnoreAction; }

void ListViewItemModel::sort(int column, Qt::SortOrder order) {
  if (column < 0 || column >= columnCount()) return;
  const int32_t wanted = order == Qt::AscendingOrder ? 0 : 1;
  const auto click = [this, column] {
    listView_.raiseColumnClick(listView_.ColumnHeaders()->Item(column + 1));
  };
  const auto sortAsAsked = [&] {
    if (listView_.Sorted() && listView_.SortKey() == column && listView_.SortOrder() == wanted)
      return;
    // A click on another column sorts it ascending; one on the sorted column turns it round.
    click();
    if (listView_.SortOrder() != wanted && listView_.SortKey() == column) click();
  };
  if (guard_) {
    guard_(sortAsAsked);
    return;
  }
  try {
    sortAsAsked();
  } catch (const RuntimeError& error) {
    qCWarning(tessaviewLog, "Run-time error %d: %s", error.number(), error.what());
  }
}

// ---------------------------------------------------------------------------------------------
// The list view's notices, each pair the begin and end of its Qt counterpart

void ListViewItemModel::beginReset() {
  // Only the step from 0 to 1 reaches Qt. A column change inside a listing takes the depth through
  // 1, 2, 1, 0, which Qt sees as one reset.
  if (resetDepth_++ == 0) beginResetModel();
}

void ListViewItemModel::endReset() {
  // An end without a begin is ignored, and an inner end only lowers the depth.
  if (resetDepth_ == 0 || --resetDepth_ > 0) return;
  // Asked before Qt is told, because views and slots may read the path roles as soon as the reset
  // ends.
  if (folderSource_) folder_ = folderSource_();
  endResetModel();
}

void ListViewItemModel::rowsAboutToBeReset() { beginReset(); }

void ListViewItemModel::rowsReset() { endReset(); }

void ListViewItemModel::rowsAboutToBeInserted(int32_t first, int32_t count) {
  // Qt wants the first and last row, both inclusive and from 0: two rows at position 3 become rows
  // 2 to 3.
  beginInsertRows(QModelIndex(), first - 1, first + count - 2);
}

void ListViewItemModel::rowsInserted(int32_t, int32_t) { endInsertRows(); }

void ListViewItemModel::rowsAboutToBeRemoved(int32_t first, int32_t count) {
  // The same inclusive range as for an insertion: one row at position 1 gives 0 to 0.
  beginRemoveRows(QModelIndex(), first - 1, first + count - 2);
}

void ListViewItemModel::rowsRemoved(int32_t, int32_t) { endRemoveRows(); }

void ListViewItemModel::rowsChanged(int32_t first, int32_t last) {
  const int columns = columnCount();
  // Without columns there is no valid index to name in the signal.
  if (columns == 0) return;
  // Every role follows from the texts, so every role may have changed.
  emit dataChanged(index(first - 1, 0), index(last - 1, columns - 1));
}

void ListViewItemModel::orderAboutToChange() {
  emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
  // Collected after the signal, since its receivers may create persistent indexes in answer to it,
  // and those must move with their rows too.
  sortedFrom_ = persistentIndexList();
}

// newPositions is looked up by old row and holds new positions from 1: with {3, 1, 2}, an index on
// row 0 moves to row 2 and keeps its column. An old row beyond the span gets an invalid index.
void ListViewItemModel::orderChanged(std::span<const int32_t> newPositions) {
  QModelIndexList sortedTo;
  sortedTo.reserve(sortedFrom_.size());
  for (const QModelIndex& from : std::as_const(sortedFrom_)) {
    const auto row = static_cast<std::size_t>(from.row());
    sortedTo.append(row < newPositions.size() ? index(newPositions[row] - 1, from.column())
                                              : QModelIndex());
  }
  // The two lists match entry by entry. The move comes before layoutChanged, so that receivers
  // find their persistent indexes already on the new rows.
  changePersistentIndexList(sortedFrom_, sortedTo);
  sortedFrom_.clear();
  emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void ListViewItemModel::columnsAboutToChange() { beginReset(); }

void ListViewItemModel::columnsChanged() {
  // The reset ends first: its receivers may put back the old section widths, and columnsReset then
  // lets them take the widths of the changed columns.
  endReset();
  emit columnsReset();
}

void ListViewItemModel::headersChanged() {
  const int columns = columnCount();
  // The section range is inclusive, so it needs at least one column; columnsReset goes out even
  // when there is none.
  if (columns > 0) emit headerDataChanged(Qt::Horizontal, 0, columns - 1);
  emit columnsReset();
}

}  // namespace tessaview
