#include "tessaview/control/tessaview.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <chrono>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tessaview/automation/property_bag.hpp"
#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/control/internal/column_sort_keys.hpp"
#include "tessaview/control/internal/member_table.hpp"
#include "tessaview/control/internal/name_order.hpp"
#include "tessaview/files/date_time.hpp"
#include "tessaview/files/file_info.hpp"
#include "tessaview/files/folder_names.hpp"
#include "tessaview/listview/text_order.hpp"

// Sections: construction | delegated properties | the control's own properties | listing |
// column sorting | persistence | events and sizing.

namespace tessaview {
namespace {

using members::Event;
using members::idOf;
using members::Member;
using members::nameOf;

constexpr int kTwipsPerPixel = 15;  // at 96 dots per inch
constexpr int kSizeColumn = 3;
constexpr int kDateColumn = 4;
constexpr int kSizeSubItem = kSizeColumn - 1;
constexpr int kDateSubItem = kDateColumn - 1;
constexpr std::size_t kRowTexts = ListView::kTagColumn + 1;  // the text, four sub-items, the tag
const int32_t kWindowBackground = static_cast<int32_t>(0x80000005u);
const int32_t kWindowText = static_cast<int32_t>(0x80000008u);

// The kind of a saved value, as an error names it.
const char* savedKind(const Variant& value) {
  switch (value.type()) {
    case VariantType::Empty:
      return "an empty value";
    case VariantType::Int16:
      return "an int16";
    case VariantType::Int32:
      return "an int32";
    case VariantType::Single:
      return "a single";
    case VariantType::Boolean:
      return "a Boolean";
    case VariantType::Text:
      return "a text";
    case VariantType::Font:
      return "a font";
    case VariantType::Object:
      break;
  }
  return value.isNone() ? "none" : "an object";
}

// A text in lower case: the text itself where no unit of it lowers (most extensions), else
// lowered into `buffer`, which is reused from row to row. ASCII is lowered here, anything
// beyond it by the platform's rules.
std::u16string_view lowerCaseInto(std::u16string_view text, std::u16string& buffer) {
  bool ascii = true;
  bool hasCapital = false;
  for (const char16_t unit : text) {
    ascii = ascii && unit < 0x80;
    hasCapital = hasCapital || (unit >= u'A' && unit <= u'Z');
  }
  if (ascii && !hasCapital) return text;
  buffer.clear();
  if (!ascii) {
    appendLowerCase(text, buffer);
    return buffer;
  }
  buffer.assign(text);
  for (char16_t& unit : buffer) {
    if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit + (u'a' - u'A'));
  }
  return buffer;
}

std::u16string_view attributeFlagsInto(uint32_t attributes, char16_t (&out)[4]) {
  out[0] = (attributes & attribute::ReadOnly) ? u'r' : u' ';
  out[1] = (attributes & attribute::Hidden) ? u'h' : u' ';
  out[2] = (attributes & attribute::System) ? u's' : u' ';
  out[3] = (attributes & attribute::Archive) ? u'a' : u' ';
  return std::u16string_view(out, 4);
}

// The order the rows are added in: the listing's names greatest first by UTF-16 code units, as
// indexes into it. This is the order that repeated exchanges of neighbours give: File1 lists
// each name once, so no two are equal.
std::vector<int32_t> rowOrder(const FileListBox::Rows& rows) {
  std::vector<std::u16string_view> names(rows.size());
  for (std::size_t j = 0; j < names.size(); ++j) names[j] = rows.name(j);
  return orderGreatestFirst(names);
}

// The texts of a file's row, as the listing writes them, in buffers of their own.
class RowTexts {
 public:
  using Texts = std::array<std::u16string_view, kRowTexts>;
  Texts of(std::u16string_view name, std::u16string_view extension, const FileDetails& details) {
    const DateTime modified = DateTime::fromLocalTime(details.modified.tv_sec);
    return {name, extension, std::u16string_view(size_, writeDecimal(details.length, size_)),
            modified.text(dateText_), attributeFlagsInto(details.attributes, flags_),
            // The key is that of the date as its text shows it, to the whole second; the text
            // reads back to exactly these fields, so they are used as they are.
            rowDateKey(modified.serialText(serialText_), dateKey_)};
  }

 private:
  char16_t size_[kMostDecimalUnits];
  DateTime::TextBuffer dateText_;
  DateTime::TextBuffer serialText_;
  DateKeyField dateKey_;
  char16_t flags_[4];
};

// Groups the row changes of one operation into a single notice for whatever draws the list,
// also when the operation ends with an error.
class UpdateBatch {
 public:
  explicit UpdateBatch(ListView& listView) : listView_(listView) { listView_.beginUpdate(); }
  ~UpdateBatch() { listView_.endUpdate(); }
  UpdateBatch(const UpdateBatch&) = delete;
  UpdateBatch& operator=(const UpdateBatch&) = delete;

