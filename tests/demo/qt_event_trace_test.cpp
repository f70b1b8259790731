// The trace of tessaview-demo --trace: what Form1's controls do, one line each, through real
// widgets under the offscreen platform.
//
//   folder/
//     a<TAB>b.txt 3 B   c.exe 1 B   d.dat
//     missing             a folder name that is gone by the time it is listed
#include "demo/event_trace.hpp"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <algorithm>
#include <csignal>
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

// The trace kept in the very folder the list watches: each line it writes changes the folder.
// Under a name the pattern leaves out, that change refreshes no row; under one it lists, it
// changes the trace's own row but not the line. Either way it makes no line, so the trace does
// not feed itself a line for each line it writes, while a change of the names still makes one.
struct TraceInTheFolder {
  const char* file;
  const char* listed;     // COUNT NAME... of the listing
  const char* refreshed;  // and after e.txt came
};

class TraceInTheWatchedFolderTest : public EventTraceTest,
                                    public ::testing::WithParamInterface<TraceInTheFolder> {};

TEST_P(TraceInTheWatchedFolderTest, MakesNoLinesOfItsOwn) {
  tracePath_ = folder_.pathOf(GetParam().file);
  start();
  list().setWatching(true);
  form1_->Dir1().setPath(decodeFileName(folder_.path()));
  const std::string rows = "\tTessaview1\t" + folder_.path() + "\t*.exe;*.txt\t";
  ASSERT_EQ(newLines().back(), "listing" + rows + GetParam().listed);
  QTest::qWait(1000);  // what a line of its own would have led to
  EXPECT_EQ(newLines(), std::vector<std::string>{});

  QSignalSpy refreshed(&list(), &ListViewWidget::watchRefreshed);
  folder_.addFile("e.txt", 2);
  ASSERT_TRUE(refreshed.wait(2000));
  QTest::qWait(1000);
  const std::string refresh = "refresh" + rows + GetParam().refreshed;
  EXPECT_EQ(newLines(), std::vector<std::string>{refresh});
  // F5 is asked for: its line comes whatever it finds.
  form1_->window().activateWindow();
  list().setFocus(Qt::OtherFocusReason);
  QTest::keyClick(&list(), Qt::Key_F5);
  const std::vector<std::string> lines = newLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), refresh), lines.end());
}

INSTANTIATE_TEST_SUITE_P(Names, TraceInTheWatchedFolderTest,
                         ::testing::Values(TraceInTheFolder{"trace.log", "2\tc.exe\ta\\tb.txt",
                                                            "3\te.txt\tc.exe\ta\\tb.txt"},
                                           TraceInTheFolder{
                                               "trace.txt", "3\ttrace.txt\tc.exe\ta\\tb.txt",
                                               "4\ttrace.txt\te.txt\tc.exe\ta\\tb.txt"}),
                         [](const ::testing::TestParamInfo<TraceInTheFolder>& testCase) {
                           return std::string(testCase.param.file) == "trace.log"
                                      ? "LeftOutByThePattern"
                                      : "OneOfTheRows";
                         });

TEST_F(EventTraceTest, F5IsARefreshLine) {
  start();
  form1_->Dir1().setPath(decodeFileName(folder_.path()));
  newLines();
  folder_.addFile("e.txt", 2);
  form1_->window().activateWindow();
  list().setFocus(Qt::OtherFocusReason);
  QTest::keyClick(&list(), Qt::Key_F5);
  const std::string refreshed =
      "refresh\tTessaview1\t" + folder_.path() + "\t*.exe;*.txt\t3\te.txt\tc.exe\ta\\tb.txt";
  std::vector<std::string> lines = newLines();
  ASSERT_EQ(lines.size(), 4u);
  // Between the key's events, after the selection line that the key's event led to.
  EXPECT_EQ(lines.front(), "event\tTessaview1\tKeyDown\tKeyCode=116\tShift=0");
  EXPECT_EQ(lines[2], refreshed);
  EXPECT_EQ(lines.back(), "event\tTessaview1\tKeyUp\tKeyCode=116\tShift=0");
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

// Anything but a regular file is refused at once with 75, before anything is opened or written:
// a FIFO without a reader never holds the start-up.
TEST_F(EventTraceTest, ATraceThatIsNotARegularFileIsRefusedAtOnce) {
  const std::string fifo = traceFolder_.pathOf("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string link = traceFolder_.pathOf("link-to-fifo");
  ASSERT_EQ(::symlink(fifo.c_str(), link.c_str()), 0);
  for (const std::string& file : {fifo, link, folder_.path(), std::string("/dev/null")}) {
    SCOPED_TRACE(file);
    try {
      EventTrace trace(file);
      ADD_FAILURE() << "no error";
    } catch (const RuntimeError& failure) {
      EXPECT_EQ(failure.number(), error::PathFileAccessError);
      EXPECT_NE(failure.fullMessage().find("not a regular file"), std::string::npos)
          << failure.fullMessage();
    }
  }

  // The program ends at once with the error, its window never shown.
  QProcess program;
  program.start(
      QStringLiteral(TESSAVIEW_DEMO_PROGRAM),
      {QStringLiteral("--trace"), QString::fromStdString(fifo), QStringLiteral("--screenshot"),
       QString::fromStdString(traceFolder_.pathOf("shot.png"))});
  const bool finished = program.waitForFinished(20000);
  if (!finished) program.kill();
  ASSERT_TRUE(finished) << "the start-up waits for a reader of the FIFO";
  EXPECT_EQ(program.exitCode(), 1);
  EXPECT_NE(program.readAllStandardError().indexOf("Run-time error 75"), -1);
}

// A trace whose writes fail (here: every append lies beyond the file size limit) stops with one
// message; the program goes on to its end, and its exit status tells that the trace is short.
TEST_F(EventTraceTest, ATraceThatStoppedOnAnErrorMakesTheExitStatusOne) {
  constexpr off_t kLimit = 16 * 1024 * 1024;
  ASSERT_EQ(::truncate(tracePath_.c_str(), 0), -1);  // not there yet
  { std::ofstream created(tracePath_); }
  ASSERT_EQ(::truncate(tracePath_.c_str(), 2 * kLimit), 0);  // sparse, beyond the limit
  const QString shot = QString::fromStdString(traceFolder_.pathOf("shot.png"));
  const auto run = [&](const std::string& trace) {
    QProcess program;
    program.setChildProcessModifier([] {
      ::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
      const rlimit limit{static_cast<rlim_t>(kLimit), static_cast<rlim_t>(kLimit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    });
    program.start(QStringLiteral(TESSAVIEW_DEMO_PROGRAM),
                  {QStringLiteral("--trace"), QString::fromStdString(trace),
                   QStringLiteral("--screenshot"), shot});
    EXPECT_TRUE(program.waitForFinished(60000));
    return std::pair(program.exitCode(), program.readAllStandardError().toStdString());
  };
  const auto [status, errors] = run(tracePath_);
  EXPECT_EQ(status, 1) << errors;
  EXPECT_NE(errors.find("trace stopped: error"), std::string::npos) << errors;
  EXPECT_FALSE(QImage(shot).isNull());  // the rest of the run was done

  // The same run with a trace that takes its lines ends as it did.
  const auto [fine, quiet] = run(traceFolder_.pathOf("small-trace"));
  EXPECT_EQ(fine, 0) << quiet;
}

}  // namespace
}  // namespace tessaview::demo
