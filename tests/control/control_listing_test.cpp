// The control's folder listing and column sorting, through real folders on disk.

#include <gtest/gtest.h>
#ifdef TESSAVIEW_WINDOWS
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tessaview/automation/headless_container.hpp"
#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/control/tessaview.hpp"
#include "tessaview/files/date_time.hpp"
#include "tessaview/files/file_info.hpp"
#include "tessaview/files/internal/dos_attributes.hpp"
#include "tessaview/files/internal/look_up_pool.hpp"
#include "tests/support/address_space.hpp"
#include "tests/support/temp_folder.hpp"

namespace tessaview {
namespace {

using test::TempFolder;

std::string utf8(const std::u16string& text) { return toDisplayUtf8(text); }

class ListingTest : public testing::Test {
 protected:
  ListingTest() : control_(site_) { control_.UserControl_InitProperties(); }

  void list(const std::string& pattern = "*.*") { list(folder_.path(), pattern); }
  void list(const std::string& path, const std::string& pattern) {
    control_.setPattern(decodeFileName(pattern));
    control_.setPath(decodeFileName(path));
  }

  // One column of every row, in list order: "c.txt|a.txt|B.txt".
  std::string column(int index) const {
    std::string joined;
    const auto items = control_.ListItems();
    for (int32_t k = 1; k <= items->Count(); ++k) {
      const ListItem row = items->Item(k);
      if (k > 1) joined += '|';
      joined += utf8(index == 0 ? row.Text() : row.SubItems(index));
    }
    return joined;
  }

  void click(int column) {
    control_.listView().raiseColumnClick(control_.ColumnHeaders()->Item(column));
  }

  int errorOf(const std::string& path) {
    try {
      control_.setPath(decodeFileName(path));
    } catch (const RuntimeError& failure) {
      return failure.number();
    }
    return 0;
  }

