/*
 * Puts the list view's rows, columns, settings and events behind one object, and does little work
 * of its own. Row, sort, selection and whole-column calls go straight to one shared row store,
 * which also keeps the observers. Appearance settings live here as plain fields, and their setters
 * store the value and then send a property notice through that same store. Column header changes
 * arrive by callback and go to the store too, so observers have a single source for every notice.
 * Input events take another path, straight to the one event handler.
 */
#include "tessaview/listview/list_view.hpp"

#include "tessaview/listview/internal/row_store.hpp"

#include <utility>

namespace tessaview {

// listItems_ is built from rows_, so rows_ has to stay declared before it in the class: members
// are initialised in declaration order, whatever the order written here.
ListView::ListView()
    : rows_(std::make_shared<RowStore>()),
      listItems_(std::make_shared<tessaview::ListItems>(rows_)),
      columnHeaders_(std::make_shared<tessaview::ColumnHeaders>()) {
  // The callback holds a bare `this`, which is why the destructor has to take it back.
  columnHeaders_->setChangeCallback(
      [this](ColumnsChange change) { rows_->notifyColumnsChange(change); });
}

// Hosts may still hold the rows and the columns: cut them loose from this object and its views.
ListView::~ListView() {
  // The font is shared and may outlive this object, while its listener calls back into it.
  if (font_) font_->removeChangeListener(fontListener_);
  columnHeaders_->setChangeCallback(nullptr);
  rows_->removeAllObservers();
}

// Const here covers only the pointer to the store, not the store itself, so a read may still
// settle rows that wait for their sorted place.
std::u16string_view ListView::textAt(int32_t position, int column) const {
  return rows_->textAt(position, column);
}

// --- Sort

int16_t ListView::SortKey() const { return rows_->sortKey(); }

// The store takes the key before the notice goes out, so an observer that reads SortKey() in
// response gets the new one. An exception from the store skips the notice.
void ListView::setSortKey(int16_t sortKey) {
  rows_->setSortKey(sortKey);
  notifyProperty(ListViewProperty::Sort);
}

int32_t ListView::SortOrder() const { return rows_->sortOrder(); }

void ListView::setSortOrder(int32_t sortOrder) {
  rows_->setSortOrder(sortOrder);
  notifyProperty(ListViewProperty::Sort);
}

bool ListView::Sorted() const { return rows_->sorted(); }

void ListView::setSorted(bool sorted) {
  rows_->setSorted(sorted);
  notifyProperty(ListViewProperty::Sort);
}

// --- Whole columns

ColumnTexts ListView::replaceColumn(int target, int source, MakeText make, void* context) {
  return rows_->replaceColumn(target, source, make, context);
}

ColumnTexts ListView::replaceColumn(int target, int source, int second, MakeTextFromTwo make,
                                    void* context) {
  return rows_->replaceColumn(target, source, second, make, context);
}

std::vector<int32_t> ListView::positionsOfTexts(std::span<const std::u16string_view> texts) {
  return rows_->positionsOfTexts(texts);
}

ColumnTexts ListView::takeColumnTexts(int column) { return rows_->takeColumnTexts(column); }

void ListView::restoreColumnTexts(ColumnTexts texts) {
  rows_->restoreColumnTexts(std::move(texts));
}

// --- Whole rows

static_assert(ListView::kTagColumn == RowStore::kTagColumn);

// The span's extent is part of its type: six texts, index 0 the row's text, 1 to 4 the SubItems
// and 5 the Tag.
void ListView::appendRow(std::span<const std::u16string_view, kTagColumn + 1> texts) {
  rows_->appendRow(texts);
}

void ListView::insertRow(int32_t position,
                         std::span<const std::u16string_view, kTagColumn + 1> texts) {
  rows_->insertRow(position, texts);
}

void ListView::setRowTexts(int32_t position,
                           std::span<const std::u16string_view, kTagColumn + 1> texts) {
  rows_->setRowTexts(position, texts);
}

void ListView::removeRow(int32_t position) { rows_->remove(position); }

// --- Settings

void ListView::setBackColor(int32_t colour) {
  // Not compared with the old value: setting the same colour again sends another notice.
  backColor_ = colour;
  notifyProperty(ListViewProperty::BackColor);
}

void ListView::setForeColor(int32_t colour) {
  foreColor_ = colour;
  notifyProperty(ListViewProperty::ForeColor);
}

void ListView::setBorderStyle(int32_t style) {
  borderStyle_ = style;
  notifyProperty(ListViewProperty::BorderStyle);
}

void ListView::setEnabled(bool enabled) {
  // Only stored and told. The raise... members reach the handler even while this is false, so
  // holding input back is up to their callers.
  enabled_ = enabled;
  notifyProperty(ListViewProperty::Enabled);
}

void ListView::setMultiSelect(bool multiSelect) {
  multiSelect_ = multiSelect;
  notifyProperty(ListViewProperty::MultiSelect);
}

void ListView::setFont(std::shared_ptr<tessaview::Font> font) {
  // The old listener has to go before font_ is replaced, as its id belongs to the old font.
  // Setting the same font again therefore leaves one listener, not two.
  if (font_) font_->removeChangeListener(fontListener_);
  font_ = std::move(font);
  fontListener_ = 0;
  // A change made through the font object shows as the font itself does.
  if (font_) {
    fontListener_ = font_->addChangeListener([this] { notifyProperty(ListViewProperty::Font); });
  }
  notifyProperty(ListViewProperty::Font);
}

ListItem ListView::SelectedItem() const { return rows_->selectedItem(); }

void ListView::setSelectedItem(const ListItem& item) {
  rows_->setSelectedItem(item);
  notifyProperty(ListViewProperty::SelectedItem);
}

// Width and height are told separately: going from 0 x 0 to 300 x 200 by setWidth and then
// setHeight shows observers 300 x 0 first.
void ListView::setWidth(float width) {
  width_ = width;
  notifyProperty(ListViewProperty::Size);
}

void ListView::setHeight(float height) {
  height_ = height;
  notifyProperty(ListViewProperty::Size);
}

// --- Observers

void ListView::beginUpdate() { rows_->beginUpdate(); }

void ListView::endUpdate() { rows_->endUpdate(); }

void ListView::addObserver(ListViewObserver* observer) { rows_->addObserver(observer); }

void ListView::removeObserver(ListViewObserver* observer) { rows_->removeObserver(observer); }

void ListView::notifyProperty(ListViewProperty property) { rows_->notifyProperty(property); }

// --- Events: each goes to the handler, if one is set, and only there.

void ListView::raiseClick() {
  // The handler is a plain pointer that this object does not own: whoever set it must set another
  // or null before destroying it.
  if (events_ != nullptr) events_->ListView1_Click();
}

void ListView::raiseDblClick() {
  if (events_ != nullptr) events_->ListView1_DblClick();
}

void ListView::raiseKeyDown(int16_t& KeyCode, int16_t& Shift) {
  if (events_ != nullptr) events_->ListView1_KeyDown(KeyCode, Shift);
}

void ListView::raiseKeyPress(int16_t& KeyAscii) {
  if (events_ != nullptr) events_->ListView1_KeyPress(KeyAscii);
}

void ListView::raiseKeyUp(int16_t& KeyCode, int16_t& Shift) {
  if (events_ != nullptr) events_->ListView1_KeyUp(KeyCode, Shift);
}

void ListView::raiseMouseDown(int16_t& Button, int16_t& Shift, float& x, float& y) {
  if (events_ != nullptr) events_->ListView1_MouseDown(Button, Shift, x, y);
}

void ListView::raiseMouseMove(int16_t& Button, int16_t& Shift, float& x, float& y) {
  if (events_ != nullptr) events_->ListView1_MouseMove(Button, Shift, x, y);
}

void ListView::raiseMouseUp(int16_t& Button, int16_t& Shift, float& x, float& y) {
  if (events_ != nullptr) events_->ListView1_MouseUp(Button, Shift, x, y);
}

void ListView::raiseColumnClick(const std::shared_ptr<ColumnHeader>& header) {
  if (events_ != nullptr) events_->ListView1_ColumnClick(header);
}

}  // namespace tessaview
