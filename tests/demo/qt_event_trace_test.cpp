// The trace of tessaview-demo --trace: what Form1's controls do, one line each, through real
// widgets under the offscreen platform.
//
//   folder/
//     a<TAB>b.txt 3 B   c.exe 1 B   d.dat
//     missing             a folder name that is gone by the time it is listed
#include "demo/event_trace.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "demo/form1.hpp"
#include "demo/form1_document.hpp"
#include "tessaview/automation/form_file.hpp"
#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/qt/control_site.hpp"
#include "tessaview/qt/directory_list_box.hpp"
#include "tessaview/qt/list_view_widget.hpp"
#include "tessaview/qt/run_time_error_report.hpp"
#include "tests/support/temp_folder.hpp"

namespace tessaview::demo {
namespace {

class EventTraceTest : public ::testing::Test {
 protected:
  EventTraceTest() {
    folder_.addFile("a\tb.txt", 3);
    folder_.addFile("c.exe", 1);
    folder_.addFile("d.dat");
    FormFile::parse(kForm1Document, form_);
  }

  void start() {
    trace_.emplace(tracePath_);
    form1_.emplace(form_, errors_, &*trace_);
    form1_->start();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form1_->window()));
  }

  // The lines written since the last call.
  std::vector<std::string> newLines() {
    std::ifstream file(tracePath_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    std::vector<std::string> fresh(lines.begin() + static_cast<std::ptrdiff_t>(seen_), lines.end());
    seen_ = lines.size();
    return fresh;
  }

  ListViewWidget& list() const {
    return form1_->window().controlSite(u"Tessaview1").listViewWidget();
  }

  test::TempFolder folder_;
  test::TempFolder traceFolder_;
  std::string tracePath_ = traceFolder_.pathOf("trace");
  FormFile form_;
  RunTimeErrorReport errors_;
  std::optional<EventTrace> trace_;
  std::optional<Form1> form1_;
  std::size_t seen_ = 0;
};

TEST_F(EventTraceTest, ChangesListingsSortsEventsAndTheSelectionEachMakeALine) {
  start();
  newLines();  // the start-up listing of the program's folder
  form1_->Dir1().setPath(decodeFileName(folder_.path()));
  const std::string listing = "listing\tTessaview1\t" + folder_.path() + "\t*.exe;*.txt\t2\t";
  EXPECT_EQ(newLines(), (std::vector<std::string>{"change\tDir1\t" + folder_.path(),
                                                  listing + "c.exe\ta\\tb.txt"}));

  const QHeaderView& header = *list().header();
  const QPoint sizeHeader(header.sectionViewportPosition(2) + 5, header.height() / 2);
  QTest::mouseClick(header.viewport(), Qt::LeftButton, Qt::NoModifier, sizeHeader);
  EXPECT_EQ(newLines(),
            std::vector<std::string>{"sort\tTessaview1\tSize\tascending\t2\tc.exe\ta\\tb.txt"});

  const QRect second = list().visualRect(list().model()->index(1, 0));
  QTest::mouseClick(list().viewport(), Qt::LeftButton, Qt::NoModifier, second.center());
  // x and y are from the list's corner, above its header.
  const QPoint corner = list().viewport()->mapTo(&list(), second.center());
  const std::string at = "\tx=" + std::to_string(corner.x()) + "\ty=" + std::to_string(corner.y());
  EXPECT_EQ(newLines(), (std::vector<std::string>{
                            "event\tTessaview1\tMouseDown\tButton=1\tShift=0" + at,
                            "selection\tTessaview1\ta\\tb.txt\t1\ta\\tb.txt",
                            "event\tTessaview1\tMouseUp\tButton=1\tShift=0" + at,
                            "event\tTessaview1\tClick",
                        }));
}

// A click on a header of an empty list sorts nothing (the sort state stays as the last click left
// it), so it makes no sort line.
TEST_F(EventTraceTest, AHeaderClickThatSortsNothingMakesNoLine) {
  folder_.addFolder("empty");
  start();
  form1_->Dir1().setPath(decodeFileName(folder_.path()));
  const QHeaderView& header = *list().header();
  const QPoint sizeHeader(header.sectionViewportPosition(2) + 5, header.height() / 2);
  QTest::mouseClick(header.viewport(), Qt::LeftButton, Qt::NoModifier, sizeHeader);
  form1_->Dir1().setPath(decodeFileName(folder_.pathOf("empty")));
  newLines();
  QTest::qWait(QApplication::doubleClickInterval() + 50);  // a click of its own
  QTest::mouseClick(header.viewport(), Qt::LeftButton, Qt::NoModifier, sizeHeader);
  EXPECT_EQ(newLines(), std::vector<std::string>{});
}

TEST_F(EventTraceTest, AListingTheWatchMadeIsARefreshLine) {
  start();
  list().setWatching(true);
  form1_->Dir1().setPath(decodeFileName(folder_.path()));
  newLines();
  QSignalSpy refreshed(&list(), &ListViewWidget::watchRefreshed);
  folder_.addFile("e.txt", 2);
  ASSERT_TRUE(refreshed.wait(2000));
  EXPECT_EQ(newLines(), std::vector<std::string>{"refresh\tTessaview1\t" + folder_.path() +
                                                 "\t*.exe;*.txt\t3\te.txt\tc.exe\ta\\tb.txt"});
}

TEST_F(EventTraceTest, ARunTimeErrorIsALineWithItsNumber) {
  start();
  newLines();
  errors_.guard([] { throw RuntimeError(error::FileNotFound, "gone"); });
  EXPECT_EQ(newLines(), std::vector<std::string>{"error\t53\tFile not found: gone"});
}

TEST_F(EventTraceTest, ATraceThatCannotBeOpenedRaisesTheSystemsError) {
  try {
    EventTrace trace(folder_.pathOf("no-such-folder/trace"));
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& failure) {
    EXPECT_EQ(failure.number(), error::PathNotFound);
  }
}

}  // namespace
}  // namespace tessaview::demo
