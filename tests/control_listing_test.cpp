// The control's folder listing and column sorting, through real folders on disk.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tessaview/automation/headless_container.hpp"
#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/control/tessaview.hpp"
#include "tests/support/temp_folder.hpp"

namespace tessaview {
namespace {

using test::TempFolder;

// Runs the control without a window on real temporary folders and compares what it lists with
// joined strings. The fixture hands a pattern and a path to the control, and its helpers read the
// rows back through ListItems, one column at a time. Sorting tests reuse the fixture with three
// known files and raise header clicks straight on the list view. Clicks add up within a test,
// since sort key and order live in the control; each test gets a fresh fixture, so nothing carries
// over.
std::string utf8(const std::u16string& text) { return toDisplayUtf8(text); }

class ListingTest : public testing::Test {
 protected:
  ListingTest() : control_(site_) { control_.UserControl_InitProperties(); }

  void list(const std::string& pattern = "*.*") { list(folder_.path(), pattern); }
  void list(const std::string& path, const std::string& pattern) {
    // The pattern goes in before the path, so that the listing made for the new path already uses
    // it.
    control_.setPattern(decodeFileName(pattern));
    control_.setPath(decodeFileName(path));
  }

  // One column of every row, in list order: "c.txt|a.txt|B.txt".
  std::string column(int index) const {
    // Rows count from 1. Index 0 stands for the row's own text, since SubItems serves the columns
    // from 1 on.
    std::string joined;
    const auto items = control_.ListItems();
    for (int32_t k = 1; k <= items->Count(); ++k) {
      const ListItem row = items->Item(k);
      if (k > 1) joined += '|';
      joined += utf8(index == 0 ? row.Text() : row.SubItems(index));
    }
    return joined;
  }

  // The column counts from 1 here, while SortKey and column() count from 0: click(3) sorts by key
  // 2, and column(2) shows the result.
  void click(int column) {
    control_.listView().raiseColumnClick(control_.ColumnHeaders()->Item(column));
  }

  int errorOf(const std::string& path) {
    try {
      control_.setPath(decodeFileName(path));
    } catch (const RuntimeError& failure) {
      return failure.number();
    }
    // 0 means that setPath raised nothing.
    return 0;
  }

