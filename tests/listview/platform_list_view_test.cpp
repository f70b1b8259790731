#include <gtest/gtest.h>

#ifndef TESSAVIEW_WINDOWS
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <cstdint>
#include <fstream>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/listview/list_view.hpp"
#include "tessaview/listview/text_order.hpp"
#include "tests/support/address_space.hpp"
#include "tests/support/error_number.hpp"

namespace tessaview {
namespace {

using test::errorNumberOf;

// Column `column` (0 the text, k SubItems(k)) of every row in view order, as "a|b|c".
std::string rowsOf(const ListView& view, int column = 0) {
  const auto items = view.ListItems();
  std::string out;
  for (int32_t k = 1; k <= items->Count(); ++k) {
    const ListItem item = items->Item(k);
    if (k > 1) out += "|";
    out += toDisplayUtf8(column == 0 ? item.Text() : item.SubItems(column));
  }
  return out;
}

// Adds one row per name, with SubItems(2) from sizes when given.
void addRows(ListView& view, const std::vector<std::u16string>& names,
             const std::vector<std::u16string>& sizes = {}) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    const ListItem item = view.ListItems()->Add(names[i]);
    if (i < sizes.size()) item.setSubItems(2, sizes[i]);
  }
}

void sortBy(ListView& view, int16_t sortKey, int32_t sortOrder) {
  view.setSortKey(sortKey);
  view.setSortOrder(sortOrder);
  view.setSorted(true);
}

// Writes every notice down, as "inserted(3,1) changed(2,2) reset order(2,1) property(8)". A pair
// of notices is written once, when it closes, and must close what it opened: nothing else is
// told in between.
class NoticeLog : public ListViewObserver {
 public:
  void rowsAboutToBeReset() override { open("reset"); }
  void rowsReset() override { close("reset"); }
  void rowsAboutToBeInserted(int32_t first, int32_t count) override {
    open("inserted" + range(first, count));
  }
  void rowsInserted(int32_t first, int32_t count) override {
    close("inserted" + range(first, count));
  }
  void rowsAboutToBeRemoved(int32_t first, int32_t count) override {
    open("removed" + range(first, count));
  }
  void rowsRemoved(int32_t first, int32_t count) override {
    close("removed" + range(first, count));
  }
  void rowsChanged(int32_t first, int32_t last) override {
    EXPECT_EQ(open_, "") << "told inside " << open_;
    add("changed" + range(first, last));
  }
  void orderAboutToChange() override { open("order"); }
  void orderChanged(std::span<const int32_t> newPositions) override {
    std::string moves = "order(";
    for (std::size_t i = 0; i < newPositions.size(); ++i) {
      moves += (i > 0 ? "," : "") + std::to_string(newPositions[i]);
    }
    close("order", moves + ")");
  }
  void columnsAboutToChange() override { open("columns"); }
  void columnsChanged() override { close("columns"); }
  void headersChanged() override { add("headers"); }
  void propertyChanged(ListViewProperty property) override {
    add("property(" + std::to_string(static_cast<int>(property)) + ")");
  }
  std::string take() {
    EXPECT_EQ(open_, "") << "never closed";
    return std::exchange(log_, std::string());
  }

 private:
  static std::string range(int32_t a, int32_t b) {
    return "(" + std::to_string(a) + "," + std::to_string(b) + ")";
  }
  void open(const std::string& notice) {
    EXPECT_EQ(open_, "") << notice << " told inside " << open_;
    open_ = notice;
  }
  void close(const std::string& notice, const std::string& written = {}) {
    EXPECT_EQ(open_, notice) << notice << " closes what it did not open";
    open_.clear();
    add(written.empty() ? notice : written);
  }
  void add(const std::string& notice) { log_ += (log_.empty() ? "" : " ") + notice; }
  std::string log_;
  std::string open_;
};

const std::string kSortNotice =
    "property(" + std::to_string(static_cast<int>(ListViewProperty::Sort)) + ")";

TEST(ListViewTest, StartsWithItsDesignSettings) {
  ListView view;
  EXPECT_EQ(view.SortKey(), 0);
  EXPECT_EQ(view.SortOrder(), 0);
  EXPECT_FALSE(view.Sorted());
  EXPECT_EQ(view.BackColor(), static_cast<int32_t>(0x80000005u));
  EXPECT_EQ(view.ForeColor(), static_cast<int32_t>(0x80000008u));
  EXPECT_EQ(view.BorderStyle(), 1);
  EXPECT_TRUE(view.Enabled());
  EXPECT_FALSE(view.MultiSelect());
  EXPECT_EQ(view.Font(), nullptr);
  EXPECT_TRUE(view.SelectedItem().isNone());
  EXPECT_EQ(view.ListItems()->Count(), 0);
  EXPECT_EQ(view.ColumnHeaders()->Count(), 0);
}

TEST(ListViewTest, RowsKeepTheirTextsSubItemsAndTag) {
  ListView view;
  const ListItem item = view.ListItems()->Add(u"readme.txt");
  item.setSubItems(1, u"txt");
  item.setSubItems(2, u"1234");
  item.setSubItems(3, u"2024/01/02 03:04:05");
  item.setSubItems(4, u"   a");
  item.setTag(u"      45293.12783565");
  view.ListItems()->Add(u"second");

  const ListItem first = view.ListItems()->Item(1);
  EXPECT_EQ(first, item);
  EXPECT_EQ(first.Text(), u"readme.txt");
  EXPECT_EQ(first.SubItems(1), u"txt");
  EXPECT_EQ(first.SubItems(2), u"1234");
  EXPECT_EQ(first.SubItems(3), u"2024/01/02 03:04:05");
  EXPECT_EQ(first.SubItems(4), u"   a");
  EXPECT_EQ(first.Tag(), u"      45293.12783565");
  EXPECT_EQ(first.Index(), 1);
  const ListItem second = view.ListItems()->Item(2);
  EXPECT_EQ(second.Text(), u"second");
  EXPECT_EQ(second.SubItems(4), u"");
  EXPECT_EQ(second.Tag(), u"");
  EXPECT_EQ(view.ListItems()->Count(), 2);
}