 private:
  ListView& listView_;
};

struct ColumnDesign {
  const char16_t* key;
  const char16_t* caption;
  float widthHimetric;
  ColumnAlignment alignment;
};

// ListView1's design settings: the five columns of the list.
constexpr ColumnDesign kColumns[] = {
    {u"Name", u"ファイル名", 2646.0f, ColumnAlignment::Left},
    {u"Ext", u"拡張子", 794.0f, ColumnAlignment::Left},
    {u"Size", u"サイズ", 1323.0f, ColumnAlignment::Right},
    {u"Date", u"日付", 1323.0f, ColumnAlignment::Left},
    {u"Attr", u"属性", 794.0f, ColumnAlignment::Right},
};

}  // namespace

// ----------------------------------------------------------------------------- construction

Tessaview::Tessaview(Container& site) : site_(site) {
  for (const ColumnDesign& column : kColumns) {
    ListView1.ColumnHeaders()->Add(column.key, column.caption, column.widthHimetric,
                                   column.alignment);
  }
  ListView1.setBackColor(kWindowBackground);
  ListView1.setForeColor(kWindowText);
  ListView1.setFont(Font::create(u"Sans Serif", 9.0, 400, 0));
  ListView1.setWidth(static_cast<float>(kListViewDesignWidthTwips) / kTwipsPerPixel);
  ListView1.setHeight(static_cast<float>(kListViewDesignHeightTwips) / kTwipsPerPixel);
  ListView1.setEventHandler(this);
}

Tessaview::~Tessaview() { ListView1.setEventHandler(nullptr); }

// ----------------------------------------------------------------------------- delegated properties

int32_t Tessaview::BackColor() const { return ListView1.BackColor(); }

void Tessaview::setBackColor(int32_t New_BackColor) {
  ListView1.setBackColor(New_BackColor);
  site_.PropertyChanged(nameOf(Member::BackColor));
}

int32_t Tessaview::ForeColor() const { return ListView1.ForeColor(); }

void Tessaview::setForeColor(int32_t New_ForeColor) {
  ListView1.setForeColor(New_ForeColor);
  site_.PropertyChanged(nameOf(Member::ForeColor));
}

bool Tessaview::Enabled() const { return ListView1.Enabled(); }

void Tessaview::setEnabled(bool New_Enabled) {
  ListView1.setEnabled(New_Enabled);
  site_.PropertyChanged(nameOf(Member::Enabled));
}

std::shared_ptr<Font> Tessaview::Font() const { return ListView1.Font(); }

void Tessaview::setFont(std::shared_ptr<tessaview::Font> New_Font) {
  // Nothing is not a font: the list view would be left without one.
  if (New_Font == nullptr) throw RuntimeError(error::InvalidPropertyValue);
  // Nor is a font of a size no face is drawn at (one made so, not through Font::setSize).
  if (!Font::isDrawableSize(New_Font->Size())) {
    throw RuntimeError(error::InvalidPropertyValue, "font size is not drawable");
  }
  ListView1.setFont(std::move(New_Font));
  site_.PropertyChanged(nameOf(Member::Font));
}

int32_t Tessaview::BorderStyle() const { return ListView1.BorderStyle(); }

void Tessaview::setBorderStyle(int32_t New_BorderStyle) {
  ListView1.setBorderStyle(New_BorderStyle);
  site_.PropertyChanged(nameOf(Member::BorderStyle));
}

std::shared_ptr<ColumnHeaders> Tessaview::ColumnHeaders() const {
  return ListView1.ColumnHeaders();
}

std::shared_ptr<ListItems> Tessaview::ListItems() const { return ListView1.ListItems(); }

bool Tessaview::MultiSelect() const { return ListView1.MultiSelect(); }

void Tessaview::setMultiSelect(bool New_MultiSelect) {
  ListView1.setMultiSelect(New_MultiSelect);
  site_.PropertyChanged(nameOf(Member::MultiSelect));
}

ListItem Tessaview::SelectedItem() const { return ListView1.SelectedItem(); }

void Tessaview::setSelectedItem(const ListItem& New_SelectedItem) {
  ListView1.setSelectedItem(New_SelectedItem);
  site_.PropertyChanged(nameOf(Member::SelectedItem));
}

// ----------------------------------------------------------------------------- own properties