  TempFolder folder_;
  HeadlessContainer site_;
  Tessaview control_;
};

TEST_F(ListingTest, NamesAreListedGreatestCodeUnitFirst) {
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
#ifdef TESSAVIEW_WINDOWS
  // The file's own attributes, as the system reports them (Wine marks every file archive).
  EXPECT_EQ(row.SubItems(4),
            FileInfo::attributeFlags(
                FileInfo::lookUp(decodeFileName(folder_.pathOf("README.TXT"))).attributes));
#else
  EXPECT_EQ(utf8(row.SubItems(4)), "    ");
#endif
}

TEST_F(ListingTest, ExtensionsAsTheRowShowsThem) {
  struct Case {
    const char* name;
    const char* extension;
  };
  const Case cases[] = {
      {"README.TXT", "txt"},
      {"archive.tar.gz", "gz"},
      {"Photo.JPEG.bak", "bak"},
      // A letter beyond ASCII lowers too: "\u00C9T\u00C9" to "\u00E9t\u00E9".
      {"summer.\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9"},
      {"noext", ""},
      {".profile", "profile"},
#ifndef TESSAVIEW_WINDOWS
      // Names that Windows forbids: a trailing dot, a backslash.
      {"ends.", ""},
      {"dir.old\\readme", "old\\readme"},
#endif
      // U+10400 beyond the BMP, lowered to U+10428 like any other letter.
      {"deseret.\xF0\x90\x90\x80", "\xF0\x90\x90\xA8"},
  };
  for (const Case& c : cases) folder_.addFile(c.name);
  list();
  for (const Case& c : cases) {
    bool found = false;
    for (int32_t k = 1; k <= control_.ListItems()->Count(); ++k) {
      const ListItem row = control_.ListItems()->Item(k);
      if (utf8(row.Text()) != c.name) continue;
      found = true;
      EXPECT_EQ(utf8(row.SubItems(1)), c.extension) << c.name;
    }
    EXPECT_TRUE(found) << c.name;
  }
  EXPECT_EQ(control_.GetExtension(u"README.TXT"), u"TXT");
  EXPECT_EQ(control_.GetExtension(u""), u"");
}

TEST_F(ListingTest, SizesAreExactFromZeroToBeyondFourGigabytes) {
  folder_.addFile("empty", 0);
  folder_.addFile("sparse", 3LL * 1024 * 1024 * 1024);
  list();
  EXPECT_EQ(column(0), "sparse|empty");
  EXPECT_EQ(column(2), "3221225472|0");
}

TEST_F(ListingTest, FlagsShowReadOnlyAndHidden) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "flags from modes and leading dots are Linux's; Windows shows the file's own "
                  "(WindowsBackendTest.RowsCarryTheFilesOwnAttributes...)";
#endif
  folder_.addFile("plain", 0, 1'000'000'000, 0644);
  folder_.addFile("locked", 0, 1'000'000'000, 0444);
  folder_.addFile(".hidden", 0, 1'000'000'000, 0644);
  list();
  EXPECT_EQ(column(0), "plain|locked|.hidden");
  EXPECT_EQ(column(4), "    |r   | h  ");
}

TEST_F(ListingTest, NamesThatAreNotUtf8KeepTheirBytes) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "names that Windows forbids: bytes that are not UTF-8, a tab, a newline";
#endif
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
  std::filesystem::current_path(folder_.path());
  list("", "*.txt");
  EXPECT_EQ(column(0), "x.txt");
  EXPECT_EQ(column(2), "5");
  std::filesystem::current_path(previous);
}

TEST_F(ListingTest, BadPathsRaiseAndLeaveTheListAsItWas) {
  folder_.addFile("keep.txt");
  folder_.addFile("file.txt");
  list("keep.txt");
  struct Case {
    std::string path;
    int number;
  };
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
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "a folder's permissions on Windows are its security, not its mode";
#else
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  folder_.addFolder("closed");
  ::chmod(folder_.pathOf("closed").c_str(), 0);
  EXPECT_EQ(errorOf(folder_.pathOf("closed")), error::PermissionDenied);
#endif
}

TEST_F(ListingTest, FifoIsListedWithoutBeingOpened) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "FIFOs are POSIX's";
#else
  ASSERT_EQ(::mkfifo(folder_.pathOf("pipe").c_str(), 0644), 0);
  folder_.addFile("file");
  list();
  EXPECT_EQ(column(0), "pipe|file");
#endif
}

// --- one look-up per file, from the folder opened once

// Every row whole, texts and tag, in list order, one line per row.
std::string allRows(const Tessaview& control) {
  std::string joined;
  const auto items = control.ListItems();
  for (int32_t k = 1; k <= items->Count(); ++k) {
    const ListItem row = items->Item(k);
    joined += utf8(row.Text());
    for (int i = 1; i <= 4; ++i) joined += "|" + utf8(row.SubItems(i));
    joined += "|" + utf8(row.Tag()) + "\n";
  }
  return joined;
}

#ifndef TESSAVIEW_WINDOWS
bool setRecord(const std::string& path, const std::string& record) {
  return ::setxattr(path.c_str(), "user.DOSATTRIB", record.data(), record.size(), 0) == 0;
}
#endif

TEST_F(ListingTest, EveryFilesRecordDecidesItsRowWhateverThePatternAndTheFolderHold) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "a file server's records are read on Linux; Windows' system files are left "
                  "out by their own attribute (WindowsBackendTest)";
#else
  if (!DosAttributes::readsStoredBits())
    GTEST_SKIP() << "this build reads no stored attribute bits";
  // A file server's records on a few files only, before and after many plain ones, so that
  // some lie late in any enumeration order.
  folder_.addFile("sys-first.txt");
  if (!setRecord(folder_.pathOf("sys-first.txt"), "0x4"))
    GTEST_SKIP() << "the file system keeps no user attributes";
  folder_.addFile("hid-first.txt");
  ASSERT_TRUE(setRecord(folder_.pathOf("hid-first.txt"), "0x2"));
  for (int i = 0; i < 200; ++i) folder_.addFile("plain-" + std::to_string(1000 + i) + ".txt");
  folder_.addFile("sys-last.txt");
  ASSERT_TRUE(setRecord(folder_.pathOf("sys-last.txt"), "0x4"));
  folder_.addFile("hid-last.txt");
  ASSERT_TRUE(setRecord(folder_.pathOf("hid-last.txt"), "0x22"));
  struct Case {
    const char* pattern;
    const char* rows;  // name=flags of the rows whose names do not start with "plain"
  };
  const Case cases[] = {
      {"*.*", "hid-last.txt= h a|hid-first.txt= h  "},
      {"hid-last.txt;sys-last.txt", "hid-last.txt= h a"},
      {"hid-first.txt;sys-first.txt", "hid-first.txt= h  "},
      {"sys-*", ""},
  };
  for (const Case& c : cases) {
    list(c.pattern);
    std::string rows;
    for (int32_t k = 1; k <= control_.ListItems()->Count(); ++k) {
      const ListItem row = control_.ListItems()->Item(k);
      if (utf8(row.Text()).rfind("plain", 0) == 0) continue;
      rows += (rows.empty() ? "" : "|") + utf8(row.Text()) + "=" + utf8(row.SubItems(4));
    }
    EXPECT_EQ(rows, c.rows) << c.pattern;
  }
#endif
}

TEST_F(ListingTest, AFileDatedAfterYear9999GetsItsRowAndTheRowsAfterItStay) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "a memory file system (/dev/shm) holds times past year 9999; Windows' "
                  "times end in 30828";
#else
  // ext4 cannot hold such a time; a memory file system can.
  if (::access("/dev/shm", W_OK) != 0) GTEST_SKIP() << "no /dev/shm";
  const TempFolder memory("/dev/shm");
  memory.addFile("b-far", 1, 253402300800);  // 10000/01/01 00:00:00 UTC
  memory.addFile("a-near", 2, 1'000'000'000);
  memory.addFile("c-farther", 3, 3'000'000'000'000);
  struct stat info {};
  ASSERT_EQ(::stat(memory.pathOf("c-farther").c_str(), &info), 0);
  if (info.st_mtime != 3'000'000'000'000) GTEST_SKIP() << "the file system clamps times";
  list(memory.path(), "*.*");
  EXPECT_EQ(allRows(control_),
            "c-farther||3|97036/03/20 05:20:00|    |   34747791.22222222\n"
            "b-far||1|10000/01/01 00:00:00|    |    2958466.00000000\n"
            "a-near||2|2001/09/09 01:46:40|    |      37143.07407407\n");
#endif
}

TEST_F(ListingTest, DatesAcrossClockChangesAreTheLocalTimesOfTheZoneOfEachListing) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "Windows takes its zone from the system, not from TZ set while running "
                  "(WindowsBackendTest.LocalTimesFollowTheZonesRulesAtEachDate)";
#endif
  // Files every 20 min 17 s for four hours either side of London's clock changes of 2021
  // (01:00 UTC on 03/28 and on 10/31), so that rows share hours and hours hold a change.
  std::vector<std::pair<std::string, std::time_t>> files;
  for (const std::time_t change : {std::time_t{1616893200}, std::time_t{1635642000}}) {
    for (std::time_t moment = change - 4 * 3600; moment <= change + 4 * 3600; moment += 1217) {
      files.emplace_back("f" + std::to_string(files.size()), moment);
      folder_.addFile(files.back().first, 0, moment);
    }
  }
  for (const char* name : {"Europe/London", "Asia/Tokyo", "America/St_Johns"}) {
    const test::ScopedTimeZone zone(name);
    list();
    const auto items = control_.ListItems();
    ASSERT_EQ(items->Count(), static_cast<int32_t>(files.size()));
    for (int32_t k = 1; k <= items->Count(); ++k) {
      const ListItem row = items->Item(k);
      const std::string file = utf8(row.Text());
      const std::time_t moment = files[std::stoul(file.substr(1))].second;
      const DateTime expected = DateTime::fromLocalTime(moment);
      EXPECT_EQ(utf8(row.SubItems(3)), utf8(expected.text())) << name << " " << moment;
      std::string tag = utf8(row.Tag());
      tag.erase(0, tag.find_first_not_of(' '));
      EXPECT_EQ(tag, utf8(expected.serialText())) << name << " " << moment;
    }
  }
  // The last second of winter time and the first of summer time, as London shows them.
  const test::ScopedTimeZone zone("Europe/London");
  folder_.addFile("last-winter", 0, 1616893199);
  folder_.addFile("first-summer", 0, 1616893200);
  list("*-*");
  EXPECT_EQ(column(3), "2021/03/28 00:59:59|2021/03/28 02:00:00");
}