TEST(ListViewTest, OutOfRangeIndexesRaiseError9) {
  ListView view;
  const ListItem item = view.ListItems()->Add(u"a");
  const auto items = view.ListItems();
  EXPECT_EQ(errorNumberOf([&] { items->Item(0); }), error::SubscriptOutOfRange);
  EXPECT_EQ(errorNumberOf([&] { items->Item(2); }), error::SubscriptOutOfRange);
  EXPECT_EQ(errorNumberOf([&] { items->Item(-1); }), error::SubscriptOutOfRange);
  EXPECT_EQ(errorNumberOf([&] { item.SubItems(0); }), error::SubscriptOutOfRange);
  EXPECT_EQ(errorNumberOf([&] { item.SubItems(5); }), error::SubscriptOutOfRange);
  EXPECT_EQ(errorNumberOf([&] { item.setSubItems(5, u"x"); }), error::SubscriptOutOfRange);
  EXPECT_EQ(errorNumberOf([&] { view.ColumnHeaders()->Item(1); }), error::SubscriptOutOfRange);
  EXPECT_EQ(errorNumberOf([&] { view.ColumnHeaders()->Remove(1); }), error::SubscriptOutOfRange);
}

struct SortCase {
  const char* name;
  int16_t sortKey;
  int32_t sortOrder;
  const char* expected;  // names in view order
};

// Rows: name, SubItems(2) as shown (size), SubItems(1) with equal texts to show stability.
//   c.txt  "100"  "txt"
//   a.TXT  "9"    "TXT"
//   b.dat  "10"   "dat"
//   A.txt  "9"    "txt"
const SortCase kSortCases[] = {
    {"by_text_ascending", 0, 0, "a.TXT|A.txt|b.dat|c.txt"},
    {"by_text_descending", 0, 1, "c.txt|b.dat|a.TXT|A.txt"},
    {"by_size_value_ascending", 2, 0, "a.TXT|A.txt|b.dat|c.txt"},
    {"by_size_value_descending", 2, 1, "c.txt|b.dat|a.TXT|A.txt"},
    {"by_ext_equal_keep_order", 1, 0, "b.dat|c.txt|a.TXT|A.txt"},
    {"by_ext_equal_keep_order_descending", 1, 1, "c.txt|a.TXT|A.txt|b.dat"},
    {"sort_key_beyond_sub_items", 7, 0, "c.txt|a.TXT|b.dat|A.txt"},
    {"negative_sort_key", -1, 1, "c.txt|a.TXT|b.dat|A.txt"},
    {"other_sort_order_is_descending", 2, 5, "c.txt|b.dat|a.TXT|A.txt"},
};

class ListViewSortTest : public testing::TestWithParam<SortCase> {};

TEST_P(ListViewSortTest, SortsStablyByColumnAndDirection) {
  const SortCase& c = GetParam();
  ListView view;
  addRows(view, {u"c.txt", u"a.TXT", u"b.dat", u"A.txt"}, {u"100", u"9", u"10", u"9"});
  const std::u16string exts[] = {u"txt", u"TXT", u"dat", u"txt"};
  for (int k = 1; k <= 4; ++k) view.ListItems()->Item(k).setSubItems(1, exts[k - 1]);
  sortBy(view, c.sortKey, c.sortOrder);
  EXPECT_EQ(rowsOf(view), c.expected);
  EXPECT_TRUE(view.Sorted());
}

INSTANTIATE_TEST_SUITE_P(Cases, ListViewSortTest, testing::ValuesIn(kSortCases),
                         [](const testing::TestParamInfo<SortCase>& param) {
                           return param.param.name;
                         });

// Random texts of several kinds, sorted by the list view and by std::stable_sort with the
// comparison itself, in both directions, and with rows merged in while sorted.
std::vector<std::u16string> randomTexts(std::mt19937& random, int kind, int count) {
  static const std::u16string alphabets[] = {
      u" 0123456789",                                  // right-aligned and plain numbers
      u"aAbB 09.",                                     // case and digit runs
      {u'x', 0x00E9, 0x0800, 0xFFFF, 0xD800, 0x0000},  // wide units, a lone surrogate, NUL
  };
  std::vector<std::u16string> texts;
  for (int i = 0; i < count; ++i) {
    std::u16string text = kind == 3 ? u"/a/long/shared/folder/name/" : u"";
    const std::u16string& alphabet = alphabets[kind % 3];
    const int length = static_cast<int>(random() % (kind == 0 ? 21 : 40));
    for (int k = 0; k < length; ++k) text.push_back(alphabet[random() % alphabet.size()]);
    texts.push_back(text);
  }
  return texts;
}

