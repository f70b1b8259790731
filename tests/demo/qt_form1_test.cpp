// Form1 as the program runs it: the built-in form file, start-up, Dir1 and Tessaview1, and the
// screenshot of the real program.
//
//   folder/
//     a.txt   b.EXE   c.dat
//     empty/          nothing in it matches
#include "demo/form1.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHeaderView>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>
#include <algorithm>
#include <cctype>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "demo/form1_document.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/control/tessaview.hpp"
#include "tessaview/qt/control_site.hpp"
#include "tessaview/qt/directory_list_box.hpp"
#include "tessaview/qt/list_view_widget.hpp"
#include "tessaview/qt/run_time_error_report.hpp"
#include "tests/support/address_space.hpp"
#include "tests/support/temp_folder.hpp"

namespace tessaview::demo {
namespace {

std::string folderOfThisProgram() {
  char target[4096];
  const ssize_t length = ::readlink("/proc/self/exe", target, sizeof target);
  const std::string path(target, static_cast<std::size_t>(length > 0 ? length : 0));
  return path.substr(0, path.rfind('/'));
}

bool endsWithIgnoringCase(const std::string& name, const std::string& suffix) {
  if (name.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(),
                    name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](char a, char b) { return std::tolower(a) == std::tolower(b); });
}

// The files of a folder that "*.exe;*.txt" matches, found without the control.
std::set<std::string> matchingFiles(const std::string& folder) {
  std::set<std::string> names;
  DIR* listing = ::opendir(folder.c_str());
  while (const dirent* entry = ::readdir(listing)) {
    const std::string name = entry->d_name;
    struct stat status {};
    if (::stat((folder + "/" + name).c_str(), &status) != 0 || S_ISDIR(status.st_mode)) continue;
    if (endsWithIgnoringCase(name, ".exe") || endsWithIgnoringCase(name, ".txt"))
      names.insert(name);
  }
  ::closedir(listing);
  return names;
}

class Form1Test : public ::testing::Test {
 protected:
  void SetUp() override { FormFile::parse(kForm1Document, form_); }

  Form1& started() {
    form1_.emplace(form_, errors_);
    form1_->start();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&form1_->window()));
    return *form1_;
  }

  ControlSite& site() const { return form1_->window().controlSite(u"Tessaview1"); }
  Tessaview& control() const { return site().control(); }
  ListViewWidget& list() const { return site().listViewWidget(); }

  std::string rows() const {
    std::string names;
    for (int32_t k = 1; k <= control().ListItems()->Count(); ++k) {
      names += (k > 1 ? "|" : "") + toDisplayUtf8(control().ListItems()->Item(k).Text());
    }
    return names;
  }

  FormFile form_;
  RunTimeErrorReport errors_;
  std::optional<Form1> form1_;
};

