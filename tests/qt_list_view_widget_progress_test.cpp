// Progress of a long listing in the list view widget: shown while the listing runs, gone after,
// and the listing's rows and change notices exactly those of a listing that shows none.
//
//   folder/   4,000 files, file-0000.txt .. file-3999.txt, of sizes 0 .. 3999
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "tessaview/base/text.hpp"
#include "tessaview/control/tessaview.hpp"
#include "tessaview/qt/control_site.hpp"
#include "tessaview/qt/list_view_widget.hpp"
#include "tessaview/qt/run_time_error_report.hpp"
#include "tests/support/temp_folder.hpp"

namespace tessaview {
namespace {

constexpr int kFiles = 4000;

class ListViewWidgetProgressTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new test::TempFolder;
    for (int i = 0; i < kFiles; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "file-%04d.txt", i);
      folder_->addFile(name, i);
    }
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  std::unique_ptr<ControlSite> newSite() {
    auto site = std::make_unique<ControlSite>(errors_, Font::create(u"Sans Serif", 9.0, 400, 0));
    site->createTessaview(nullptr);
    site->resize(400, 300);
    site->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(site.get()));
    return site;
  }

  // The rows in list order, each with its texts, and the site's change notices.
  static std::string stateOf(ControlSite& site) {
    std::string state;
    const auto items = site.control().ListItems();
    for (int32_t i = 1; i <= items->Count(); ++i) {
      const auto item = items->Item(i);
      state += toDisplayUtf8(item.Text());
      for (int32_t k = 1; k <= 4; ++k) state += '/' + toDisplayUtf8(item.SubItems(k));
      state += '|';
    }
    for (const std::u16string& name : site.propertyChanges()) state += toDisplayUtf8(name) + ';';
    return state;
  }

  static test::TempFolder* folder_;
  RunTimeErrorReport errors_;
};

test::TempFolder* ListViewWidgetProgressTest::folder_ = nullptr;

TEST_F(ListViewWidgetProgressTest, ALongListingShowsMovingProgressAndTheBusyCursorThenNeither) {
  auto silent = newSite();
  silent->control().setListingProgressHook(nullptr);
  silent->control().setPath(decodeFileName(folder_->path()));

  auto shown = newSite();
  ListViewWidget& widget = shown->listViewWidget();
  // Reports as often as they come, and shown from the first: the listing here is short.
  widget.setProgressDelay(std::chrono::milliseconds(0));
  shown->control().setListingProgressHook(
      [&widget](const ListingProgress& progress) { widget.showListingProgress(progress); },
      std::chrono::microseconds(1));
  std::vector<QString> texts;
  std::vector<bool> busy;
  QObject::connect(&widget, &ListViewWidget::listingProgressShown, [&](const QString& text) {
    texts.push_back(text);
    busy.push_back(QApplication::overrideCursor() != nullptr &&
                   QApplication::overrideCursor()->shape() == Qt::BusyCursor);
  });
  shown->control().setPath(decodeFileName(folder_->path()));

  ASSERT_GE(texts.size(), 2u);
  EXPECT_NE(texts.front(), texts.back());  // it moves
  EXPECT_TRUE(texts.back().contains(QStringLiteral("4,000"))) << texts.back().toStdString();
  for (bool on : busy) EXPECT_TRUE(on);
  // Still shown as the listing returns; gone once the event loop runs.
  EXPECT_FALSE(widget.progressText().isEmpty());
  ASSERT_TRUE(QTest::qWaitFor([&] { return widget.progressText().isEmpty(); }));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);

  EXPECT_EQ(stateOf(*shown), stateOf(*silent));
}

TEST_F(ListViewWidgetProgressTest, AListingShorterThanTheDelayShowsNone) {
  auto site = newSite();
  ListViewWidget& widget = site->listViewWidget();
  widget.setProgressDelay(std::chrono::hours(1));
  int shown = 0;
  QObject::connect(&widget, &ListViewWidget::listingProgressShown, [&] { ++shown; });
  site->control().setListingProgressHook(
      [&widget](const ListingProgress& progress) { widget.showListingProgress(progress); },
      std::chrono::microseconds(1));
  site->control().setPath(decodeFileName(folder_->path()));
  EXPECT_EQ(shown, 0);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(site->control().ListItems()->Count(), kFiles);
}

}  // namespace
}  // namespace tessaview