TEST_F(ListingTest, ThreadedLookUpsGiveTheRowsOfTheSingleThreadedListing) {
  // folder/
  //   f0000 ... f1999      sizes and times that differ per file, some read-only or hidden
  //   link-file -> f0007   listed with f0007's details
  //   link-dangling, link-loop, link-folder, sub/, pipe: no rows or rows without a look-up
  for (int i = 0; i < 2000; ++i) {
    const std::string name = (i % 7 == 0 ? "." : "") + std::string("f") + std::to_string(10000 + i);
    folder_.addFile(name, i * 13, 1'000'000'000 + i * 3607, i % 5 == 0 ? 0444 : 0644);
  }
  folder_.addFolder("sub");
#ifdef TESSAVIEW_WINDOWS
  constexpr int kSpecialRows = 0;  // a Windows fixture makes no links and no FIFO
#else
  constexpr int kSpecialRows = 2;  // link-file and pipe
  folder_.addLink("link-file", ".f10007");
  folder_.addLink("link-dangling", "missing");
  folder_.addLink("link-loop", "link-loop");
  folder_.addLink("link-folder", "sub");
  ASSERT_EQ(::mkfifo(folder_.pathOf("pipe").c_str(), 0644), 0);
#endif
  control_.setSingleThreadedListing(true);
  list();
  const std::string single = allRows(control_);
  control_.setSingleThreadedListing(false);
  control_.ListItems()->Clear();
  list();
  EXPECT_EQ(allRows(control_), single);
  EXPECT_EQ(control_.ListItems()->Count(), 2000 + kSpecialRows);
}

// Links into a folder that may not be searched: their look-ups fail with EACCES, which is no
// "file gone". Root searches every folder, so CTest runs this again as nobody.
TEST_F(ListingTest, ALookUpThatFailsOtherwiseEndsTheListingThreadedOrNot) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "links into a folder of mode 0 are POSIX's";
#else
  if (::geteuid() == 0) GTEST_SKIP() << "root searches every folder";
  // folder/
  //   listed/  f1000 ... f2499, and f1300-link f1700-link f2200-link -> ../closed/file
  //   closed/  mode 0
  // Threads meet the refusals in any order; the first in list order (f2200-link) ends it.
  folder_.addFolder("listed");
  folder_.addFolder("closed");
  const std::string listed = folder_.pathOf("listed");
  for (int i = 1000; i < 2500; ++i) folder_.addFile("listed/f" + std::to_string(i), i % 10);
  for (const char* link : {"f1300-link", "f1700-link", "f2200-link"})
    ASSERT_EQ(::symlink("../closed/file", (listed + "/" + link).c_str()), 0);
  ::chmod(folder_.pathOf("closed").c_str(), 0);

  struct Outcome {
    int number = 0;
    std::string message;
    std::string rows;
  };
  const auto listWith = [&](std::size_t threads) {
    control_.ListItems()->Clear();
    control_.setListingThreads(threads);
    Outcome outcome;
    try {
      control_.setPath(decodeFileName(listed));
    } catch (const RuntimeError& failure) {
      outcome = {failure.number(), failure.what(), ""};
    }
    outcome.rows = allRows(control_);
    return outcome;
  };
  const Outcome single = listWith(1);
  EXPECT_EQ(single.number, error::PermissionDenied);
  EXPECT_NE(single.message.find("/listed/f2200-link"), std::string::npos) << single.message;
  // f2499 down to f2201, then the failing name's row with its name and extension only.
  EXPECT_EQ(control_.ListItems()->Count(), 2499 - 2201 + 1 + 1);
  const ListItem last = control_.ListItems()->Item(control_.ListItems()->Count());
  EXPECT_EQ(utf8(last.Text()), "f2200-link");
  EXPECT_EQ(utf8(last.SubItems(2)), "");
  // 0: shared out as the listing chooses for a folder this large; then batches of one file.
  for (const std::size_t threads : {0, 2, 8, 64}) {
    for (int run = 0; run < 5; ++run) {
      const Outcome threaded = listWith(threads);
      EXPECT_EQ(threaded.number, single.number) << threads;
      EXPECT_EQ(threaded.message, single.message) << threads;
      EXPECT_EQ(threaded.rows, single.rows) << threads;
    }
  }
#endif
}