void Tessaview::setFileName(const std::u16string&) {
  if (!site_.AmbientUserMode()) throw RuntimeError(error::SetNotSupportedAtRunTime);
  throw RuntimeError(error::GetNotSupportedAtRunTime);
}

void Tessaview::setPattern(const std::u16string& New_Pattern) {
  refuseDuringListing();
  pattern_ = New_Pattern;
  Refresh();
  site_.PropertyChanged(nameOf(Member::Pattern));
}

void Tessaview::setPath(const std::u16string& New_Path) {
  refuseDuringListing();
  path_ = New_Path;
  Refresh();
  site_.PropertyChanged(nameOf(Member::Path));
}

void Tessaview::setSelected(bool New_Selected) {
  selected_ = New_Selected;
  site_.PropertyChanged(nameOf(Member::Selected));
}

void Tessaview::setItem(const std::shared_ptr<tessaview::ListItems>&) {
  if (!site_.AmbientUserMode()) throw RuntimeError(error::SetNotSupportedReadOnly);
  throw RuntimeError(error::SetNotSupportedAtRunTime);
}

// ----------------------------------------------------------------------------- listing

void Tessaview::Refresh() { LoadFileList(); }

std::u16string Tessaview::GetExtension(const std::u16string& FileName) const {
  return std::u16string(extensionOf(FileName));
}

// Everything after the last "."; "\" is an ordinary character.
std::u16string_view Tessaview::extensionOf(std::u16string_view name) {
  const std::size_t lastDot = name.rfind(u'.');
  if (lastDot == std::u16string_view::npos) return {};
  return name.substr(lastDot + 1);
}

void Tessaview::setListingProgressHook(ListingProgressHook hook,
                                       std::chrono::nanoseconds interval) {
  File1.setProgressHook(hook, interval);
  progress_ = std::move(hook);
  progressInterval_ = interval;
}

void Tessaview::refuseDuringListing() const {
  if (listing_) {
    throw RuntimeError(error::CannotPerformRequestedOperation,
                       "a listing of " + toDisplayUtf8(path_) + " is under way");
  }
}

std::shared_ptr<Tessaview::PreparedListing> Tessaview::prepareListing(
    std::u16string path, std::u16string pattern) const {
  auto listing = std::make_shared<PreparedListing>();
  listing->path_ = std::move(path);
  listing->pattern_ = std::move(pattern);
  listing->files_.setLookUpThreads(File1.lookUpThreads());
  return listing;
}

void Tessaview::PreparedListing::run() noexcept {
  started_ = std::chrono::steady_clock::now();
  files_.setStopFlag(&stop);
  // Memory running out while the names are read, ordered or looked up leaves the list as it was.
  try {
    files_.setPath(path_);
    files_.setPattern(pattern_);
    // The box opened the folder once and looked every file up relative to it; the rows are
    // built from those look-ups, so a file gives its row from the folder that was listed. Once
    // they are taken, the box keeps only the names.
    rows_.emplace(files_.takeRows());
    if (ordered_ && rows_->size() > 0) order_ = rowOrder(*rows_);
  } catch (const std::bad_alloc&) {
    error_ = std::make_exception_ptr(
        RuntimeError(error::OutOfMemory, "listing " + toDisplayUtf8(path_)));
  } catch (...) {
    error_ = std::current_exception();
  }
  files_.setStopFlag(nullptr);
}

void Tessaview::completeListing(PreparedListing& listing, std::u16string_view changed) {
  refuseDuringListing();
  path_ = listing.path_;
  pattern_ = listing.pattern_;
  applyListing(listing);
  if (!changed.empty()) site_.PropertyChanged(changed);
}

void Tessaview::runListingWork(PreparedListing& listing) {
  // No listing starts from the host while this one's work runs.
  struct UnderWay {
    bool& flag;
    explicit UnderWay(bool& f) : flag(f) { flag = true; }
    ~UnderWay() { flag = false; }
  } underWay(listing_);
  if (runner_ == nullptr) {
    listing.files_.setProgressHook(progress_, progressInterval_);
    listing.run();
    return;
  }
  // The work reports to the runner, which hands the latest report to the hook on this thread.
  if (progress_) {
    listing.files_.setProgressHook(
        [&listing, runner = runner_](const ListingProgress& progress) {
          {
            const std::lock_guard lock(listing.progressMutex_);
            listing.progress_ = progress;
          }
          runner->progressWaiting();
        },
        progressInterval_);
  }
  runner_->runListing([&listing] { listing.run(); }, listing.stop,
                      [this, &listing] {
                        std::optional<ListingProgress> latest;
                        {
                          const std::lock_guard lock(listing.progressMutex_);
                          latest.swap(listing.progress_);
                        }
                        if (latest && progress_) progress_(*latest);
                      });
}