TEST_F(Form1Test, StartUpListsExactlyTheProgramFoldersMatchingFilesThoughTheFormNamesNeither) {
  // The saved set holds neither Path nor Pattern.
  const FormControl* saved = form_.findControl(u"Tessaview1");
  ASSERT_NE(saved, nullptr);
  EXPECT_FALSE(saved->properties.contains(u"Path"));
  EXPECT_FALSE(saved->properties.contains(u"Pattern"));

  const std::string programFolder = folderOfThisProgram();
  const std::string probe = programFolder + "/qt-form1-probe-" + std::to_string(::getpid());
  struct Probes {
    std::string base;
    ~Probes() {
      for (const char* suffix : {".txt", ".EXE", ".dat"}) ::unlink((base + suffix).c_str());
      ::rmdir((base + "-folder.txt").c_str());
    }
  } probes{probe};
  for (const char* suffix : {".txt", ".EXE", ".dat"}) {
    const int fd = ::creat((probe + suffix).c_str(), 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  ASSERT_EQ(::mkdir((probe + "-folder.txt").c_str(), 0755), 0);

  started();
  std::set<std::string> listed;
  for (int32_t k = 1; k <= control().ListItems()->Count(); ++k) {
    listed.insert(toDisplayUtf8(control().ListItems()->Item(k).Text()));
  }
  EXPECT_EQ(listed, matchingFiles(programFolder));
  EXPECT_TRUE(listed.count(probe.substr(programFolder.size() + 1) + ".txt"));
  EXPECT_TRUE(listed.count(probe.substr(programFolder.size() + 1) + ".EXE"));

  Dispatch& tessaview1 = form1_->Tessaview1();
  EXPECT_EQ(tessaview1.get(u"Path").toText(), decodeFileName(programFolder));
  EXPECT_EQ(tessaview1.get(u"Pattern").toText(), u"*.exe;*.txt");
  EXPECT_TRUE(tessaview1.get(u"MultiSelect").toBoolean());
  EXPECT_EQ(list().selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(Form1Test, ChangingDir1sFolderListsItAndAnEmptyFolderGivesAnEmptyList) {
  test::TempFolder folder;
  folder.addFile("a.txt");
  folder.addFile("b.EXE");
  folder.addFile("c.dat");
  folder.addFolder("empty");
  started();

  form1_->Dir1().setPath(decodeFileName(folder.path()));
  EXPECT_EQ(rows(), "b.EXE|a.txt");
  EXPECT_EQ(control().Path(), form1_->Dir1().Path());

  DirectoryListBox& dir1 = form1_->Dir1();
  QTreeWidgetItem* empty = dir1.currentFolderEntry()->child(0);
  ASSERT_EQ(empty->text(0), QStringLiteral("empty"));
  // A double-click as the platform delivers it: press, release, double-click press, release.
  const QPoint centre = dir1.visualItemRect(empty).center();
  QTest::mouseClick(dir1.viewport(), Qt::LeftButton, Qt::NoModifier, centre);
  QTest::mouseDClick(dir1.viewport(), Qt::LeftButton, Qt::NoModifier, centre);
  QTest::mouseRelease(dir1.viewport(), Qt::LeftButton, Qt::NoModifier, centre);
  EXPECT_EQ(rows(), "");
  EXPECT_EQ(control().Path(), decodeFileName(folder.path() + "/empty"));
}

TEST_F(Form1Test, SeveralRowsCanBeSelected) {
  test::TempFolder folder;
  for (const char* name : {"a.txt", "b.txt", "c.txt"}) folder.addFile(name);
  started();
  form1_->Dir1().setPath(decodeFileName(folder.path()));
  const auto centre = [&](int row) {
    return list().visualRect(list().model()->index(row, 0)).center();
  };
  QTest::mouseClick(list().viewport(), Qt::LeftButton, Qt::NoModifier, centre(0));
  QTest::mouseClick(list().viewport(), Qt::LeftButton, Qt::ControlModifier, centre(2));
  EXPECT_EQ(list().selectionModel()->selectedRows().size(), 2);
}

// The keyboard alone: Tab and Shift+Tab between Dir1 and the list, the rows walked and the
// selection extended by the usual keys, and an empty folder where no key does harm.
TEST_F(Form1Test, TheKeyboardAloneGoesBetweenDir1AndTheListAndThroughItsRows) {
  test::TempFolder folder;
  // More rows than the list shows at once, so that a page is less than all of them.
  for (int i = 10; i < 70; ++i) folder.addFile("row-" + std::to_string(i) + ".txt");
  folder.addFolder("empty");
  started();
  FormHost& window = form1_->window();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  DirectoryListBox& dir1 = form1_->Dir1();
  dir1.setPath(decodeFileName(folder.path()));
  dir1.setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(dir1.hasFocus());

  QTest::keyClick(&dir1, Qt::Key_Tab);
  ASSERT_TRUE(list().hasFocus());
  QTest::keyClick(&list(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_TRUE(dir1.hasFocus());
  QTest::keyClick(&dir1, Qt::Key_Tab);
  ASSERT_TRUE(list().hasFocus());
  QTest::keyClick(&list(), Qt::Key_Tab);  // on round the window, back to Dir1
  EXPECT_TRUE(dir1.hasFocus());
  QTest::keyClick(&dir1, Qt::Key_Tab);
  ASSERT_TRUE(list().hasFocus());

  const int last = control().ListItems()->Count() - 1;
  ASSERT_EQ(last, 59);
  const int page =
      list().viewport()->height() / list().visualRect(list().model()->index(0, 0)).height();
  ASSERT_GT(page, 2);
  ASSERT_LT(page, last);
  // Each key after the one before it: the current row, the first and last selected rows (all
  // between them selected), and the row SelectedItem gives, which is the current one.
  struct Step {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int current;
    int firstSelected;
    int lastSelected;
  } steps[] = {
      {"Home", Qt::Key_Home, Qt::NoModifier, 0, 0, 0},
      {"Down", Qt::Key_Down, Qt::NoModifier, 1, 1, 1},
      {"End", Qt::Key_End, Qt::NoModifier, last, last, last},
      {"Shift+Up", Qt::Key_Up, Qt::ShiftModifier, last - 1, last - 1, last},
      {"Shift+Up again", Qt::Key_Up, Qt::ShiftModifier, last - 2, last - 2, last},
      {"Shift+Down", Qt::Key_Down, Qt::ShiftModifier, last - 1, last - 1, last},
      {"Up", Qt::Key_Up, Qt::NoModifier, last - 2, last - 2, last - 2},
      {"Shift+Home", Qt::Key_Home, Qt::ShiftModifier, 0, 0, last - 2},
      {"PageDown", Qt::Key_PageDown, Qt::NoModifier, -1, -1, -1},
      {"Shift+End", Qt::Key_End, Qt::ShiftModifier, last, -1, last},
  };
  int pageRow = -1;
  for (const Step& step : steps) {
    QTest::keyClick(&list(), step.key, step.modifiers);
    const int current = list().currentIndex().row();
    std::vector<int> selected;
    for (const QModelIndex& row : list().selectionModel()->selectedRows())
      selected.push_back(row.row());
    std::sort(selected.begin(), selected.end());
    // A page down from the top goes a page less a row or so, to a row that was out of sight.
    if (step.key == Qt::Key_PageDown) {
      pageRow = current;
      EXPECT_GE(current, page - 2) << step.name;
      EXPECT_LE(current, page + 1) << step.name;
    }
    const int expectedCurrent = step.current >= 0 ? step.current : pageRow;
    const int first = step.firstSelected >= 0 ? step.firstSelected : pageRow;
    const int lastSelected = step.lastSelected >= 0 ? step.lastSelected : pageRow;
    EXPECT_EQ(current, expectedCurrent) << step.name;
    ASSERT_FALSE(selected.empty()) << step.name;
    EXPECT_EQ(selected.front(), first) << step.name;
    EXPECT_EQ(selected.back(), lastSelected) << step.name;
    EXPECT_EQ(static_cast<int>(selected.size()), lastSelected - first + 1) << step.name;
    EXPECT_EQ(control().SelectedItem().Index() - 1, current) << step.name;
  }

  // An empty folder, entered from Dir1 with the keyboard: every key leaves the list empty, the
  // program without an error and the clipboard as it was.
  QTest::keyClick(&list(), Qt::Key_Backtab, Qt::ShiftModifier);
  ASSERT_TRUE(dir1.hasFocus());
  QTest::keyClick(&dir1, Qt::Key_Down);
  QTest::keyClick(&dir1, Qt::Key_Return);
  ASSERT_EQ(control().Path(), decodeFileName(folder.path() + "/empty"));
  ASSERT_EQ(control().ListItems()->Count(), 0);
  QTest::keyClick(&dir1, Qt::Key_Tab);
  ASSERT_TRUE(list().hasFocus());
  QApplication::clipboard()->setText(QStringLiteral("what the user copied before"));
  QSignalSpy reported(&errors_, &RunTimeErrorReport::reported);
  const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {
      {Qt::Key_Home, Qt::NoModifier},   {Qt::Key_End, Qt::NoModifier},
      {Qt::Key_Down, Qt::NoModifier},   {Qt::Key_PageDown, Qt::NoModifier},
      {Qt::Key_Up, Qt::ShiftModifier},  {Qt::Key_A, Qt::ControlModifier},
      {Qt::Key_Space, Qt::NoModifier},  {Qt::Key_F5, Qt::NoModifier},
      {Qt::Key_C, Qt::ControlModifier}, {Qt::Key_Insert, Qt::ControlModifier},
  };
  for (const auto& [key, modifiers] : keys) QTest::keyClick(&list(), key, modifiers);
  EXPECT_EQ(control().ListItems()->Count(), 0);
  EXPECT_TRUE(control().SelectedItem().isNone());
  EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("what the user copied before"));
  EXPECT_EQ(reported.count(), 0);
  EXPECT_TRUE(list().hasFocus());
}

TEST_F(Form1Test, TheWindowHasItsDesignLayoutAndResizingMovesNothing) {
  started();
  FormHost& window = form1_->window();
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Form1"));
  // 15 twips a pixel: the client area 8385 x 5355 at 1620, 3285.
  EXPECT_EQ(window.geometry(), QRect(108, 219, 559, 357));
  const QRect dir1(8, 24, 145, 272);
  const QRect tessaview1(160, 24, 385, 281);
  EXPECT_EQ(form1_->Dir1().geometry(), dir1);
  EXPECT_EQ(site().geometry(), tessaview1);
  EXPECT_EQ(list().geometry(), QRect(0, 0, 385, 281));
  window.resize(300, 200);
  EXPECT_EQ(form1_->Dir1().geometry(), dir1);
  EXPECT_EQ(site().geometry(), tessaview1);
}

TEST_F(Form1Test, TheListIsDrawnInTheSavedJapaneseFaceAtNinePoints) {
  started();
  EXPECT_EQ(list().font().family(), QStringLiteral(u"ＭＳ Ｐゴシック"));
  EXPECT_EQ(list().font().pointSizeF(), 9.0);
  const QFontInfo drawn(list().font());
  EXPECT_EQ(drawn.family(), QStringLiteral("IPAPGothic"));
  const QFontMetrics metrics(list().font());
  for (int column = 0; column < 5; ++column) {
    const QString caption = list().model()->headerData(column, Qt::Horizontal).toString();
    for (const QChar character : caption) {
      EXPECT_TRUE(metrics.inFont(character))
          << caption.toStdString() << " has a character the face lacks";
    }
  }
}

TEST_F(Form1Test, TheControlPicturesDrawnForControlCharactersHaveGlyphs) {
  started();
  // A newline, a tab and an escape in a name are drawn as their pictures; the face, or one Qt
  // falls back to, has a glyph for each (a missing one would be drawn as an empty box).
  QTextLayout layout(QStringLiteral(u"a\u240A\u2409\u241Bb"), list().font());
  layout.beginLayout();
  layout.createLine();
  layout.endLayout();
  const QList<QGlyphRun> runs = layout.glyphRuns();
  ASSERT_FALSE(runs.isEmpty());
  for (const QGlyphRun& run : runs) {
    for (const quint32 glyph : run.glyphIndexes())
      EXPECT_NE(glyph, 0u) << "no glyph in " << run.rawFont().familyName().toStdString();
  }
}

// Dark pixels inside a rectangle: where text was drawn on a light header.
int inkIn(const QImage& image, const QRect& area) {
  int ink = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (QColor(image.pixel(x, y)).lightness() < 100) ++ink;
    }
  }
  return ink;
}

TEST_F(Form1Test, TheProgramWritesAScreenshotShowingTheFiveCaptions) {
  test::TempFolder output;
  const QString shot = QString::fromStdString(output.pathOf("form1.png"));
  QProcess program;
  program.setProcessChannelMode(QProcess::SeparateChannels);
  program.start(QStringLiteral(TESSAVIEW_DEMO_PROGRAM), {QStringLiteral("--screenshot"), shot});
  ASSERT_TRUE(program.waitForFinished(60000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
  EXPECT_EQ(QString::fromLocal8Bit(program.readAllStandardOutput()).trimmed(), shot);

  const QImage image(shot);
  ASSERT_FALSE(image.isNull());
  EXPECT_EQ(image.size(), QSize(559, 357));

  // Where the captions are, in the same window made here.
  started();
  QHeaderView* header = list().header();
  for (int section = 0; section < 5; ++section) {
    const QRect inHeader(header->sectionViewportPosition(section) + 2, 2,
                         header->sectionSize(section) - 4, header->height() - 4);
    const QRect inWindow(header->viewport()->mapTo(&form1_->window(), inHeader.topLeft()),
                         inHeader.size());
    EXPECT_GT(inkIn(image, inWindow), 10) << "caption " << section << " is not drawn";
  }
}

// A screenshot that cannot be written ends the program with a numbered error and the system's
// cause, as the program's other errors do.
TEST_F(Form1Test, AScreenshotThatCannotBeWrittenIsANumberedError) {
  test::TempFolder output;
  struct Case {
    std::string path;
    std::string error;
  };
  const Case cases[] = {
      {output.pathOf("missing/form1.png"),
       "tessaview-demo: Run-time error 76: Path not found: " + output.pathOf("missing/form1.png") +
           " (No such file or directory)\n"},
      {"/dev/full",
       "tessaview-demo: Run-time error 61: Disk full: /dev/full (No space left on "
       "device)\n"},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.path);
    for (const char* mode : {"--screenshot", "--design"}) {
      QStringList arguments = {QStringLiteral("--screenshot"), QString::fromStdString(test.path)};
      if (std::string_view(mode) == "--design") arguments.prepend(QStringLiteral("--design"));
      QProcess program;
      program.setProcessChannelMode(QProcess::SeparateChannels);
      program.start(QStringLiteral(TESSAVIEW_DEMO_PROGRAM), arguments);
      ASSERT_TRUE(program.waitForFinished(60000));
      EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
      EXPECT_EQ(program.exitCode(), 1) << mode;
      EXPECT_EQ(program.readAllStandardOutput().toStdString(), "") << mode;
      const std::string errors = program.readAllStandardError().toStdString();
      EXPECT_TRUE(errors.ends_with(test.error)) << mode << ": " << errors;
    }
  }
}

// Where /proc is not mounted (an empty folder over it in a mount namespace of its own), the
// program still starts: it finds its folder from the path it was started by.
TEST_F(Form1Test, TheProgramStartsWithoutProc) {
#if defined(TESSAVIEW_UNDER_SANITIZER)
  GTEST_SKIP() << "a sanitizer's run time reads /proc as the program starts";
#endif
  QProcess probe;
  probe.start(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")});
  if (!probe.waitForFinished(60000) || probe.exitStatus() != QProcess::NormalExit ||
      probe.exitCode() != 0) {
    GTEST_SKIP() << "no mount namespace can be made here";
  }
  test::TempFolder output;
  const QString shot = QString::fromStdString(output.pathOf("no-proc.png"));
  QProcess program;
  program.setProcessChannelMode(QProcess::SeparateChannels);
  program.start(QStringLiteral("unshare"),
                {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("mount -t tmpfs none /proc && test ! -e /proc/self && exec \"$@\""),
                 QStringLiteral("sh"), QStringLiteral(TESSAVIEW_DEMO_PROGRAM),
                 QStringLiteral("--screenshot"), shot});
  ASSERT_TRUE(program.waitForFinished(60000));
  EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();
  EXPECT_FALSE(QImage(shot).isNull());
}

// Wrong usage says what was wrong, then how the program is used, and ends with status 2.
TEST_F(Form1Test, WrongUsageNamesTheOptionAtFault) {
  const struct {
    QStringList arguments;
    std::string complaint;
  } cases[] = {
      {{"--bogus"}, "tessaview-demo: unknown option --bogus\n"},
      {{"--design", "extra"}, "tessaview-demo: unknown option extra\n"},
      {{"--watch", "--form"}, "tessaview-demo: --form needs a value\n"},
      {{"--trace"}, "tessaview-demo: --trace needs a value\n"},
      {{QString::fromUtf8("--\x1b[31mred")}, "tessaview-demo: unknown option --\\x1b[31mred\n"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.arguments.join(' ').toStdString());
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(TESSAVIEW_DEMO_PROGRAM), test.arguments);
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 2);
    const std::string errors = program.readAllStandardError().toStdString();
    const std::size_t at = errors.find(test.complaint);
    ASSERT_NE(at, std::string::npos) << errors;
    EXPECT_TRUE(errors.substr(at + test.complaint.size()).starts_with("usage: tessaview-demo "))
        << errors;
    EXPECT_EQ(program.readAllStandardOutput().toStdString(), "");
  }
}

TEST_F(Form1Test, QtsOwnOptionsReachQtAndUnknownOnesAreRefused) {
  test::TempFolder output;
  const QString shot = QString::fromStdString(output.pathOf("reversed.png"));
  const QString platformShot = QString::fromStdString(output.pathOf("platform.png"));
  struct Case {
    const char* name;
    QStringList arguments;
    const char* platformVariable;  // QT_QPA_PLATFORM for the run
    int exitCode;
  } cases[] = {
      {"Qt's options",
       {"-style", "fusion", "-reverse", "--watch", "--screenshot", shot},
       "offscreen",
       0},
      // A platform that does not exist in the environment: Qt takes the one of -platform.
      {"-platform",
       {"-platform", "offscreen", "--screenshot", platformShot},
       "no-such-platform",
       0},
      {"an option of neither", {"-bogus", "--screenshot", shot}, "offscreen", 2},
  };
  for (const Case& test : cases) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"),
                       QString::fromLatin1(test.platformVariable));
    program.setProcessEnvironment(environment);
    // Dir1 starts on the working folder: a shallow one without subfolders, so that no entry is
    // wide enough to reach across the box.
    program.setWorkingDirectory(QString::fromStdString(output.path()));
    program.start(QStringLiteral(TESSAVIEW_DEMO_PROGRAM), test.arguments);
    ASSERT_TRUE(program.waitForFinished(60000)) << test.name;
    EXPECT_EQ(program.exitCode(), test.exitCode)
        << test.name << ": " << program.readAllStandardError().toStdString();
  }
  EXPECT_FALSE(QImage(platformShot).isNull());
  // Drawn right to left: Dir1's first entry, the root, sits at its right edge, not its left.
  const QImage image(shot);
  ASSERT_FALSE(image.isNull());
  started();
  const QRect dir1(form1_->Dir1().mapTo(&form1_->window(), QPoint(0, 0)), form1_->Dir1().size());
  const QRect firstEntry(dir1.left() + 4, dir1.top() + 4, dir1.width() / 4, 14);
  EXPECT_GT(inkIn(form1_->window().grab().toImage(), firstEntry), 0);
  EXPECT_EQ(inkIn(image, firstEntry), 0);
}

}  // namespace
}  // namespace tessaview::demo