TEST_F(ListingTest, AFewFilesWakeNoWorkerAndAThousandShareTheirLookUps) {
  folder_.addFolder("few");
  for (int i = 0; i < 10; ++i) folder_.addFile("few/f" + std::to_string(i));
  folder_.addFolder("many");
  for (int i = 0; i < 1000; ++i) folder_.addFile("many/f" + std::to_string(i));
  const LookUpPool& pool = LookUpPool::shared();
  const std::size_t before = pool.jobsShared();
  list(folder_.pathOf("few"), "*.*");
  EXPECT_EQ(pool.jobsShared(), before);
  EXPECT_EQ(control_.ListItems()->Count(), 10);
  list(folder_.pathOf("many"), "*.*");
  EXPECT_GT(pool.jobsShared(), before);
  EXPECT_EQ(control_.ListItems()->Count(), 1000);
}

TEST_F(ListingTest, ProgressIsReportedOnTheListingThreadOnly) {
  for (int i = 0; i < 3000; ++i) folder_.addFile("f" + std::to_string(i));
  control_.setPattern(u"*.*");
  std::vector<ListingProgress> reports;
  bool elsewhere = false;
  const std::thread::id listingThread = std::this_thread::get_id();
  control_.setListingProgressHook(
      [&](const ListingProgress& progress) {
        elsewhere = elsewhere || std::this_thread::get_id() != listingThread;
        reports.push_back(progress);
      },
      std::chrono::nanoseconds(0));
  const auto start = std::chrono::steady_clock::now();
  control_.setPath(decodeFileName(folder_.path()));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(elsewhere);
  bool lookedUp = false;
  bool added = false;
  // Each report tells how long the listing has run, from its start on.
  std::chrono::nanoseconds elapsed{0};
  for (const ListingProgress& report : reports) {
    EXPECT_GE(report.elapsed, elapsed);
    EXPECT_LE(report.elapsed, took);
    elapsed = report.elapsed;
    if (report.stage == ListingProgress::Stage::LookingUp) {
      lookedUp = true;
      EXPECT_EQ(report.total, 3000);
      EXPECT_LE(report.done, 3000);
    }
    if (report.stage == ListingProgress::Stage::AddingRows) added = true;
  }
  EXPECT_TRUE(lookedUp);
  EXPECT_TRUE(added);
  EXPECT_GT(elapsed, std::chrono::nanoseconds(0));
}