void Tessaview::LoadFileList() {
  refuseDuringListing();
  const std::shared_ptr<PreparedListing> listing = prepareListing(path_, pattern_);
  runListingWork(*listing);
  // Memory running out while the rows are added ends the list there.
  outOfMemoryAsError("listing " + toDisplayUtf8(path_), [&] { applyListing(*listing); });
}

void Tessaview::applyListing(PreparedListing& listing) {
  if (listing.error_) std::rethrow_exception(listing.error_);
  const auto started = listing.started_;
  // The rows' names lie in the box's buffers, which move with it.
  File1 = std::move(listing.files_);
  File1.setProgressHook(progress_, progressInterval_);
  const FileListBox::Rows& rows = *listing.rows_;
  const std::vector<int32_t> order = std::move(listing.order_);
  if (order.empty()) {
    ListView1.ListItems()->Clear();
    clickedValueColumn_ = -1;
    return;
  }

  UpdateBatch batch(ListView1);
  ListView1.ListItems()->Clear();
  clickedValueColumn_ = -1;
  std::u16string loweredExtension;
  ProgressThrottle throttle(progress_, progressInterval_, started, 256);
  const auto total = static_cast<int64_t>(order.size());
  rows.forEachInOrder(order, [&](std::size_t done, const FileListBox::Rows::Row& row) {
    throttle.step(ListingProgress::Stage::AddingRows, static_cast<int64_t>(done), total);
    AddFileItem(row, loweredExtension);
  });
}

void Tessaview::AddFileItem(const FileListBox::Rows::Row& row, std::u16string& loweredExtension) {
  const std::u16string_view name = row.name;
  const std::u16string_view extension = lowerCaseInto(extensionOf(name), loweredExtension);
  if (row.details == nullptr) {
    // The look-up failed: the listing ends here; the row shows what was known before it.
    ListView1.appendRow(std::array<std::u16string_view, kRowTexts>{name, extension});
    std::u16string path = path_;
    if (!path.empty() && path.back() != u'/') path.push_back(u'/');
    throwFromErrno(row.failure, toDisplayUtf8(path.append(name)));
  }
  RowTexts texts;
  ListView1.appendRow(texts.of(name, extension, *row.details));
}

// ----------------------------------------------------------------------------- column sorting

void Tessaview::ListView1_ColumnClick(const std::shared_ptr<ColumnHeader>& ColumnHeader) {
  assert(ColumnHeader != nullptr);
  const std::shared_ptr<tessaview::ListItems> items = ListView1.ListItems();
  if (items->Count() == 0) return;

  const std::shared_ptr<tessaview::ColumnHeaders> headers = ListView1.ColumnHeaders();
  const int32_t headerCount = headers->Count();
  int32_t column = 0;
  for (int32_t i = 1; i <= headerCount; ++i) {
    if (headers->Item(i)->Text() == ColumnHeader->Text()) {
      column = i;
      break;
    }
  }
  if (column == 0) return;

  const auto sortKey = static_cast<int16_t>(column - 1);
  if (ListView1.SortKey() == sortKey) {
    const long long reversed = 1LL - ListView1.SortOrder();
    if (reversed > INT32_MAX) throw RuntimeError(error::Overflow);
    ListView1.setSortOrder(static_cast<int32_t>(reversed));
  } else {
    ListView1.setSortKey(sortKey);
    ListView1.setSortOrder(0);
  }

  UpdateBatch batch(ListView1);
  clickedValueColumn_ = -1;
  if (column == kSizeColumn) {
    sortBySizeKeys();
  } else if (column == kDateColumn) {
    sortByDateKeys();
  } else {
    ListView1.setSorted(true);
  }
  if (column == kSizeColumn || column == kDateColumn) clickedValueColumn_ = column;
}

// Each row's size text becomes its key, the rows are sorted, and each key is trimmed back. Done
// a column at a time, in one pass over the rows each. Where every key trims back to the text it
// was made from (every size text: no spaces around it, at most 20 characters), the texts set
// aside are put back instead, which is the same and costs nothing.
void Tessaview::sortBySizeKeys() {
  SortKeyField field;
  bool keysTrimBack = true;
  auto sizeKey = [&field, &keysTrimBack](std::u16string_view sizeText) {
    const std::u16string_view key = sizeSortKey(sizeText, field);
    keysTrimBack = keysTrimBack && trimSpaces(key) == sizeText;
    return key;
  };
  ColumnTexts sizeTexts = ListView1.replaceColumn(kSizeSubItem, kSizeSubItem, sizeKey);
  ListView1.setSorted(true);
  if (keysTrimBack) {
    ListView1.restoreColumnTexts(std::move(sizeTexts));
  } else {
    auto trimmed = [](std::u16string_view key) { return trimSpaces(key); };
    ListView1.replaceColumn(kSizeSubItem, kSizeSubItem, trimmed);
  }
}

