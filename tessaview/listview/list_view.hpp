#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "tessaview/base/font.hpp"
#include "tessaview/listview/column_headers.hpp"
#include "tessaview/listview/column_texts.hpp"
#include "tessaview/listview/list_item.hpp"
#include "tessaview/listview/list_items.hpp"
#include "tessaview/listview/list_view_events.hpp"
#include "tessaview/listview/list_view_observer.hpp"
#include "tessaview/tessaview_platform_export.hpp"

namespace tessaview {

class RowStore;

// The list view model: a report list of rows (ListItems), its columns (ColumnHeaders), its text
// sort and its appearance settings, and the events it raises. Standard C++ only; a view observes
// it through ListViewObserver and raises its events through the raise... members.
class TESSAVIEW_PLATFORM_EXPORT ListView {
 public:
  ListView();
  ~ListView();
  ListView(const ListView&) = delete;
  ListView& operator=(const ListView&) = delete;

  std::shared_ptr<tessaview::ListItems> ListItems() const { return listItems_; }
  std::shared_ptr<tessaview::ColumnHeaders> ColumnHeaders() const { return columnHeaders_; }

  // The text of column `column` (0 the text, 1 to 4 the SubItems, kTagColumn the Tag) of the row
  // at position (from 1), read in place: no handle and no copy, for reading every row (printing
  // a list). Valid until the next change of the rows. Settles rows added while sorted as Item
  // does; a position or column out of range raises error 9.
  std::u16string_view textAt(int32_t position, int column) const;

  // The text sort. Assigning true to Sorted sorts all rows now by the texts of column
  // SortKey + 1 in direction SortOrder (0 ascending, 1 descending), even when it is already true.
  int16_t SortKey() const;
  void setSortKey(int16_t sortKey);
  int32_t SortOrder() const;
  void setSortOrder(int32_t sortOrder);
  bool Sorted() const;
  void setSorted(bool sorted);

  // Settings passed through without being looked at (colour codes, border style code).
  int32_t BackColor() const { return backColor_; }
  void setBackColor(int32_t colour);
  int32_t ForeColor() const { return foreColor_; }
  void setForeColor(int32_t colour);
  int32_t BorderStyle() const { return borderStyle_; }
  void setBorderStyle(int32_t style);
  bool Enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  bool MultiSelect() const { return multiSelect_; }
  void setMultiSelect(bool multiSelect);
  // The font object itself, shared by reference; never copied. A change made through it is
  // told to the observers as the Font property.
  std::shared_ptr<tessaview::Font> Font() const { return font_; }
  void setFont(std::shared_ptr<tessaview::Font> font);
  // None (a default ListItem) when nothing is selected; assigning a row selects it, none clears.
  ListItem SelectedItem() const;
  void setSelectedItem(const ListItem& item);

  // Size on the surface, in the surface's unit (pixels); the position stays (0, 0).
  float Width() const { return width_; }
  void setWidth(float width);
  float Height() const { return height_; }
  void setHeight(float height);
  float Left() const { return 0.0f; }
  float Top() const { return 0.0f; }