TEST_F(ListingTest, AFolderSwappedDuringTheListingGivesOnlyTheListedFoldersFiles) {
  // listed/  a b c   sizes 1 2 3      other/  a b c   sizes 7 8 9
  folder_.addFolder("listed");
  folder_.addFolder("other");
  for (int i = 0; i < 3; ++i) {
    const std::string name(1, static_cast<char>('a' + i));
    folder_.addFile("listed/" + name, 1 + i);
    folder_.addFile("other/" + name, 7 + i);
  }
  control_.setPattern(u"*.*");
  bool swapped = false;
  control_.setListingProgressHook(
      [&](const ListingProgress&) {
        if (swapped) return;
        swapped = true;
        const auto at = [&](const char* name) {
          return std::filesystem::path(decodeFileName(folder_.pathOf(name)));
        };
        std::filesystem::rename(at("listed"), at("was-listed"));
        std::filesystem::rename(at("other"), at("listed"));
      },
      std::chrono::nanoseconds(0));
  control_.setPath(decodeFileName(folder_.pathOf("listed")));
  EXPECT_TRUE(swapped);
  EXPECT_EQ(column(2), "3|2|1");
}

#ifndef TESSAVIEW_WINDOWS
using test::addressSpaceInUse;
#endif

TEST_F(ListingTest, MemoryRunningOutIsError7AndLeavesTheListAsItWas) {
#ifdef TESSAVIEW_UNDER_SANITIZER
  GTEST_SKIP() << "a sanitizer's shadow memory does not fit an address-space limit";
#elif defined(TESSAVIEW_WINDOWS)
  GTEST_SKIP() << "Windows has no address-space limit to run out of memory under (setrlimit)";
#else
  folder_.addFolder("few");
  folder_.addFile("few/kept.txt", 5);
  folder_.addFolder("many");
  const std::string longName(240, 'n');
  for (int i = 0; i < 20'000; ++i) {
    const std::string name = folder_.pathOf("many/" + std::to_string(i) + longName);
    ::close(::open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644));
  }
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In a child process, whose address space is then limited to a few megabytes more than it
  // uses: the names of the large folder do not fit.
  const auto listUnderALimit = [&] {
    list(folder_.pathOf("few"), "*.*");
    const rlimit limit{addressSpaceInUse() + (8 << 20), RLIM_INFINITY};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(2);
    const int number = errorOf(folder_.pathOf("many"));
    std::_Exit(number == error::OutOfMemory && column(0) == "kept.txt" ? 0 : 1);
  };
  EXPECT_EXIT(listUnderALimit(), testing::ExitedWithCode(0), "");