// Each row's date text is set aside, the column takes the key made from the row's date text and
// Tag, the rows are sorted, and the date texts go back to their own rows. The Tag itself is not
// touched.
void Tessaview::sortByDateKeys() {
  DateSortKeyField field;
  auto dateKey = [&field](std::u16string_view dateText, std::u16string_view tag) {
    return dateSortKey(dateText, tag, field);
  };
  ColumnTexts dateTexts =
      ListView1.replaceColumn(kDateSubItem, kDateSubItem, ListView::kTagColumn, dateKey);
  ListView1.setSorted(true);
  ListView1.restoreColumnTexts(std::move(dateTexts));
}

// ----------------------------------------------------------------------------- in-place updates

namespace {

// More changes at once than this, and than an eighth of the rows, list the folder again: each
// change in place moves the rows after it.
constexpr std::size_t kMostChangesInPlace = 1024;

bool tooManyForInPlace(std::size_t changes, int32_t rows) {
  return changes > kMostChangesInPlace && changes > static_cast<std::size_t>(rows) / 8;
}

}  // namespace

// One row to bring up to date: its name, and its new texts (none: the row goes).
struct Tessaview::RowUpdate {
  std::u16string name;
  bool listed = false;
  std::array<std::u16string, kRowTexts> texts;
};

Tessaview::RowOrder Tessaview::rowOrderNow() const {
  if (!ListView1.Sorted()) return RowOrder::Names;
  if (clickedValueColumn_ == kSizeColumn && ListView1.SortKey() == kSizeColumn - 1)
    return RowOrder::Size;
  if (clickedValueColumn_ == kDateColumn && ListView1.SortKey() == kDateColumn - 1)
    return RowOrder::Date;
  return RowOrder::Text;
}

bool Tessaview::goesBefore(std::span<const std::u16string_view, ListView::kTagColumn + 1> texts,
                           int32_t position) const {
  const RowOrder order = rowOrderNow();
  const int sortColumn = ListView1.SortKey();
  // The key a row is ordered by.
  struct KeyFields {
    SortKeyField size;
    DateSortKeyField date;
  };
  const auto keyOf = [&](std::span<const std::u16string_view, ListView::kTagColumn + 1> row,
                         KeyFields& fields) -> std::u16string_view {
    switch (order) {
      case RowOrder::Size:
        return sizeSortKey(row[kSizeSubItem], fields.size);
      case RowOrder::Date:
        return dateSortKey(row[kDateSubItem], row[ListView::kTagColumn], fields.date);
      case RowOrder::Text:
        return sortColumn >= 0 && sortColumn < ListView::kTagColumn
                   ? row[static_cast<std::size_t>(sortColumn)]
                   : std::u16string_view();
      case RowOrder::Names:
        break;
    }
    return {};
  };
  std::array<std::u16string_view, kRowTexts> row;
  for (int column = 0; column < static_cast<int>(kRowTexts); ++column)
    row[static_cast<std::size_t>(column)] = ListView1.textAt(position, column);
  if (order != RowOrder::Names) {
    KeyFields newField;
    KeyFields rowField;
    const std::u16string_view newKey = keyOf(texts, newField);
    const int compared = TextOrder::compare(newKey, keyOf(row, rowField));
    if (compared != 0) return ListView1.SortOrder() != 0 ? compared > 0 : compared < 0;
  }
  // Between equal keys, and without a sort, the greatest name first, as a listing adds them.
  return texts[0] > row[0];
}

int32_t Tessaview::sortedPlace(
    std::span<const std::u16string_view, ListView::kTagColumn + 1> texts) const {
  int32_t first = 1;
  int32_t last = ListView1.ListItems()->Count() + 1;
  while (first < last) {
    const int32_t middle = first + (last - first) / 2;
    if (goesBefore(texts, middle)) {
      last = middle;
    } else {
      first = middle + 1;
    }
  }
  return first;
}