TEST(ListViewTest, SortMatchesAStableSortByTheComparison) {
  std::mt19937 random(5);
  for (int kind = 0; kind < 4; ++kind) {
    for (const int32_t order : {0, 1}) {
      const std::vector<std::u16string> texts = randomTexts(random, kind, 600);
      ListView view;
      std::vector<std::u16string> labels;
      for (std::size_t i = 0; i < texts.size(); ++i)
        labels.push_back(decimalText(static_cast<long long>(i)));
      addRows(view, labels, texts);
      sortBy(view, 2, order);
      // The same rows added to a sorted list: one half settled, the other merged in.
      ListView merged;
      sortBy(merged, 2, order);
      addRows(merged, {labels.begin(), labels.begin() + 300}, {texts.begin(), texts.begin() + 300});
      merged.ListItems()->Item(1);
      addRows(merged, {labels.begin() + 300, labels.end()}, {texts.begin() + 300, texts.end()});

      std::vector<std::size_t> expected(texts.size());
      for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i;
      std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
        return order == 0 ? TextOrder::less(texts[a], texts[b])
                          : TextOrder::less(texts[b], texts[a]);
      });
      std::string expectedRows;
      for (const std::size_t i : expected) {
        if (!expectedRows.empty()) expectedRows += '|';
        expectedRows += std::to_string(i);
      }
      EXPECT_EQ(rowsOf(view), expectedRows) << "kind " << kind << " order " << order;
      EXPECT_EQ(rowsOf(merged), expectedRows) << "kind " << kind << " order " << order;
    }
  }
}

// Sorting compares the first bytes of each key, then the rest: a text that ends right where the
// first part ends still goes before the longer texts it begins.
TEST(ListViewTest, ATextOrdersBeforeLongerTextsItBegins) {
  for (const int length : {7, 8, 15, 16, 17, 24}) {
    const std::u16string stem = std::u16string(static_cast<std::size_t>(length), u'k');
    ListView view;
    addRows(view, {u"longer", u"stem", u"other", u"longest"},
            {stem + u"a", stem, u"z", stem + u"ab"});
    sortBy(view, 2, 0);
    EXPECT_EQ(rowsOf(view), "stem|longer|longest|other") << length;
    sortBy(view, 2, 1);
    EXPECT_EQ(rowsOf(view), "other|longest|longer|stem") << length;
  }
}

// Random rewrites of random rows, long texts among them, checked against plain strings.
TEST(ListViewTest, TextsSurviveRandomRewritesAndCompaction) {
  std::mt19937 random(3);
  ListView view;
  const auto items = view.ListItems();
  std::vector<ListItem> rows;
  std::vector<std::u16string> expected;
  for (int i = 0; i < 400; ++i) {
    rows.push_back(items->Add(u"r"));
    expected.push_back(u"");
  }
  for (int step = 0; step < 40000; ++step) {
    const std::size_t row = random() % rows.size();
    const std::size_t length = random() % 500 == 0 ? 20000 + random() % 20000 : random() % 40;
    const std::u16string text(length, static_cast<char16_t>(u'a' + step % 26));
    rows[row].setTag(text);
    expected[row] = text;
  }
  for (std::size_t row = 0; row < rows.size(); ++row)
    ASSERT_EQ(rows[row].Tag(), expected[row]) << row;
  EXPECT_LT(items->memoryBytes(), 4'000'000u);
}

// The way the control sorts sizes: 20-character right-aligned keys, sorted, then trimmed back.
TEST(ListViewTest, RightAlignedKeysSortByValue) {
  ListView view;
  addRows(view, {u"a", u"b", u"c", u"d"},
          {u"                 100", u"                   9", u"                  10",
           u"          2147483647"});
  sortBy(view, 2, 0);
  EXPECT_EQ(rowsOf(view), "b|c|a|d");
  view.setSortOrder(1);
  view.setSorted(true);
  EXPECT_EQ(rowsOf(view), "d|a|c|b");
}

TEST(ListViewTest, SortedTrueSortsAgainWhenAlreadyTrue) {
  ListView view;
  addRows(view, {u"b", u"a", u"c"});
  sortBy(view, 0, 0);
  EXPECT_EQ(rowsOf(view), "a|b|c");
  // Changing texts moves nothing until Sorted is assigned again.
  view.ListItems()->Item(1).setText(u"z");
  EXPECT_EQ(rowsOf(view), "z|b|c");
  view.setSorted(true);
  EXPECT_EQ(rowsOf(view), "b|c|z");
}

TEST(ListViewTest, RowsAddedWhileSortedTakeTheirSortedPlace) {
  ListView view;
  view.setSortKey(2);
  view.setSorted(true);
  // A listing of sizes made after the list was sorted by size, as a rebuild does.
  addRows(view, {u"big", u"small", u"mid", u"small2"}, {u"100", u"9", u"10", u"9"});
  EXPECT_EQ(rowsOf(view), "small|small2|mid|big");

  // A settled row whose text changes stays where it is.
  view.ListItems()->Item(4).setSubItems(2, u"1000");
  view.ListItems()->Item(1).setSubItems(2, u"8");
  EXPECT_EQ(rowsOf(view), "small|small2|mid|big");

  // Later rows merge in; an equal text goes after the rows already there.
  addRows(view, {u"mid2", u"tiny", u"huge"}, {u"10", u"0", u"5000"});
  EXPECT_EQ(rowsOf(view), "tiny|small|small2|mid|mid2|big|huge");
  EXPECT_EQ(rowsOf(view, 2), "0|8|9|10|10|1000|5000");

  // Cleared and listed again: still by size.
  view.ListItems()->Clear();
  addRows(view, {u"x", u"y", u"z"}, {u"20", u"3", u"100"});
  EXPECT_EQ(rowsOf(view), "y|x|z");
}