#endif
}

// --- column sorting

class ColumnClickTest : public ListingTest {
 protected:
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
  std::string sortState() const {
    return std::to_string(control_.listView().SortKey()) + "/" +
           std::to_string(control_.listView().SortOrder());
  }
};

TEST_F(ColumnClickTest, SizeSortsByValueBothWaysAndTextsComeBack) {
  click(3);
  EXPECT_EQ(column(2), "9|10|100");
  EXPECT_EQ(sortState(), "2/0");
  click(3);
  EXPECT_EQ(column(2), "100|10|9");
  EXPECT_EQ(column(0), "b.exe|C.txt|a.txt");
  EXPECT_EQ(sortState(), "2/1");
}

TEST_F(ColumnClickTest, DateSortsByTimeKeepingTextsAndTags) {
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
  folder_.addFile("d.txt", 50);
  list();
  EXPECT_EQ(column(2), "9|10|50|100");
}

TEST_F(ColumnClickTest, FirstOfTwoEqualCaptionsIsTheClickedColumn) {
  control_.ColumnHeaders()->Item(5)->setText(control_.ColumnHeaders()->Item(3)->Text());
  click(5);
  EXPECT_EQ(sortState(), "2/0");
  EXPECT_EQ(column(2), "9|10|100");
}

// The size and date handling go by the clicked column's position, not by its key or caption:
// with the name header removed, position 3 is the Date header, and it sorts SubItems(2), the
// sizes, by value; position 4, the Attr header, sorts SubItems(3) by the rows' date keys.
TEST_F(ColumnClickTest, SizeAndDateHandlingFollowPositionsThreeAndFour) {
  control_.ColumnHeaders()->Remove(1);
  ASSERT_EQ(utf8(control_.ColumnHeaders()->Item(3)->Key()), "Date");
  click(3);
  EXPECT_EQ(sortState(), "2/0");
  EXPECT_EQ(column(2), "9|10|100");
  click(4);
  EXPECT_EQ(sortState(), "3/0");
  EXPECT_EQ(column(0), "C.txt|b.exe|a.txt");
  EXPECT_EQ(column(3), "2020/01/01 00:00:00|2020/01/02 00:00:00|2020/01/03 00:00:00");
}

// Dates before 1899/12/30 have negative serials, whose time of day counts away from zero
// (-1.25 is 06:00 of 1899/12/29): the click orders every row by date and time all the same,
// and each row keeps its date text and its Tag exactly. Rows are put in the list directly, with
// the texts a listing gives them, as no file system here keeps such dates.
TEST_F(ListingTest, DateClickOrdersNegativeSerialsByTime) {
  struct Row {
    const char* date;
    const char* tag;
  };
  // In order of time; listed in another order below.
  const Row byTime[] = {
      {"0100/01/01 00:00:00", "     -657434.00000000"},
      {"1800/01/01 12:00:00", "      -36522.50000000"},
      {"1899/12/28 23:00:00", "          -2.95833333"},
      {"1899/12/29 06:00:00", "          -1.25000000"},
      {"1899/12/29 18:00:00", "          -1.75000000"},
      {"1899/12/30 00:00:00", "           0.00000000"},
      {"1899/12/30 12:00:00", "           0.50000000"},
      {"1899/12/31 12:00:00", "           1.50000000"},
      {"2020/01/01 00:00:00", "       43831.00000000"},
      {"9999/12/31 23:59:59", "     2958465.99998843"},
  };
  const int listed[] = {5, 8, 0, 3, 9, 1, 7, 4, 2, 6};
  const auto items = control_.ListItems();
  for (const int i : listed) {
    const ListItem row = items->Add(decodeFileName("f" + std::to_string(i)));
    row.setSubItems(3, decodeFileName(byTime[i].date));
    row.setTag(decodeFileName(byTime[i].tag));
  }
  std::string inOrder;
  std::string reversed;
  for (const Row& row : byTime) inOrder += std::string(inOrder.empty() ? "" : "|") + row.date;
  for (auto row = std::rbegin(byTime); row != std::rend(byTime); ++row)
    reversed += std::string(reversed.empty() ? "" : "|") + row->date;

  click(4);
  EXPECT_EQ(column(3), inOrder);
  click(4);
  EXPECT_EQ(column(3), reversed);
  for (int32_t k = 1; k <= items->Count(); ++k) {
    const ListItem row = items->Item(k);
    const int i = std::stoi(utf8(row.Text()).substr(1));
    EXPECT_EQ(utf8(row.SubItems(3)), byTime[i].date);
    EXPECT_EQ(utf8(row.Tag()), byTime[i].tag);
  }
}