void Tessaview::applyUpdates(std::vector<RowUpdate>& updates) {
  if (updates.empty()) return;
  std::vector<int32_t> positions;
  positions.reserve(updates.size());
  if (rowOrderNow() == RowOrder::Names) {
    // The rows stand in name order, greatest first: each name's row is found by halving.
    const int32_t rows = ListView1.ListItems()->Count();
    for (const RowUpdate& update : updates) {
      int32_t first = 1;
      int32_t last = rows + 1;
      while (first < last) {
        const int32_t middle = first + (last - first) / 2;
        if (ListView1.textAt(middle, 0) > std::u16string_view(update.name)) {
          first = middle + 1;
        } else {
          last = middle;
        }
      }
      positions.push_back(first <= rows && ListView1.textAt(first, 0) == update.name ? first : 0);
    }
  } else {
    // Sorted by a column: one pass over the rows finds every name.
    std::vector<std::u16string_view> names;
    names.reserve(updates.size());
    for (const RowUpdate& update : updates) names.push_back(update.name);
    positions = ListView1.positionsOfTexts(names);
  }
  const auto textsOf = [](const RowUpdate& update) {
    std::array<std::u16string_view, kRowTexts> texts;
    for (std::size_t column = 0; column < kRowTexts; ++column) texts[column] = update.texts[column];
    return texts;
  };
  const int32_t count = ListView1.ListItems()->Count();
  // A row whose texts change where the order still puts it stays and is rewritten; one whose
  // place changes goes and comes back at its place. Rows go from the bottom up, so that the
  // positions above them stay true, and new rows come last, each at its place.
  std::vector<int32_t> going;
  std::vector<std::size_t> coming;
  for (std::size_t u = 0; u < updates.size(); ++u) {
    const int32_t position = positions[u];
    if (position == 0) {
      if (updates[u].listed) coming.push_back(u);
      continue;
    }
    if (!updates[u].listed) {
      going.push_back(position);
      continue;
    }
    bool same = true;
    for (int column = 0; column < static_cast<int>(kRowTexts) && same; ++column) {
      same =
          ListView1.textAt(position, column) == updates[u].texts[static_cast<std::size_t>(column)];
    }
    if (same) continue;
    const auto texts = textsOf(updates[u]);
    const bool staysInPlace = (position == 1 || !goesBefore(texts, position - 1)) &&
                              (position == count || goesBefore(texts, position + 1));
    if (staysInPlace) {
      ListView1.setRowTexts(position, texts);
    } else {
      going.push_back(position);
      coming.push_back(u);
    }
  }
  std::sort(going.begin(), going.end(), std::greater<>());
  going.erase(std::unique(going.begin(), going.end()), going.end());
  for (const int32_t position : going) ListView1.removeRow(position);
  for (const std::size_t u : coming) {
    const auto texts = textsOf(updates[u]);
    ListView1.insertRow(sortedPlace(texts), texts);
  }
}

void Tessaview::updateNames(std::span<const std::string> nameBytes) {
  refuseDuringListing();
  if (tooManyForInPlace(nameBytes.size(), ListView1.ListItems()->Count())) {
    LoadFileList();
    return;
  }
  outOfMemoryAsError("listing " + toDisplayUtf8(path_), [&] {
    const FolderNames folder(path_, pattern_);
    std::vector<std::string> sorted(nameBytes.begin(), nameBytes.end());
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    std::vector<RowUpdate> updates;
    updates.reserve(sorted.size());
    RowTexts texts;
    std::u16string loweredExtension;
    int failure = 0;
    std::u16string failedName;
    for (const std::string& bytes : sorted) {
      RowUpdate& update = updates.emplace_back();
      update.name = decodeFileName(bytes);
      const FolderNames::LookUp found = folder.lookUp(bytes);
      if (found.kind == FolderNames::Kind::Failed && failure == 0) {
        failure = found.failure;
        failedName = update.name;
      }
      if (found.kind != FolderNames::Kind::Listed) continue;
      update.listed = true;
      const auto made = texts.of(
          update.name, lowerCaseInto(extensionOf(update.name), loweredExtension), found.details);
      for (std::size_t column = 0; column < kRowTexts; ++column)
        update.texts[column].assign(made[column]);
    }
    applyUpdates(updates);
    if (failure != 0) {
      std::u16string path = path_;
      if (!path.empty() && path.back() != u'/') path.push_back(u'/');
      throwFromErrno(failure, toDisplayUtf8(path.append(failedName)));
    }
  });
}