  // --- Whole columns. An operation that rewrites one column of every row (a column click) does
  // it in one pass over the rows in storage order, instead of one positional read and write per
  // row. Column 0 is the rows' text, 1 to 4 their SubItems, kTagColumn their Tag. Each tells
  // the observers as one rowsChanged over all rows (inside an update batch, at its end).
  static constexpr int kTagColumn = 5;
  // Sets every row's text of column `target` to make(its text of column `source`), and gives
  // back the texts it replaced, set aside. The text make returns may be in make's own buffer,
  // reused from row to row.
  using MakeText = std::u16string_view (*)(std::u16string_view source, void* context);
  ColumnTexts replaceColumn(int target, int source, MakeText make, void* context);
  template <typename Make>
  ColumnTexts replaceColumn(int target, int source, Make& make) {
    return replaceColumn(
        target, source,
        [](std::u16string_view text, void* context) {
          return (*static_cast<Make*>(context))(text);
        },
        &make);
  }
  // The same, with make(its text of column `source`, its text of column `second`).
  using MakeTextFromTwo = std::u16string_view (*)(std::u16string_view source,
                                                  std::u16string_view second, void* context);
  ColumnTexts replaceColumn(int target, int source, int second, MakeTextFromTwo make,
                            void* context);
  template <typename Make>
  ColumnTexts replaceColumn(int target, int source, int second, Make& make) {
    return replaceColumn(
        target, source, second,
        [](std::u16string_view text, std::u16string_view secondText, void* context) {
          return (*static_cast<Make*>(context))(text, secondText);
        },
        &make);
  }
  // The position (from 1) of the row whose text (column 0) is each of texts, unit for unit, and
  // 0 for a text no row has; where rows share a text, the last of them. One pass over the rows,
  // each text read in place: finding a few rows by name copies no row's text.
  std::vector<int32_t> positionsOfTexts(std::span<const std::u16string_view> texts);
  // Sets the texts of a column aside (the column is left empty), and puts them back; a column
  // whose rows were cleared in between raises error 5.
  ColumnTexts takeColumnTexts(int column);
  void restoreColumnTexts(ColumnTexts texts);

  // --- Whole rows. Appends a row with all its texts at once: column 0, SubItems 1 to 4 and the
  // Tag, as ListItems::Add and the setters give a new row, and told as Add tells it (inside an
  // update batch, part of the batch's one reset), without a handle or a check per text. Too many
  // rows raise error 7, as Add does; memory running out part-way leaves the rows as they were.
  void appendRow(std::span<const std::u16string_view, kTagColumn + 1> texts);
  // A row with all its texts at position (from 1 to count + 1), told as one row inserted there,
  // also while Sorted is true: the caller puts it at its sorted place. Error 9 for a position
  // out of range, 7 when memory runs out (the rows as they were).
  void insertRow(int32_t position, std::span<const std::u16string_view, kTagColumn + 1> texts);
  // All the texts of the row at position, told as one change of that row; it does not move.
  void setRowTexts(int32_t position, std::span<const std::u16string_view, kTagColumn + 1> texts);
  // Takes the row at position out (ListItems::Remove).
  void removeRow(int32_t position);

  // Groups many row changes into fewer notices for the observers (nestable): a batch that adds
  // or removes rows is one reset, told before its first such change; one that only changes texts
  // ends with one rowsChanged over all rows; a sort inside it is told as it happens.
  void beginUpdate();
  void endUpdate();

  void addObserver(ListViewObserver* observer);
  void removeObserver(ListViewObserver* observer);
  void setEventHandler(ListViewEvents* handler) { events_ = handler; }

  // Raised by whatever turns the user's input into events (the widget, tests). Each runs the
  // handler to completion before it returns.
  void raiseClick();
  void raiseDblClick();
  void raiseKeyDown(int16_t& KeyCode, int16_t& Shift);
  void raiseKeyPress(int16_t& KeyAscii);
  void raiseKeyUp(int16_t& KeyCode, int16_t& Shift);
  void raiseMouseDown(int16_t& Button, int16_t& Shift, float& x, float& y);
  void raiseMouseMove(int16_t& Button, int16_t& Shift, float& x, float& y);
  void raiseMouseUp(int16_t& Button, int16_t& Shift, float& x, float& y);
  void raiseColumnClick(const std::shared_ptr<ColumnHeader>& header);

 private:
  void notifyProperty(ListViewProperty property);

  std::shared_ptr<RowStore> rows_;
  std::shared_ptr<tessaview::ListItems> listItems_;
  std::shared_ptr<tessaview::ColumnHeaders> columnHeaders_;
  int32_t backColor_ = static_cast<int32_t>(0x80000005u);
  int32_t foreColor_ = static_cast<int32_t>(0x80000008u);
  int32_t borderStyle_ = 1;
  bool enabled_ = true;
  bool multiSelect_ = false;
  std::shared_ptr<tessaview::Font> font_;
  tessaview::Font::ListenerId fontListener_ = 0;
  float width_ = 0.0f;
  float height_ = 0.0f;
  ListViewEvents* events_ = nullptr;
};

}  // namespace tessaview
