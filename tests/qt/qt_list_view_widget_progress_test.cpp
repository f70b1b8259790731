// Progress of a long listing in the list view widget: shown while the listing runs, gone after,
// and the listing's rows and change notices exactly those of a listing that shows none.
//
//   folder/   4,000 files, file-0000.txt .. file-3999.txt, of sizes 0 .. 3999
//   slow/     600 files, slow-000.txt .. slow-599.txt, shown through tessaview-slow-fs, which
//             answers each look-up a millisecond late (where it is built and can be mounted)
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QApplication>
#include <QKeyEvent>
#include <QProcess>
#include <QTest>
#include <QTimer>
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

#ifdef TESSAVIEW_SLOW_FS_PROGRAM
// A folder shown through tessaview-slow-fs at a mount point of its own, unmounted when it goes.
class SlowMount {
 public:
  SlowMount(const std::string& source, const std::string& mountPoint, const char* delayMs)
      : mountPoint_(mountPoint) {
    // The program returns once the file system is mounted, and serves it from the background.
    const int status =
        QProcess::execute(QStringLiteral(TESSAVIEW_SLOW_FS_PROGRAM),
                          {QStringLiteral("--delay-ms=") + QString::fromLatin1(delayMs),
                           QString::fromStdString(source), QString::fromStdString(mountPoint)});
    mounted_ = status == 0;
  }
  ~SlowMount() {
    if (!mounted_) return;
    // Detached, so that a file system that stopped answering cannot hold the test up.
    if (::umount2(mountPoint_.c_str(), MNT_DETACH) != 0) {
      QProcess::execute(QStringLiteral("fusermount3"),
                        {QStringLiteral("-uz"), QString::fromStdString(mountPoint_)});
    }
  }
  SlowMount(const SlowMount&) = delete;
  SlowMount& operator=(const SlowMount&) = delete;

  bool mounted() const { return mounted_; }

 private:
  std::string mountPoint_;
  bool mounted_ = false;
};

TEST_F(ListViewWidgetProgressTest, OverASlowFileSystemProgressMovesTimersRunAndKeysWait) {
  const int fuse = ::open("/dev/fuse", O_RDWR);
  if (fuse < 0) GTEST_SKIP() << "no /dev/fuse to mount the slow file system on";
  ::close(fuse);
  test::TempFolder source;
  for (int i = 0; i < 600; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "slow-%03d.txt", i);
    source.addFile(name, i);
  }
  test::TempFolder mountPoints;
  mountPoints.addFolder("slow");
  const SlowMount slow(source.path(), mountPoints.pathOf("slow"), "5");
  if (!slow.mounted()) GTEST_SKIP() << "tessaview-slow-fs could not mount (root or fuse3 needed)";
  const std::u16string folder = decodeFileName(mountPoints.pathOf("slow"));

  auto silent = newSite();
  silent->control().setListingProgressHook(nullptr);
  silent->control().setPath(folder);

  // The site as a host has it: its own progress hook, the widget's own delay. Four look-up
  // threads, so that the listing runs long enough for the delay.
  auto shown = newSite();
  shown->control().setListingThreads(4);
  ListViewWidget& widget = shown->listViewWidget();
  int keysRaised = 0;
  shown->connectEvent(u"KeyDown", [&](auto) { ++keysRaised; });
  // A host's timer runs while the listing does; a listing it starts is refused.
  bool timerRan = false;
  int refusal = 0;
  QTimer::singleShot(0, [&] {
    timerRan = true;
    try {
      shown->control().Refresh();
    } catch (const RuntimeError& error) {
      refusal = error.number();
    }
  });
  QApplication::postEvent(&widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier));
  struct Shown {
    QString text;
    bool busy;
    int keysRaised;
    bool timerRan;
  };
  std::vector<Shown> progress;
  QObject::connect(&widget, &ListViewWidget::listingProgressShown, [&](const QString& text) {
    const QCursor* cursor = QApplication::overrideCursor();
    progress.push_back(
        {text, cursor != nullptr && cursor->shape() == Qt::BusyCursor, keysRaised, timerRan});
  });
  const auto start = std::chrono::steady_clock::now();
  shown->control().setPath(folder);
  const auto took = std::chrono::steady_clock::now() - start;

  ASSERT_GT(took, ListViewWidget::kProgressDelay + 4 * kProgressInterval)
      << "the listing was too quick to show progress";
  ASSERT_GE(progress.size(), 2u);
  EXPECT_NE(progress.front().text, progress.back().text);  // it moves
  EXPECT_TRUE(progress.back().text.contains(QStringLiteral("of 600")))
      << progress.back().text.toStdString();
  for (const Shown& report : progress) {
    EXPECT_TRUE(report.busy) << report.text.toStdString();
    EXPECT_EQ(report.keysRaised, 0) << report.text.toStdString();
  }
  EXPECT_TRUE(progress.back().timerRan);
  EXPECT_EQ(refusal, error::CannotPerformRequestedOperation);
  EXPECT_EQ(stateOf(*shown), stateOf(*silent));

  // The key was held back, not lost: it reaches the control once the listing has returned.
  ASSERT_TRUE(QTest::qWaitFor([&] { return keysRaised == 1; }));
  ASSERT_TRUE(QTest::qWaitFor([&] { return widget.progressText().isEmpty(); }));
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}
#endif

}  // namespace
}  // namespace tessaview