TEST(ListViewTest, PendingRowsSettleBeforeIndexAndBeforeSortSettingsChange) {
  ListView view;
  view.setSorted(true);
  addRows(view, {u"c", u"a"});
  const ListItem b = view.ListItems()->Add(u"b");
  EXPECT_EQ(b.Index(), 2);
  // Pending rows are placed by the sort they were added under, not by the next one.
  const ListItem a2 = view.ListItems()->Add(u"a2");
  view.setSortOrder(1);
  EXPECT_EQ(rowsOf(view), "a|a2|b|c");
  EXPECT_EQ(a2.Index(), 2);
  view.setSorted(true);
  EXPECT_EQ(rowsOf(view), "c|b|a2|a");
  // Turning Sorted off keeps the sorted place of rows added before it; later rows append.
  view.ListItems()->Add(u"b2");
  view.setSorted(false);
  view.ListItems()->Add(u"0");
  EXPECT_EQ(rowsOf(view), "c|b2|b|a2|a|0");
}

// Every column of every row read in place, as "text,sub1,sub2,sub3,sub4,tag|...".
std::string cellsAt(const ListView& view) {
  std::string out;
  for (int32_t k = 1; k <= view.ListItems()->Count(); ++k) {
    if (k > 1) out += "|";
    for (int column = 0; column <= ListView::kTagColumn; ++column) {
      if (column > 0) out += ",";
      out += toDisplayUtf8(view.textAt(k, column));
    }
  }
  return out;
}

// Read in place, rows added while sorted are at the place Item would give them, without any
// positional read before; removed rows are skipped, and the tag is the last column.
TEST(ListViewTest, TextAtReadsEachColumnOfTheRowAtItsSettledPosition) {
  ListView view;
  addRows(view, {u"d", u"gone", u"b"}, {u"4", u"0", u"2"});
  view.ListItems()->Remove(2);
  view.setSorted(true);
  const ListItem c = view.ListItems()->Add(u"c");
  c.setSubItems(1, u"one");
  c.setSubItems(4, u"four");
  c.setTag(u"tag of c");
  view.ListItems()->Add(u"a");
  EXPECT_EQ(view.textAt(2, 0), u"b");
  EXPECT_EQ(cellsAt(view), "a,,,,,|b,,2,,,|c,one,,,four,tag of c|d,,4,,,");
  EXPECT_EQ(rowsOf(view), "a|b|c|d");
  EXPECT_EQ(c.Index(), 3);
}

TEST(ListViewTest, TextAtOutOfRangeRaisesError9) {
  ListView view;
  EXPECT_EQ(errorNumberOf([&] { view.textAt(1, 0); }), error::SubscriptOutOfRange);
  addRows(view, {u"a", u"b"});
  view.setSorted(true);
  view.ListItems()->Add(u"pending");
  struct Cell {
    int32_t position;
    int column;
  };
  for (const Cell cell : {Cell{0, 0}, Cell{-1, 0}, Cell{4, 0}, Cell{1, -1}, Cell{1, 6}}) {
    EXPECT_EQ(errorNumberOf([&] { view.textAt(cell.position, cell.column); }),
              error::SubscriptOutOfRange)
        << cell.position << " " << cell.column;
  }
  EXPECT_EQ(view.textAt(3, ListView::kTagColumn), u"");
  EXPECT_EQ(view.textAt(3, 0), u"pending");
}

TEST(ListViewTest, HandlesFollowTheirRowThroughSortsAndGoStaleOnClear) {
  ListView view;
  addRows(view, {u"c", u"b", u"a"});
  const ListItem c = view.ListItems()->Item(1);
  const ListItem copy = c;
  sortBy(view, 0, 0);
  EXPECT_EQ(c.Index(), 3);
  EXPECT_EQ(copy.Text(), u"c");
  EXPECT_EQ(view.ListItems()->Item(3), c);
  EXPECT_FALSE(view.ListItems()->Item(1) == c);

  view.setSelectedItem(c);
  EXPECT_EQ(view.SelectedItem(), c);
  view.ListItems()->Clear();
  EXPECT_TRUE(view.SelectedItem().isNone());
  EXPECT_EQ(errorNumberOf([&] { c.Text(); }), error::InvalidProcedureCall);
  EXPECT_EQ(errorNumberOf([&] { c.setSubItems(1, u"x"); }), error::InvalidProcedureCall);
  EXPECT_EQ(errorNumberOf([&] { c.Index(); }), error::InvalidProcedureCall);
  EXPECT_EQ(errorNumberOf([&] { view.setSelectedItem(c); }), error::InvalidProcedureCall);
  // A new row in the same storage place is a different row.
  const ListItem fresh = view.ListItems()->Add(u"new");
  EXPECT_FALSE(fresh == c);
  EXPECT_EQ(errorNumberOf([&] { ListItem().Text(); }), error::InvalidProcedureCall);

  // Rows outlive the list view for hosts that hold them.
  std::shared_ptr<ListItems> items;
  {
    ListView shortLived;
    items = shortLived.ListItems();
    items->Add(u"kept");
  }
  EXPECT_EQ(items->Item(1).Text(), u"kept");
}