// A memory file system keeps any 64-bit time: serials of up to 15 digits before the point, longer
// than the Tag's 20 characters. A date click orders them all by time, both ways, and the texts
// and Tags stay as the listing made them.
TEST_F(ListingTest, DateClickOrdersEveryTimeAFileSystemCanHold) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "a memory file system (/dev/shm) holds every time; Windows' times end in 30828";
#else
  if (::access("/dev/shm", W_OK) != 0) GTEST_SKIP() << "no /dev/shm";
  const test::ScopedTimeZone utc("UTC");
  const TempFolder memory("/dev/shm");
  // In order of time; the names put them in another order.
  const std::pair<const char*, std::time_t> byTime[] = {
      {"m", INT64_MIN},
      {"c", INT64_MIN + 86'400},
      {"k", -9'000'000'000'000'000'000},
      {"a", -100'000'000'000'000'000},
      {"h", -1'000'000'000'000},
      {"e", -2'209'161'600},  // 1899/12/30 00:00:00: serial 0
      {"j", 1'000'000'000},
      {"b", 3'000'000'000'000},
      {"l", 100'000'000'000'000'000},
      {"d", INT64_MAX - 86'400},
      {"g", INT64_MAX},
  };
  for (const auto& [name, moment] : byTime) {
    memory.addFile(name, 1, moment);
    struct stat info {};
    ASSERT_EQ(::stat(memory.pathOf(name).c_str(), &info), 0);
    if (info.st_mtime != moment) GTEST_SKIP() << "the file system clamps times";
  }
  list(memory.path(), "*.*");
  std::string inOrder;
  std::string reversed;
  for (const auto& [name, moment] : byTime)
    inOrder += std::string(inOrder.empty() ? "" : "|") + name;
  for (auto row = std::rbegin(byTime); row != std::rend(byTime); ++row)
    reversed += std::string(reversed.empty() ? "" : "|") + row->first;
  std::map<std::string, std::pair<std::string, std::string>> listed;
  const auto items = control_.ListItems();
  for (int32_t k = 1; k <= items->Count(); ++k) {
    const ListItem row = items->Item(k);
    listed[utf8(row.Text())] = {utf8(row.SubItems(3)), utf8(row.Tag())};
  }
  // The Tag keeps the last 20 characters of the serial, as ever.
  EXPECT_EQ(listed["m"].second, "51991141732.35407407");  // of -106751991141732.35407407
  EXPECT_EQ(listed["g"].second, "51991192869.64591435");

  click(4);
  EXPECT_EQ(column(0), inOrder);
  click(4);
  EXPECT_EQ(column(0), reversed);
  for (int32_t k = 1; k <= items->Count(); ++k) {
    const ListItem row = items->Item(k);
    EXPECT_EQ(utf8(row.SubItems(3)), listed[utf8(row.Text())].first);
    EXPECT_EQ(utf8(row.Tag()), listed[utf8(row.Text())].second);
  }
#endif
}

// A Tag that is no serial (a host's own text) still sorts, by its text.
TEST_F(ListingTest, DateClickSortsTagsThatAreNoSerialByTheirText) {
  const auto items = control_.ListItems();
  for (const char* tag : {"b", "          12.50000000", "a", "          -1.5"}) {
    const ListItem row = items->Add(decodeFileName(tag));
    row.setSubItems(3, u"text");
    row.setTag(decodeFileName(tag));
  }
  click(4);
  EXPECT_EQ(column(0), "          -1.5|          12.50000000|a|b");
  EXPECT_EQ(column(3), "text|text|text|text");
}

TEST_F(ColumnClickTest, ClickOnAnEmptyListChangesNothing) {
  list("*.none");
  click(3);
  EXPECT_EQ(sortState(), "0/0");
  EXPECT_FALSE(control_.listView().Sorted());
}

}  // namespace
}  // namespace tessaview