  TempFolder folder_;
  // Must stay above control_: members are built in declaration order and destroyed in reverse, so
  // the site exists before the control is given it and outlives it.
  HeadlessContainer site_;
  Tessaview control_;
};

TEST_F(ListingTest, NamesAreListedGreatestCodeUnitFirst) {
  // Upper case sorts below lower case by code unit, so B.txt comes last; ab precedes a.txt because
  // 'b' (0x62) is greater than '.' (0x2E).
  for (const char* name : {"a.txt", "B.txt", "c.txt", "ab", "abc"}) folder_.addFile(name);
  list();
  EXPECT_EQ(column(0), "c.txt|abc|ab|a.txt|B.txt");
}

TEST_F(ListingTest, EmptyFolderAndNoMatchGiveAnEmptyList) {
  folder_.addFile("one.txt");
  list("*.txt");
  EXPECT_EQ(control_.ListItems()->Count(), 1);
  list("*.exe");
  EXPECT_EQ(control_.ListItems()->Count(), 0);
}

TEST_F(ListingTest, RowHoldsExtensionSizeDateKeyAndFlags) {
  // Built from local fields, so the date column must show the same fields in whatever time zone
  // the test runs.
  const std::time_t noon = test::localTime(2001, 9, 9, 1, 46, 40);
  folder_.addFile("README.TXT", 1234, noon);
  list();
  const ListItem row = control_.ListItems()->Item(1);
  EXPECT_EQ(utf8(row.Text()), "README.TXT");
  EXPECT_EQ(utf8(row.SubItems(1)), "txt");
  EXPECT_EQ(utf8(row.SubItems(2)), "1234");
  EXPECT_EQ(utf8(row.SubItems(3)), "2001/09/09 01:46:40");
  // 2001/09/09 is day 37143 after 1899/12/30; 01:46:40 is 6400 s, 0.07407407 of a day.
  EXPECT_EQ(utf8(row.Tag()), "      37143.07407407");
  // The flags column keeps a fixed width of four characters; a file with no flag set gives four
  // blanks.
  EXPECT_EQ(utf8(row.SubItems(4)), "    ");
}

TEST_F(ListingTest, ExtensionsAsTheRowShowsThem) {
  struct Case {
    const char* name;
    const char* extension;
  };
  // The extension is what follows the last dot, in lower case. A backslash is an ordinary
  // character in a name here, so it doesn't end the search for the dot.
  const Case cases[] = {
      {"README.TXT", "txt"}, {"archive.tar.gz", "gz"}, {"noext", ""},
      {"ends.", ""},         {".profile", "profile"},  {"dir.old\\readme", "old\\readme"},
  };
  for (const Case& c : cases) folder_.addFile(c.name);
  list();
  for (const Case& c : cases) {
    // Rows come in name order, not table order, so each is looked up; without this flag a missing
    // row would pass unnoticed.
    bool found = false;
    for (int32_t k = 1; k <= control_.ListItems()->Count(); ++k) {
      const ListItem row = control_.ListItems()->Item(k);
      if (utf8(row.Text()) != c.name) continue;
      found = true;
      EXPECT_EQ(utf8(row.SubItems(1)), c.extension) << c.name;
    }
    EXPECT_TRUE(found) << c.name;
  }
  // Called directly, GetExtension keeps the case; the row for the same name shows "txt".
  EXPECT_EQ(control_.GetExtension(u"README.TXT"), u"TXT");
  EXPECT_EQ(control_.GetExtension(u""), u"");
}

TEST_F(ListingTest, SizesAreExactFromZeroToBeyondFourGigabytes) {
  folder_.addFile("empty", 0);
  // 3221225472 bytes exceeds 2147483647, the greatest signed 32-bit value. LL keeps the product
  // itself from overflowing int.
  folder_.addFile("sparse", 3LL * 1024 * 1024 * 1024);
  list();
  EXPECT_EQ(column(0), "sparse|empty");
  EXPECT_EQ(column(2), "3221225472|0");
}

TEST_F(ListingTest, FlagsShowReadOnlyAndHidden) {
  folder_.addFile("plain", 0, 1'000'000'000, 0644);
  // Without write permission the first flag position shows r; a leading dot puts h in the second.
  folder_.addFile("locked", 0, 1'000'000'000, 0444);
  folder_.addFile(".hidden", 0, 1'000'000'000, 0644);
  list();
  EXPECT_EQ(column(0), "plain|locked|.hidden");
  EXPECT_EQ(column(4), "    |r   | h  ");
}

TEST_F(ListingTest, NamesThatAreNotUtf8KeepTheirBytes) {
  // A lone 0xE9 and the pair C0 AF are both invalid UTF-8. The names must survive decoding to
  // UTF-16 and encoding back byte for byte.
  const std::string latin1 = "caf\xE9.txt";
  const std::string overlong = "\xC0\xAF";
  folder_.addFile(latin1, 7);
  folder_.addFile(overlong, 9);
  folder_.addFile("tab\there\nnewline", 3);
  list();
  ASSERT_EQ(control_.ListItems()->Count(), 3);
  std::vector<std::string> names;
  for (int32_t k = 1; k <= 3; ++k)
    names.push_back(encodeFileName(control_.ListItems()->Item(k).Text()));
  EXPECT_EQ(names, (std::vector<std::string>{overlong, "tab\there\nnewline", latin1}));
  EXPECT_EQ(column(2), "9|3|7");
}

TEST_F(ListingTest, PathWithOrWithoutTrailingSlashAndEmptyPath) {
  folder_.addFile("x.txt", 5);
  list(folder_.path() + "/", "*.txt");
  EXPECT_EQ(column(2), "5");
  const std::filesystem::path previous = std::filesystem::current_path();
  // An empty path lists the working folder. That folder belongs to the whole process, so it is put
  // back at the end; the checks between are EXPECT, which lets a failed one still reach that line.
  std::filesystem::current_path(folder_.path());
  list("", "*.txt");
  EXPECT_EQ(column(0), "x.txt");
  EXPECT_EQ(column(2), "5");
  std::filesystem::current_path(previous);
}

TEST_F(ListingTest, BadPathsRaiseAndLeaveTheListAsItWas) {
  folder_.addFile("keep.txt");
  folder_.addFile("file.txt");
  // This pattern leaves file.txt out, so a single known row must survive each failure below.
  list("keep.txt");
  struct Case {
    std::string path;
    int number;
  };
  // A regular file given as a folder counts as path not found. The last path needs its explicit
  // length 3, or the string would end at the NUL.
  const Case cases[] = {
      {folder_.pathOf("missing"), error::PathNotFound},
      {folder_.pathOf("file.txt"), error::PathNotFound},
      {std::string("a\0b", 3), error::BadFileNameOrNumber},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(errorOf(c.path), c.number) << c.path;
    EXPECT_EQ(column(0), "keep.txt");
  }
}

TEST_F(ListingTest, UnreadableFolderRaisesPermissionDenied) {
  // Mode 0 doesn't keep root out, so the expected error would not come.
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  folder_.addFolder("closed");
  ::chmod(folder_.pathOf("closed").c_str(), 0);
  EXPECT_EQ(errorOf(folder_.pathOf("closed")), error::PermissionDenied);
}

TEST_F(ListingTest, FifoIsListedWithoutBeingOpened) {
  // Opening a FIFO for reading normally blocks until a writer comes, so a listing that opened its
  // files would hang here.
  ASSERT_EQ(::mkfifo(folder_.pathOf("pipe").c_str(), 0644), 0);
  folder_.addFile("file");
  list();
  EXPECT_EQ(column(0), "pipe|file");
}

// --- column sorting

class ColumnClickTest : public ListingTest {
 protected:
  // Name, size and date each put the three files in a different order, so a sort by the wrong
  // column shows.
  void SetUp() override {
    // name      size  modified
    // b.exe      100  2020/01/02
    // a.txt        9  2020/01/03
    // C.txt       10  2020/01/01
    folder_.addFile("b.exe", 100, test::localTime(2020, 1, 2, 0, 0, 0));
    folder_.addFile("a.txt", 9, test::localTime(2020, 1, 3, 0, 0, 0));
    folder_.addFile("C.txt", 10, test::localTime(2020, 1, 1, 0, 0, 0));
    list();
  }
  // Key, then order: "2/1" is the third column, descending.
  std::string sortState() const {
    return std::to_string(control_.listView().SortKey()) + "/" +
           std::to_string(control_.listView().SortOrder());
  }
};

TEST_F(ColumnClickTest, SizeSortsByValueBothWaysAndTextsComeBack) {
  click(3);
  // Compared as text, the sizes would come out as 10, 100, 9.
  EXPECT_EQ(column(2), "9|10|100");
  EXPECT_EQ(sortState(), "2/0");
  click(3);
  EXPECT_EQ(column(2), "100|10|9");
  EXPECT_EQ(column(0), "b.exe|C.txt|a.txt");
  EXPECT_EQ(sortState(), "2/1");
}

TEST_F(ColumnClickTest, DateSortsByTimeKeepingTextsAndTags) {
  // Text, date and tag are joined per row, so a sort that mixed up the rows' values or left one
  // altered is caught wherever the row lands.
  std::vector<std::string> before;
  for (int32_t k = 1; k <= 3; ++k) {
    const ListItem row = control_.ListItems()->Item(k);
    before.push_back(utf8(row.Text()) + "=" + utf8(row.SubItems(3)) + "=" + utf8(row.Tag()));
  }
  click(4);
  EXPECT_EQ(column(0), "C.txt|b.exe|a.txt");
  EXPECT_EQ(column(3), "2020/01/01 00:00:00|2020/01/02 00:00:00|2020/01/03 00:00:00");
  for (int32_t k = 1; k <= 3; ++k) {
    const ListItem row = control_.ListItems()->Item(k);
    const std::string now = utf8(row.Text()) + "=" + utf8(row.SubItems(3)) + "=" + utf8(row.Tag());
    EXPECT_NE(std::find(before.begin(), before.end(), now), before.end()) << now;
  }
}

TEST_F(ColumnClickTest, TogglingAndSwitchingColumns) {
  struct Step {
    int column;
    const char* state;
    const char* names;
  };
  // Each step builds on the state the one before left. Names compare without regard to case here,
  // unlike in the listing. Rows with equal values keep their order in both directions: a.txt stays
  // before C.txt, and the equal flags of column 5 move nothing.
  const Step steps[] = {
      {1, "0/1", "C.txt|b.exe|a.txt"},  // SortKey already 0: the first click reverses
      {1, "0/0", "a.txt|b.exe|C.txt"}, {2, "1/0", "b.exe|a.txt|C.txt"},
      {2, "1/1", "a.txt|C.txt|b.exe"}, {2, "1/0", "b.exe|a.txt|C.txt"},
      {5, "4/0", "b.exe|a.txt|C.txt"},
  };
  for (const Step& step : steps) {
    click(step.column);
    EXPECT_EQ(sortState(), step.state) << step.column;
    EXPECT_EQ(column(0), step.names) << step.column;
  }
}

TEST_F(ColumnClickTest, SortStaysOnWhenTheFolderIsListedAgain) {
  click(3);
  // The new 50-byte file must land between 10 and 100 without another click.
  folder_.addFile("d.txt", 50);
  list();
  EXPECT_EQ(column(2), "9|10|50|100");
}

TEST_F(ColumnClickTest, FirstOfTwoEqualCaptionsIsTheClickedColumn) {
  // The clicked header is found by its caption, so a click on column 5 with column 3's caption
  // sorts by key 2.
  control_.ColumnHeaders()->Item(5)->setText(control_.ColumnHeaders()->Item(3)->Text());
  click(5);
  EXPECT_EQ(sortState(), "2/0");
  EXPECT_EQ(column(2), "9|10|100");
}

TEST_F(ColumnClickTest, ClickOnAnEmptyListChangesNothing) {
  // No file matches, so the click meets no rows and must leave key, order and Sorted untouched.
  list("*.none");
  click(3);
  EXPECT_EQ(sortState(), "0/0");
  EXPECT_FALSE(control_.listView().Sorted());
}

}  // namespace
}  // namespace tessaview
