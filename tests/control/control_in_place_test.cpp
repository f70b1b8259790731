// The control brings its rows up to date in place (updateNames, refreshInPlace, folderGone), as
// the folder watch and F5 use it: each change told as rows inserted, removed or changed, never as
// a reset, and the rows those of a fresh listing. A real folder, the real control on a site
// without a window.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tessaview/automation/headless_container.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/control/tessaview.hpp"
#include "tessaview/listview/list_view_observer.hpp"
#include "tests/support/temp_folder.hpp"

namespace tessaview {
namespace {

// The notices the list view gives, one letter each: R reset, I inserted, X removed, C changed,
// O order.
class NoticeLog : public ListViewObserver {
 public:
  std::string notices;
  void rowsReset() override { notices += 'R'; }
  void rowsInserted(int32_t, int32_t) override { notices += 'I'; }
  void rowsRemoved(int32_t, int32_t) override { notices += 'X'; }
  void rowsChanged(int32_t, int32_t) override { notices += 'C'; }
  void orderChanged(std::span<const int32_t>) override { notices += 'O'; }
};

class InPlaceTest : public testing::Test {
 protected:
  InPlaceTest() : control_(site_) {
    control_.UserControl_InitProperties();
    folder_.addFile("b.txt", 20);
    folder_.addFile("d.txt", 40);
    control_.setPath(decodeFileName(folder_.path()));
    control_.listView().addObserver(&log_);
  }
  ~InPlaceTest() override { control_.listView().removeObserver(&log_); }

  // "name size|name size|..." in list order.
  std::string rows() const {
    std::string texts;
    for (int32_t k = 1; k <= control_.ListItems()->Count(); ++k) {
      if (!texts.empty()) texts += '|';
      texts += toDisplayUtf8(control_.listView().textAt(k, 0)) + ' ' +
               toDisplayUtf8(control_.listView().textAt(k, 2));
    }
    return texts;
  }
  // Every text of every row, for comparing with a fresh listing.
  std::u16string allTexts() const {
    std::u16string texts;
    for (int32_t k = 1; k <= control_.ListItems()->Count(); ++k) {
      for (int column = 0; column <= ListView::kTagColumn; ++column)
        texts.append(control_.listView().textAt(k, column)).push_back(u'|');
    }
    return texts;
  }
  void update(std::vector<std::string> names) { control_.updateNames(names); }
  void append(const std::string& name, const std::string& bytes) {
    const int file = ::open(folder_.pathOf(name).c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    ::close(file);
  }
  void expectAFreshListingIsTheSame() {
    const std::u16string inPlace = allTexts();
    control_.Refresh();
    EXPECT_EQ(allTexts(), inPlace);
  }

  test::TempFolder folder_;
  HeadlessContainer site_;
  Tessaview control_;
  NoticeLog log_;
};

TEST_F(InPlaceTest, NamesAreAppliedToTheirOwnRowsAtTheirPlace) {
  ASSERT_EQ(rows(), "d.txt 40|b.txt 20");
  folder_.addFile("c.txt", 30);
  folder_.addFile("e.txt", 50);
  folder_.addFile("a.txt", 10);
  folder_.addFolder("f");  // no row: a folder
  update({"c.txt", "e.txt", "a.txt", "f", "gone.txt"});
  EXPECT_EQ(rows(), "e.txt 50|d.txt 40|c.txt 30|b.txt 20|a.txt 10");
  EXPECT_EQ(log_.notices, "III");

  log_.notices.clear();
  folder_.remove("d.txt");
  append("b.txt", "12345");
  update({"d.txt", "b.txt"});
  EXPECT_EQ(rows(), "e.txt 50|c.txt 30|b.txt 25|a.txt 10");
  EXPECT_EQ(log_.notices, "CX");
  expectAFreshListingIsTheSame();
}

TEST_F(InPlaceTest, ThePatternLeavesOutWhatAListingLeavesOut) {
  control_.setPattern(u"*.txt");
  log_.notices.clear();
  folder_.addFile("c.exe", 1);
  folder_.addFile("c.txt", 1);
  update({"c.exe", "c.txt"});
  EXPECT_EQ(rows(), "d.txt 40|c.txt 1|b.txt 20");
  EXPECT_EQ(log_.notices, "I");
}

TEST_F(InPlaceTest, ASortedListTakesNewRowsAtTheirSortedPlaceByValue) {
  // Sizes descending, by value (two clicks on Size), then dates.
  const auto click = [&](int column) {
    control_.listView().raiseColumnClick(control_.ColumnHeaders()->Item(column));
  };
  click(3);
  click(3);
  ASSERT_EQ(rows(), "d.txt 40|b.txt 20");
  folder_.addFile("a.txt", 100);
  folder_.addFile("z.txt", 9);
  folder_.addFile("m.txt", 30);
  update({"a.txt", "z.txt", "m.txt"});
  EXPECT_EQ(rows(), "a.txt 100|d.txt 40|m.txt 30|b.txt 20|z.txt 9");
  // A file that grows moves to its place: it goes and comes back.
  log_.notices.clear();
  append("z.txt", std::string(200, 'x'));
  update({"z.txt"});
  EXPECT_EQ(rows(), "z.txt 209|a.txt 100|d.txt 40|m.txt 30|b.txt 20");
  EXPECT_EQ(log_.notices, "XI");

  // By date ascending: the newest last.
  click(4);
  folder_.addFile("new.txt", 1, 2'000'000'000);
  folder_.addFile("old.txt", 1, 100'000'000);
  update({"new.txt", "old.txt"});
  EXPECT_EQ(toDisplayUtf8(control_.listView().textAt(1, 0)), "old.txt");
  EXPECT_EQ(toDisplayUtf8(control_.listView().textAt(control_.ListItems()->Count(), 0)), "new.txt");
}

TEST_F(InPlaceTest, RefreshInPlaceAppliesTheDifferencesOfAFreshListing) {
  folder_.addFile("a.txt", 1);
  folder_.remove("b.txt");
  append("d.txt", "x");
  folder_.addFile("e.txt", 2);
  control_.refreshInPlace();
  EXPECT_EQ(rows(), "e.txt 2|d.txt 41|a.txt 1");
  EXPECT_EQ(log_.notices.find('R'), std::string::npos) << log_.notices;
  expectAFreshListingIsTheSame();
}

TEST_F(InPlaceTest, MoreChangesThanAnEighthOfTheRowsListAgain) {
  std::vector<std::string> names;
  for (int i = 0; i < 1100; ++i) {
    names.push_back("n" + std::to_string(i) + ".txt");
    folder_.addFile(names.back(), i);
  }
  update(names);
  EXPECT_EQ(control_.ListItems()->Count(), 1102);
  EXPECT_NE(log_.notices.find('R'), std::string::npos);  // one listing, told as a reset
  EXPECT_EQ(log_.notices.find('I'), std::string::npos);
  expectAFreshListingIsTheSame();
}

TEST_F(InPlaceTest, TheFolderGoneEmptiesTheRowsAndKeepsThePath) {
  control_.folderGone();
  EXPECT_EQ(control_.ListItems()->Count(), 0);
  EXPECT_EQ(control_.Path(), decodeFileName(folder_.path()));
}

}  // namespace
}  // namespace tessaview