TEST(ListViewTest, ColumnHeadersAreCountedFromOneAndTellTheView) {
  ListView view;
  NoticeLog log;
  view.addObserver(&log);
  const auto headers = view.ColumnHeaders();
  headers->Add(u"Name", u"\u30D5\u30A1\u30A4\u30EB\u540D", 2646, ColumnAlignment::Left);
  headers->Add(u"Ext", u"\u62E1\u5F35\u5B50", 794, ColumnAlignment::Left);
  const auto size = headers->Add(u"Size", u"\u30B5\u30A4\u30BA", 1323, ColumnAlignment::Right);
  EXPECT_EQ(log.take(), "columns columns columns");
  ASSERT_EQ(headers->Count(), 3);
  EXPECT_EQ(headers->Item(3), size);
  EXPECT_EQ(size->Key(), u"Size");
  EXPECT_EQ(size->Alignment(), ColumnAlignment::Right);
  EXPECT_EQ(headers->Item(1)->widthPixelsAt96Dpi(), 100);
  EXPECT_EQ(headers->Item(2)->widthPixelsAt96Dpi(), 30);
  EXPECT_EQ(size->widthPixelsAt96Dpi(), 50);
  EXPECT_EQ(headers->indexOf(*size), 3);

  size->setText(u"Bytes");
  EXPECT_EQ(log.take(), "headers");
  headers->Remove(1);
  EXPECT_EQ(headers->indexOf(*size), 2);
  EXPECT_EQ(headers->Item(1)->Key(), u"Ext");
  headers->Clear();
  EXPECT_EQ(headers->Count(), 0);
  EXPECT_EQ(headers->indexOf(*size), 0);
  EXPECT_EQ(log.take(), "columns columns");
  // A header taken out of the list tells nobody.
  size->setWidth(10);
  EXPECT_EQ(log.take(), "");
}

TEST(ListViewTest, ObserversAreToldEachChangeOrOneResetForABatch) {
  ListView view;
  NoticeLog log;
  view.addObserver(&log);
  addRows(view, {u"b", u"a"});
  EXPECT_EQ(log.take(), "inserted(1,1) inserted(2,1)");
  view.ListItems()->Item(2).setSubItems(1, u"x");
  EXPECT_EQ(log.take(), "changed(2,2)");
  sortBy(view, 0, 0);
  EXPECT_EQ(log.take(), kSortNotice + " " + kSortNotice + " order(2,1) " + kSortNotice);
  view.ListItems()->Item(1).setTag(u"t");  // "a", now first
  EXPECT_EQ(log.take(), "changed(1,1)");

  view.beginUpdate();
  view.beginUpdate();
  view.ListItems()->Clear();
  addRows(view, {u"d", u"c"}, {u"1", u"2"});
  view.setSorted(true);
  view.endUpdate();
  view.endUpdate();
  EXPECT_EQ(log.take(), kSortNotice + " reset");

  // A batch that changes no row sends nothing.
  view.beginUpdate();
  view.endUpdate();
  EXPECT_EQ(log.take(), "");

  // Outside a batch a row added while sorted makes the view read everything again.
  view.ListItems()->Add(u"a");
  EXPECT_EQ(log.take(), "reset");
  EXPECT_EQ(rowsOf(view), "a|c|d");
  view.ListItems()->Clear();
  EXPECT_EQ(log.take(), "reset");

  view.removeObserver(&log);
  view.ListItems()->Add(u"unseen");
  EXPECT_EQ(log.take(), "");
}

// Every column of every row in view order, as "text,sub1,sub2,sub3,sub4,tag|...".
std::string wholeRowsOf(const ListView& view) {
  const auto items = view.ListItems();
  std::string out;
  for (int32_t k = 1; k <= items->Count(); ++k) {
    const ListItem item = items->Item(k);
    if (k > 1) out += "|";
    out += toDisplayUtf8(item.Text());
    for (int sub = 1; sub <= 4; ++sub) out += "," + toDisplayUtf8(item.SubItems(sub));
    out += "," + toDisplayUtf8(item.Tag());
  }
  return out;
}

using RowTexts = std::array<std::u16string_view, ListView::kTagColumn + 1>;

// A whole row appended at once is the row that Add and the setters make, told as Add tells it:
// on its own an insertion (its texts come with it), inside a batch the batch's one reset, while
// sorted a reset and its sorted place.
TEST(ListViewTest, AnAppendedRowIsTheRowAddAndTheSettersMakeToldAsAdded) {
  const std::vector<RowTexts> rows = {
      RowTexts{u"b.txt", u"txt", u"12", u"2024/01/02 03:04:05", u"   a", u" 45293.12783565"},
      RowTexts{u"a", u"", u"0", u"", u"r   ", u""},
      RowTexts{u"c.exe", u"exe"},
  };
  ListView appended;
  ListView added;
  NoticeLog appendedLog;
  NoticeLog addedLog;
  appended.addObserver(&appendedLog);
  added.addObserver(&addedLog);
  const auto addAndSet = [&added](const RowTexts& texts) {
    const ListItem item = added.ListItems()->Add(texts[0]);
    for (int sub = 1; sub <= 4; ++sub) item.setSubItems(sub, texts[static_cast<std::size_t>(sub)]);
    item.setTag(texts[ListView::kTagColumn]);
  };

  appended.appendRow(rows[0]);
  EXPECT_EQ(appendedLog.take(), "inserted(1,1)");
  addAndSet(rows[0]);
  addedLog.take();

  for (ListView* view : {&appended, &added}) view->beginUpdate();
  appended.ListItems()->Clear();
  added.ListItems()->Clear();
  for (const RowTexts& row : rows) {
    appended.appendRow(row);
    addAndSet(row);
  }
  for (ListView* view : {&appended, &added}) view->endUpdate();
  EXPECT_EQ(appendedLog.take(), "reset");
  EXPECT_EQ(addedLog.take(), "reset");
  EXPECT_EQ(wholeRowsOf(appended), wholeRowsOf(added));
  EXPECT_EQ(wholeRowsOf(appended),
            "b.txt,txt,12,2024/01/02 03:04:05,   a, 45293.12783565|a,,0,,r   ,|c.exe,exe,,,,");

  sortBy(appended, 0, 1);
  appendedLog.take();
  appended.appendRow(RowTexts{u"bb", u"", u"", u"", u"", u"t"});
  EXPECT_EQ(appendedLog.take(), "reset");
  EXPECT_EQ(rowsOf(appended), "c.exe|bb|b.txt|a");
  EXPECT_EQ(appended.ListItems()->Item(2).Tag(), u"t");
}