void Tessaview::refreshInPlace() {
  refuseDuringListing();
  const std::shared_ptr<PreparedListing> listing = prepareListing(path_, pattern_);
  listing->ordered_ = false;
  runListingWork(*listing);
  if (listing->error_) std::rethrow_exception(listing->error_);
  File1 = std::move(listing->files_);
  File1.setProgressHook(progress_, progressInterval_);
  outOfMemoryAsError("listing " + toDisplayUtf8(path_), [&] {
    const FileListBox::Rows& fresh = *listing->rows_;
    const int32_t count = ListView1.ListItems()->Count();
    // The fresh names by name, and the rows' names: what went, what came, what changed.
    std::unordered_map<std::u16string_view, std::size_t> freshIndex;
    freshIndex.reserve(fresh.size());
    for (std::size_t i = 0; i < fresh.size(); ++i) freshIndex.emplace(fresh.name(i), i);
    std::vector<RowUpdate> updates;
    std::vector<bool> rowed(fresh.size(), false);
    RowTexts texts;
    std::u16string loweredExtension;
    int failure = 0;
    std::u16string failedName;
    const auto updateOf = [&](std::size_t index, RowUpdate& update) {
      const FileListBox::Rows::Row row = fresh[index];
      if (row.details == nullptr) {
        if (failure == 0) {
          failure = row.failure;
          failedName = update.name;
        }
        return;
      }
      update.listed = true;
      const auto made = texts.of(
          update.name, lowerCaseInto(extensionOf(update.name), loweredExtension), *row.details);
      for (std::size_t column = 0; column < kRowTexts; ++column)
        update.texts[column].assign(made[column]);
    };
    for (int32_t position = 1; position <= count; ++position) {
      const std::u16string_view name = ListView1.textAt(position, 0);
      const auto found = freshIndex.find(name);
      if (found == freshIndex.end()) {
        updates.push_back({std::u16string(name), false, {}});
        continue;
      }
      rowed[found->second] = true;
      RowUpdate update{std::u16string(name), false, {}};
      updateOf(found->second, update);
      bool same = update.listed;
      for (int column = 0; column < static_cast<int>(kRowTexts) && same; ++column)
        same = ListView1.textAt(position, column) == update.texts[static_cast<std::size_t>(column)];
      if (!same) updates.push_back(std::move(update));
    }
    for (std::size_t i = 0; i < fresh.size(); ++i) {
      if (rowed[i]) continue;
      RowUpdate update{std::u16string(fresh.name(i)), false, {}};
      updateOf(i, update);
      if (update.listed) updates.push_back(std::move(update));
    }
    if (tooManyForInPlace(updates.size(), count)) {
      listing->rows_.reset();
      LoadFileList();
      return;
    }
    applyUpdates(updates);
    if (failure != 0) {
      std::u16string path = path_;
      if (!path.empty() && path.back() != u'/') path.push_back(u'/');
      throwFromErrno(failure, toDisplayUtf8(path.append(failedName)));
    }
  });
}

void Tessaview::folderGone() {
  clickedValueColumn_ = -1;
  ListView1.ListItems()->Clear();
}

// ----------------------------------------------------------------------------- persistence

void Tessaview::UserControl_InitProperties() {
  fileName_ = u"";
  pattern_ = u"*.*";
  path_ = site_.AppPath();
  selected_ = false;
}

// An error in an entry names it, as the form reader's errors do: a saved value of the wrong type
// is `Type mismatch: entry "Enabled": a font does not read as this entry's type`.
void Tessaview::UserControl_ReadProperties(PropertyBag& PropBag) {
  std::u16string_view entry;
  const Variant* value = nullptr;
  Variant read;
  auto saved = [&](std::u16string_view name, const Variant& byDefault) -> const Variant& {
    entry = name;
    value = nullptr;
    read = PropBag.ReadProperty(name, byDefault);
    value = &read;
    return read;
  };
  try {
    ListView1.setBackColor(saved(nameOf(Member::BackColor), Variant(kWindowBackground)).toInt32());
    ListView1.setForeColor(saved(nameOf(Member::ForeColor), Variant(kWindowText)).toInt32());
    ListView1.setEnabled(saved(nameOf(Member::Enabled), Variant(true)).toBoolean());
    setFont(saved(nameOf(Member::Font), Variant(site_.AmbientFont())).toFont());
    ListView1.setBorderStyle(saved(nameOf(Member::BorderStyle), Variant(int16_t{1})).toInt32());
    ListView1.setMultiSelect(saved(nameOf(Member::MultiSelect), Variant(false)).toBoolean());
    fileName_ = saved(nameOf(Member::FileName), Variant(u"")).toText();
    pattern_ = saved(nameOf(Member::Pattern), Variant(u"*.*")).toText();
    path_ = saved(nameOf(Member::Path), Variant(site_.AppPath())).toText();
    selected_ = saved(nameOf(Member::Selected), Variant(int16_t{0})).toBoolean();
    item_ = saved(nameOf(Member::Item), Variant::none()).toListItems();
    setSelectedItem(saved(nameOf(Member::SelectedItem), Variant::none()).toListItem());
  } catch (const RuntimeError& failure) {
    std::string place = "entry \"" + toDisplayUtf8(entry) + "\"";
    if (failure.number() == error::TypeMismatch && failure.detail().empty() && value != nullptr) {
      throw RuntimeError(error::TypeMismatch,
                         place + ": " + savedKind(*value) + " does not read as this entry's type");
    }
    throw failure.at(place);
  }
}