#ifndef TESSAVIEW_WINDOWS
using test::addressSpaceInUse;
#endif

// The row is counted only once all its texts are stored: memory running out at its last text
// (the tag) leaves no row, tells nothing, and leaves nothing behind that a later row would show.
TEST(ListViewTest, MemoryRunningOutPartWayThroughARowLeavesNoRow) {
#ifdef TESSAVIEW_UNDER_SANITIZER
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
#elif defined(TESSAVIEW_WINDOWS)
  GTEST_SKIP() << "Windows has no address-space limit to run out of memory under (setrlimit)";
#else
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In a child process, whose address space is then limited to a few megabytes more than it
  // uses: the tag of 32 million units does not fit, the other texts do.
  const auto appendUnderALimit = [] {
    ListView view;
    view.appendRow(RowTexts{u"kept", u"k"});
    NoticeLog log;
    view.addObserver(&log);
    const std::u16string hugeTag(std::size_t{32} << 20, u'x');
    const rlimit limit{addressSpaceInUse() + (8 << 20), RLIM_INFINITY};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
    bool ranOut = false;
    try {
      view.appendRow(RowTexts{u"lost", u"ext", u"1", u"date", u"flag", hugeTag});
    } catch (const std::bad_alloc&) {
      ranOut = true;
    }
    if (!ranOut || view.ListItems()->Count() != 1 || !log.take().empty()) std::_Exit(3);
    view.ListItems()->Add(u"next");
    const bool nothingLeftBehind = wholeRowsOf(view) == "kept,k,,,,|next,,,,,";
    std::_Exit(nothingLeftBehind ? 0 : 4);
  };
  EXPECT_EXIT(appendUnderALimit(), testing::ExitedWithCode(0), "");
#endif
}

// What a column click does: texts rewritten into keys, a sort, the texts put back, in one batch.
TEST(ListViewTest, ABatchOfTextChangesAndASortIsAMoveAndOneChangeNotAReset) {
  ListView view;
  addRows(view, {u"c", u"a", u"b"}, {u"3", u"1", u"2"});
  NoticeLog log;
  view.addObserver(&log);
  view.beginUpdate();
  for (int32_t k = 1; k <= 3; ++k) view.ListItems()->Item(k).setSubItems(2, u" key");
  view.setSorted(true);
  for (int32_t k = 1; k <= 3; ++k) view.ListItems()->Item(k).setSubItems(2, u"back");
  view.endUpdate();
  EXPECT_EQ(log.take(), "order(3,1,2) " + kSortNotice + " changed(1,3)");
  EXPECT_EQ(rowsOf(view), "a|b|c");
}

TEST(ListViewTest, RemovedRowsAreToldAndTheirHandlesGoStale) {
  ListView view;
  addRows(view, {u"d", u"b", u"c", u"a"});
  const auto items = view.ListItems();
  const ListItem b = items->Item(2);
  const ListItem c = items->Item(3);
  NoticeLog log;
  view.addObserver(&log);

  items->Remove(2);
  EXPECT_EQ(log.take(), "removed(2,1)");
  EXPECT_EQ(rowsOf(view), "d|c|a");
  EXPECT_FALSE(b.isListed());
  EXPECT_EQ(errorNumberOf([&] { b.Text(); }), error::InvalidProcedureCall);
  EXPECT_EQ(c.Index(), 2);
  EXPECT_EQ(errorNumberOf([&] { items->Remove(4); }), error::SubscriptOutOfRange);
  EXPECT_EQ(errorNumberOf([&] { items->Remove(0); }), error::SubscriptOutOfRange);
  EXPECT_EQ(log.take(), "");

  // A sort knows nothing of the removed row; a row added after it is a new row.
  view.setSorted(true);
  EXPECT_EQ(log.take(), "order(3,2,1) " + kSortNotice);
  EXPECT_EQ(rowsOf(view), "a|c|d");
  view.ListItems()->Add(u"b2");
  EXPECT_EQ(log.take(), "reset");
  EXPECT_EQ(rowsOf(view), "a|b2|c|d");

  // Inside a batch a removal is part of the batch's one reset.
  view.beginUpdate();
  items->Remove(1);
  items->Remove(1);
  view.endUpdate();
  EXPECT_EQ(log.take(), "reset");
  EXPECT_EQ(rowsOf(view), "c|d");
  EXPECT_EQ(c.Index(), 1);
}

// Texts found by value exactly, unit for unit: case and a byte that is not UTF-8 make other
// texts; rows added while sorted are found at their settled place; a removed row is not found.
TEST(ListViewTest, PositionsOfTextsFindEachTextsRowInOnePass) {
  ListView view;
  const std::u16string notUtf8 = decodeFileName("\xff.txt");
  const std::u16string otherByte = decodeFileName("\xfe.txt");
  addRows(view, {u"b.txt", u"A.txt", u"gone.txt", notUtf8});
  view.ListItems()->Remove(3);
  view.setSorted(true);
  addRows(view, {u"a.txt", otherByte, u"twin"});
  view.ListItems()->Add(u"twin").setSubItems(1, u"the later twin");
  ASSERT_EQ(rowsOf(view), "A.txt|a.txt|b.txt|twin|twin|" + toDisplayUtf8(otherByte) + "|" +
                              toDisplayUtf8(notUtf8));

  struct Sought {
    std::u16string text;
    int32_t position;
  };
  const std::vector<Sought> cases = {
      {u"a.txt", 2},    {u"A.txt", 1}, {u"b.txt", 3},  {notUtf8, 7}, {otherByte, 6}, {u"a.txt", 2},
      {u"gone.txt", 0}, {u"B.TXT", 0}, {u"a.txt ", 0}, {u"a.tx", 0}, {u"", 0},       {u"twin", 5},
  };
  std::vector<std::u16string_view> texts;
  for (const Sought& sought : cases) texts.push_back(sought.text);
  const std::vector<int32_t> positions = view.positionsOfTexts(texts);
  ASSERT_EQ(positions.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(positions[i], cases[i].position) << toDisplayUtf8(cases[i].text);
  // Of two rows with one text, the later one.
  EXPECT_EQ(view.ListItems()->Item(positions.back()).SubItems(1), u"the later twin");
  EXPECT_TRUE(view.positionsOfTexts({}).empty());
}

// Rows added after a removal have ids past those the removal marked: a sort must not take them
// for removed rows (70 of them reach past the first word of the marks).
TEST(ListViewTest, RowsAddedAfterARemovalAreSortedWithTheOthers) {
  ListView view;
  addRows(view, {u"m", u"b"});
  view.ListItems()->Remove(1);
  std::vector<std::u16string> names;
  std::string expected = "b";
  for (std::size_t i = 0; i < 70; ++i) {  // "c" ... "z", "cc" ... "zz", "ccc" ...
    names.push_back(std::u16string(i / 24 + 1, static_cast<char16_t>(u'c' + i % 24)));
  }
  addRows(view, names);
  std::vector<std::string> sorted;
  for (const std::u16string& name : names) sorted.push_back(toDisplayUtf8(name));
  std::sort(sorted.begin(), sorted.end());
  for (const std::string& name : sorted) expected += "|" + name;

  view.setSorted(true);
  EXPECT_EQ(view.ListItems()->Count(), 71);
  EXPECT_EQ(rowsOf(view), expected);
}

TEST(ListViewTest, SettersNotifyAndReadBack) {
  ListView view;
  NoticeLog log;
  view.addObserver(&log);
  const auto font = std::make_shared<Font>(u"IPAPGothic", 9.0, 400, 128);
  view.setBackColor(0x00FF0000);
  view.setForeColor(0x80000012);
  view.setBorderStyle(0);
  view.setEnabled(false);
  view.setMultiSelect(true);
  view.setFont(font);
  view.setWidth(320.5f);
  view.setHeight(200);
  const ListItem row = view.ListItems()->Add(u"a");
  log.take();
  view.setSelectedItem(row);
  EXPECT_EQ(view.BackColor(), 0x00FF0000);
  EXPECT_EQ(view.ForeColor(), static_cast<int32_t>(0x80000012u));
  EXPECT_EQ(view.BorderStyle(), 0);
  EXPECT_FALSE(view.Enabled());
  EXPECT_TRUE(view.MultiSelect());
  EXPECT_EQ(view.Font(), font);
  EXPECT_EQ(view.Width(), 320.5f);
  EXPECT_EQ(view.Height(), 200.0f);
  EXPECT_EQ(view.SelectedItem(), row);
  EXPECT_EQ(log.take(),
            "property(" + std::to_string(static_cast<int>(ListViewProperty::SelectedItem)) + ")");
  view.setSelectedItem(ListItem());
  EXPECT_TRUE(view.SelectedItem().isNone());
}

struct FontChange {
  const char* attribute;
  void (*change)(Font& font);
};

// "Font.Size = 20" changes the list view's own font object: the view is told, as for a new font.
TEST(ListViewTest, AChangeThroughTheFontObjectIsToldUntilTheFontIsReplaced) {
  const FontChange changes[] = {
      {"Name", [](Font& font) { font.setName(u"IPAGothic"); }},
      {"Size", [](Font& font) { font.setSize(20.0); }},
      {"Weight", [](Font& font) { font.setWeight(700); }},
      {"Charset", [](Font& font) { font.setCharset(0); }},
      {"Italic", [](Font& font) { font.setItalic(true); }},
      {"Underline", [](Font& font) { font.setUnderline(true); }},
      {"Strikethrough", [](Font& font) { font.setStrikethrough(true); }},
      {"all at once", [](Font& font) { font = Font(u"IPAPGothic", 12.0, 400, 128); }},
  };
  const std::string fontNotice =
      "property(" + std::to_string(static_cast<int>(ListViewProperty::Font)) + ")";
  ListView view;
  NoticeLog log;
  view.addObserver(&log);
  const auto font = std::make_shared<Font>(u"IPAPGothic", 9.0, 400, 128);
  view.setFont(font);
  EXPECT_EQ(log.take(), fontNotice);
  for (const FontChange& change : changes) {
    SCOPED_TRACE(change.attribute);
    change.change(*font);
    EXPECT_EQ(log.take(), fontNotice);
  }

  // A copy is a font of its own: a change to it is nothing to this view until it is set.
  const std::shared_ptr<Font> copy = font->clone();
  copy->setSize(30.0);
  EXPECT_EQ(log.take(), "");
  view.setFont(copy);
  log.take();
  font->setSize(11.0);
  EXPECT_EQ(log.take(), "");
  copy->setSize(12.0);
  EXPECT_EQ(log.take(), fontNotice);
}

TEST(ListViewTest, AFontOutlivesTheListViewsThatShowedIt) {
  const auto font = std::make_shared<Font>(u"IPAPGothic", 9.0, 400, 128);
  {
    ListView first;
    ListView second;
    first.setFont(font);
    second.setFont(font);
  }
  font->setSize(20.0);  // tells no list view that is gone
  EXPECT_EQ(font->Size(), 20.0);
}

class KeyEvents : public ListViewEvents {
 public:
  void ListView1_KeyPress(int16_t& KeyAscii) override {
    seen = KeyAscii;
    KeyAscii = 0;
  }
  void ListView1_MouseDown(int16_t& Button, int16_t&, float& x, float&) override {
    Button = 2;
    x = 1.5f;
  }
  void ListView1_ColumnClick(const std::shared_ptr<ColumnHeader>& ColumnHeader) override {
    clicked = ColumnHeader;
  }
  int16_t seen = 0;
  std::shared_ptr<ColumnHeader> clicked;
};

TEST(ListViewTest, EventsReachTheHandlerWithArgumentsByReference) {
  ListView view;
  int16_t keyAscii = 'a';
  view.raiseKeyPress(keyAscii);  // no handler: nothing happens
  EXPECT_EQ(keyAscii, 'a');

  KeyEvents handler;
  view.setEventHandler(&handler);
  view.raiseKeyPress(keyAscii);
  EXPECT_EQ(handler.seen, 'a');
  EXPECT_EQ(keyAscii, 0);
  int16_t button = 1;
  int16_t shift = 0;
  float x = 0;
  float y = 0;
  view.raiseMouseDown(button, shift, x, y);
  EXPECT_EQ(button, 2);
  EXPECT_EQ(x, 1.5f);
  const auto header = view.ColumnHeaders()->Add(u"Name", u"Name", 100, ColumnAlignment::Left);
  view.raiseColumnClick(header);
  EXPECT_EQ(handler.clicked, header);
}

// The column-click cycle run many times over: sizes rewritten to 20-character keys, sorted, and
// written back. Storage must come back to the same size, not grow with every click.
TEST(ListViewTest, SortAndRewriteCyclesDoNotGrowStorage) {
  ListView view;
  const auto items = view.ListItems();
  const int rows = 3000;
  for (int i = 0; i < rows; ++i) {
    const ListItem item = items->Add(u"file" + decimalText(i) + u".txt");
    item.setSubItems(2, decimalText((i * 7919) % 100003));
    item.setSubItems(3, u"2024/01/02 03:04:05");
    item.setTag(u"      45293.12783565");
  }
  // Compaction runs now and then, so compare the peaks of two stretches of cycles.
  std::size_t earlyPeak = 0;
  std::size_t latePeak = 0;
  for (int cycle = 0; cycle < 60; ++cycle) {
    const bool bySize = cycle % 2 == 0;
    view.setSortKey(bySize ? 2 : 3);
    std::vector<std::u16string> dates;
    for (int k = 1; k <= rows; ++k) {
      const ListItem item = items->Item(k);
      if (bySize) {
        const std::u16string padded = std::u16string(20, u' ') + item.SubItems(2);
        item.setSubItems(2, padded.substr(padded.size() - 20));
      } else {
        dates.push_back(item.SubItems(3));
        item.setSubItems(3, item.Tag());
      }
    }
    view.setSorted(true);
    for (int k = 1; k <= rows; ++k) {
      const ListItem item = items->Item(k);
      if (bySize) {
        item.setSubItems(2, std::u16string(trimSpaces(item.SubItems(2))));
      } else {
        item.setSubItems(3, dates[static_cast<std::size_t>(k - 1)]);
      }
    }
    std::size_t& peak = cycle < 20 ? earlyPeak : latePeak;
    if (cycle >= 10) peak = std::max(peak, items->memoryBytes());
  }
  EXPECT_LE(latePeak, earlyPeak * 11 / 10);
  EXPECT_LT(latePeak, static_cast<std::size_t>(rows) * 300);
  // Every text survived the compactions.
  for (int k = 1; k <= rows; ++k) {
    const ListItem item = items->Item(k);
    ASSERT_EQ(item.SubItems(3), u"2024/01/02 03:04:05");
    ASSERT_EQ(item.Text().substr(0, 4), u"file");
  }
  EXPECT_EQ(items->Item(1).SubItems(2), u"0");
}

// Texts longer than a storage block, and texts shrinking and growing in place around them.
TEST(ListViewTest, LongAndRewrittenTextsReadBackExactly) {
  ListView view;
  const auto items = view.ListItems();
  const std::u16string longText(40000, u'\u30A2');
  std::vector<ListItem> rows;
  for (int i = 0; i < 50; ++i) rows.push_back(items->Add(u"row" + decimalText(i)));
  rows[10].setSubItems(1, longText);
  rows[11].setSubItems(1, u"after");
  rows[12].setSubItems(1, std::u16string(16384, u'x'));
  rows[13].setSubItems(1, std::u16string(16385, u'y'));
  const auto filler = [](int round) {
    return std::u16string(static_cast<std::size_t>(round * 37 % 700),
                          static_cast<char16_t>(u'a' + round));
  };
  for (int round = 0; round < 20; ++round) {
    for (std::size_t i = 20; i < 50; ++i) rows[i].setSubItems(1, filler(round));
  }
  EXPECT_EQ(rows[10].SubItems(1), longText);
  EXPECT_EQ(rows[11].SubItems(1), u"after");
  EXPECT_EQ(rows[12].SubItems(1), std::u16string(16384, u'x'));
  EXPECT_EQ(rows[13].SubItems(1), std::u16string(16385, u'y'));
  EXPECT_EQ(rows[49].SubItems(1), filler(19));
  EXPECT_EQ(rows[0].Text(), u"row0");
  rows[10].setSubItems(1, u"");
  EXPECT_EQ(rows[10].SubItems(1), u"");
}

}  // namespace
}  // namespace tessaview