namespace {
Variant objectOrNone(const ListItem& item) {
  return item.isNone() ? Variant::none() : Variant(item);
}
Variant objectOrNone(const std::shared_ptr<ListItems>& items) {
  return items ? Variant(items) : Variant::none();
}
}  // namespace

void Tessaview::UserControl_WriteProperties(PropertyBag& PropBag) {
  PropBag.WriteProperty(nameOf(Member::BackColor), Variant(ListView1.BackColor()),
                        Variant(kWindowBackground));
  PropBag.WriteProperty(nameOf(Member::ForeColor), Variant(ListView1.ForeColor()),
                        Variant(kWindowText));
  PropBag.WriteProperty(nameOf(Member::Enabled), Variant(ListView1.Enabled()), Variant(true));
  PropBag.WriteProperty(nameOf(Member::Font), Variant(Font()), Variant(site_.AmbientFont()));
  PropBag.WriteProperty(nameOf(Member::BorderStyle), Variant(ListView1.BorderStyle()),
                        Variant(int16_t{1}));
  PropBag.WriteProperty(nameOf(Member::MultiSelect), Variant(ListView1.MultiSelect()),
                        Variant(false));
  PropBag.WriteProperty(nameOf(Member::FileName), Variant(fileName_), Variant(u""));
  PropBag.WriteProperty(nameOf(Member::Pattern), Variant(pattern_), Variant(u"*.*"));
  PropBag.WriteProperty(nameOf(Member::Path), Variant(path_), Variant(site_.AppPath()));
  PropBag.WriteProperty(nameOf(Member::Selected), Variant(selected_), Variant(int16_t{0}));
  PropBag.WriteProperty(nameOf(Member::Item), objectOrNone(item_), Variant::none());
  PropBag.WriteProperty(nameOf(Member::SelectedItem), objectOrNone(SelectedItem()),
                        Variant::none());
}

// ----------------------------------------------------------------------------- events and sizing

namespace {
void raiseEvent(Container& site, Event event, std::span<const ArgumentRef> arguments = {}) {
  site.RaiseEvent(idOf(event), arguments);
}
}  // namespace

void Tessaview::ListView1_Click() { raiseEvent(site_, Event::Click); }

void Tessaview::ListView1_DblClick() { raiseEvent(site_, Event::DblClick); }

void Tessaview::ListView1_KeyDown(int16_t& KeyCode, int16_t& Shift) {
  const ArgumentRef arguments[] = {&KeyCode, &Shift};
  raiseEvent(site_, Event::KeyDown, arguments);
}

void Tessaview::ListView1_KeyPress(int16_t& KeyAscii) {
  const ArgumentRef arguments[] = {&KeyAscii};
  raiseEvent(site_, Event::KeyPress, arguments);
}

void Tessaview::ListView1_KeyUp(int16_t& KeyCode, int16_t& Shift) {
  const ArgumentRef arguments[] = {&KeyCode, &Shift};
  raiseEvent(site_, Event::KeyUp, arguments);
}

void Tessaview::ListView1_MouseDown(int16_t& Button, int16_t& Shift, float& x, float& y) {
  const ArgumentRef arguments[] = {&Button, &Shift, &x, &y};
  raiseEvent(site_, Event::MouseDown, arguments);
}

void Tessaview::ListView1_MouseMove(int16_t& Button, int16_t& Shift, float& x, float& y) {
  const ArgumentRef arguments[] = {&Button, &Shift, &x, &y};
  raiseEvent(site_, Event::MouseMove, arguments);
}

void Tessaview::ListView1_MouseUp(int16_t& Button, int16_t& Shift, float& x, float& y) {
  const ArgumentRef arguments[] = {&Button, &Shift, &x, &y};
  raiseEvent(site_, Event::MouseUp, arguments);
}

void Tessaview::UserControl_Resize() {
  ListView1.setWidth(site_.ScaleWidth());
  ListView1.setHeight(site_.ScaleHeight());
}

}  // namespace tessaview
