#include "tessaview/files/file_list_box.hpp"

#ifdef TESSAVIEW_WINDOWS
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/files/file_info.hpp"
#include "tessaview/files/internal/dos_attributes.hpp"
#include "tests/support/error_number.hpp"
#include "tests/support/temp_folder.hpp"

namespace tessaview {
namespace {

using test::errorNumberOf;
using test::TempFolder;

std::u16string pathOf(const TempFolder& folder) { return decodeFileName(folder.path()); }

// The names a fixture lists, less those a Windows fixture does not make (its links, its FIFO
// and its socket).
std::string onThisSystem(const std::string& names) {
#ifdef TESSAVIEW_WINDOWS
  std::string kept;
  std::size_t from = 0;
  while (from <= names.size()) {
    const std::size_t bar = std::min(names.find('|', from), names.size());
    const std::string name = names.substr(from, bar - from);
    if (!name.empty() && name != "link-file" && name != "pipe" && name != "socket")
      kept += (kept.empty() ? "" : "|") + name;
    from = bar + 1;
  }
  return kept;
#else
  return names;
#endif
}

// Gives a file the attribute bits a file server's record holds ("0x4"): the record itself
// where the file system keeps user attributes, the file's own attributes on Windows. False
// where there is no way.
bool setAttributeRecord(const std::string& path, const char* record) {
#ifdef TESSAVIEW_WINDOWS
  const std::u16string wide = decodeFileName(path);
  return ::SetFileAttributesW(std::wstring(wide.begin(), wide.end()).c_str(),
                              static_cast<DWORD>(std::stoul(record, nullptr, 16))) != 0;
#else
  return ::setxattr(path.c_str(), "user.DOSATTRIB", record, std::char_traits<char>::length(record),
                    0) == 0;
#endif
}

// The listed names sorted, as one text: the box lists in the folder's own order.
std::string listing(FileListBox& box) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < box.ListCount(); ++i) names.push_back(toDisplayUtf8(box.List(i)));
  std::sort(names.begin(), names.end());
  std::string joined;
  for (const std::string& name : names) joined += (joined.empty() ? "" : "|") + name;
  return joined;
}

// folder/
//   a.txt  B.TXT  c.doc  noext  .hidden.txt
//   sub/                      a folder: left out
//   sub.txt/                  a folder whose name matches: left out
//   link-file -> a.txt        listed
//   link-dangling -> missing  left out
//   link-loop -> link-loop    left out
//   link-folder -> sub        left out
//   pipe                      a FIFO: listed, never opened
//   socket                    a socket: listed
class FileListBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"a.txt", "B.TXT", "c.doc", "noext", ".hidden.txt"})
      folder_.addFile(name, 3);
    folder_.addFolder("sub");
    folder_.addFolder("sub.txt");
#ifndef TESSAVIEW_WINDOWS
    folder_.addLink("link-file", "a.txt");
    folder_.addLink("link-dangling", "missing");
    folder_.addLink("link-loop", "link-loop");
    folder_.addLink("link-folder", "sub");
    ASSERT_EQ(::mkfifo(folder_.pathOf("pipe").c_str(), 0644), 0);
    makeSocket(folder_.pathOf("socket"));
#endif
  }

#ifndef TESSAVIEW_WINDOWS
  static void makeSocket(const std::string& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    path.copy(address.sun_path, path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
  }
#endif

  TempFolder folder_;
  FileListBox box_;
};

TEST_F(FileListBoxTest, ListsFilesHiddenOnesAndLinksToFilesButNoFolders) {
  box_.setPath(pathOf(folder_));
  box_.setPattern(u"*.*");
  // An open of the FIFO would block here for ever.
  EXPECT_EQ(listing(box_),
            onThisSystem(".hidden.txt|B.TXT|a.txt|c.doc|link-file|noext|pipe|socket"));
}

TEST_F(FileListBoxTest, PatternsSelectNamesEachListedOnce) {
  box_.setPath(pathOf(folder_));
  const struct {
    const char* pattern;
    const char* names;
  } kCases[] = {
      {"*", ".hidden.txt|B.TXT|a.txt|c.doc|link-file|noext|pipe|socket"},
      {"", ".hidden.txt|B.TXT|a.txt|c.doc|link-file|noext|pipe|socket"},
      {" ; ", ".hidden.txt|B.TXT|a.txt|c.doc|link-file|noext|pipe|socket"},
      {"*.txt", ".hidden.txt|B.TXT|a.txt"},
      {"*.txt;*.TXT; a.* ;*.*t", ".hidden.txt|B.TXT|a.txt"},
      {"*.exe;*.doc", "c.doc"},
      {"?.txt", "B.TXT|a.txt"},
      {"link-*", "link-file"},
      {"*.exe", ""},
  };
  for (const auto& row : kCases) {
    box_.setPattern(fromUtf8(row.pattern));
    EXPECT_EQ(listing(box_), onThisSystem(row.names)) << "pattern \"" << row.pattern << "\"";
  }
}

TEST_F(FileListBoxTest, NamesThatAreNotUtf8RebuildTheirBytes) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "Windows' names are UTF-16: bytes that are not UTF-8 name no file there";
#endif
  const TempFolder odd;
  const std::string kNames[] = {"caf\xE9.txt", "\xFF\xFE", "ok-\xC3\xA9t\xC3\xA9", "half-\xE2\x82"};
  for (const std::string& name : kNames) odd.addFile(name, static_cast<int64_t>(name.size()));
  box_.setPath(pathOf(odd));
  ASSERT_EQ(box_.ListCount(), 4);
  std::vector<std::string> seen;
  for (int32_t i = 0; i < box_.ListCount(); ++i) {
    seen.push_back(encodeFileName(box_.List(i)));
    const FileDetails details = FileInfo::lookUp(pathOf(odd) + u"/", box_.List(i));
    EXPECT_EQ(details.length, static_cast<int64_t>(seen.back().size()));
  }
  std::sort(seen.begin(), seen.end());
  std::vector<std::string> expected(std::begin(kNames), std::end(kNames));
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(seen, expected);
  box_.setPattern(u"caf?.TXT");
  EXPECT_EQ(box_.ListCount(), 1);
}

TEST_F(FileListBoxTest, BadInputRaisesAndLeavesThePreviousListing) {
  box_.setPath(pathOf(folder_));
  box_.setPattern(u"*.doc");
  const std::u16string path = pathOf(folder_);
  const struct {
    const char* what;
    std::u16string path;
    int number;
  } kCases[] = {
      {"missing", path + u"/missing", error::PathNotFound},
      {"a file", path + u"/a.txt", error::PathNotFound},
      {"through a file", path + u"/a.txt/x", error::PathNotFound},
      {"dangling link", path + u"/link-dangling", error::PathNotFound},
      {"NUL", path + std::u16string(u"\0x", 2), error::BadFileNameOrNumber},
#ifdef TESSAVIEW_WINDOWS
      // A name there like any other, of no folder.
      {"lone surrogate", path + u"/\xD800", error::PathNotFound},
#else
      {"lone surrogate", path + u"/\xD800", error::BadFileNameOrNumber},
#endif
  };
  for (const auto& row : kCases) {
    EXPECT_EQ(errorNumberOf([&] { box_.setPath(row.path); }), row.number) << row.what;
    EXPECT_EQ(box_.Path(), path) << row.what;
    EXPECT_EQ(box_.Pattern(), u"*.doc") << row.what;
    EXPECT_EQ(listing(box_), "c.doc") << row.what;
  }
}

TEST_F(FileListBoxTest, FolderRemovedBeforeThePatternIsSetRaises76AndKeepsTheListing) {
  const TempFolder doomed;
  doomed.addFile("x.txt");
  box_.setPath(pathOf(doomed));
  EXPECT_EQ(box_.ListCount(), 1);
  doomed.remove("x.txt");
  const std::filesystem::path doomedPath(pathOf(doomed));
  ASSERT_TRUE(std::filesystem::remove(doomedPath));
  EXPECT_EQ(errorNumberOf([&] { box_.setPattern(u"*.txt"); }), error::PathNotFound);
  EXPECT_EQ(box_.Pattern(), u"");
  EXPECT_EQ(listing(box_), "x.txt");
  box_.setPath(pathOf(folder_));  // lets the folder go where it is held open until then
  ASSERT_TRUE(std::filesystem::create_directory(doomedPath));  // for the folder's own clean-up
}

TEST_F(FileListBoxTest, UnreadableFolderRaises70) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "a folder's permissions on Windows are its security, not its mode";
#else
  if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
  folder_.addFolder("closed");
  ASSERT_EQ(::chmod(folder_.pathOf("closed").c_str(), 0300), 0);
  box_.setPath(pathOf(folder_));
  EXPECT_EQ(errorNumberOf([&] { box_.setPath(pathOf(folder_) + u"/closed"); }),
            error::PermissionDenied);
  EXPECT_EQ(box_.Path(), pathOf(folder_));
#endif
}

TEST_F(FileListBoxTest, EmptyPathIsTheCurrentFolder) {
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder_.path());
  box_.setPattern(u"*.doc");
  box_.setPath(u"");
  const std::string names = listing(box_);
  std::filesystem::current_path(previous);
  EXPECT_EQ(names, "c.doc");
  EXPECT_EQ(box_.Path(), u"");
}

TEST_F(FileListBoxTest, FileWithTheSystemAttributeIsLeftOut) {
  if (!DosAttributes::readsStoredBits())
    GTEST_SKIP() << "this build reads no stored attribute bits";
  if (!setAttributeRecord(folder_.pathOf("c.doc"), "0x4")) {
    GTEST_SKIP() << "the file system keeps no user attributes (errno " << errno << ")";
  }
  // Hidden and archive bits do not leave a file out; a link to a system file is out too.
  ASSERT_TRUE(setAttributeRecord(folder_.pathOf("noext"), "0x22"));
#ifndef TESSAVIEW_WINDOWS
  folder_.addLink("link-system", "c.doc");
#endif
  box_.setPath(pathOf(folder_));
  EXPECT_EQ(listing(box_), onThisSystem(".hidden.txt|B.TXT|a.txt|link-file|noext|pipe|socket"));
}

TEST(FileListBoxRecordTest, SystemFileAmongManyInAFolderOfRecordsIsLeftOut) {
  if (!DosAttributes::readsStoredBits())
    GTEST_SKIP() << "this build reads no stored attribute bits";
  // A file server's folder: every file has a record, one of them marks a system file.
  const TempFolder folder;
  folder.addFile("probe");
  if (!setAttributeRecord(folder.pathOf("probe"), "0x20")) {
    GTEST_SKIP() << "the file system keeps no user attributes (errno " << errno << ")";
  }
  constexpr int kFiles = 300;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "f" + std::to_string(i);
    folder.addFile(name);
    const char* record = i == 211 ? "0x24" : "0x20";
    ASSERT_TRUE(setAttributeRecord(folder.pathOf(name), record));
  }
  FileListBox box;
  box.setPath(pathOf(folder));
  box.setPattern(u"f*");
  ASSERT_EQ(box.ListCount(), kFiles - 1);
  for (int32_t i = 0; i < box.ListCount(); ++i) EXPECT_NE(box.List(i), u"f211");
}

TEST_F(FileListBoxTest, ListIndexOutsideTheListRaises9) {
  box_.setPath(pathOf(folder_));
  box_.setPattern(u"*.doc");
  EXPECT_EQ(toDisplayUtf8(box_.List(0)), "c.doc");
  EXPECT_EQ(errorNumberOf([&] { (void)box_.List(1); }), error::SubscriptOutOfRange);
  EXPECT_EQ(errorNumberOf([&] { (void)box_.List(-1); }), error::SubscriptOutOfRange);
}

// The rows handed over are the names List gives, in the same order, each with the details a
// look-up of its own finds; the box keeps the names, and the rows are taken once a listing.
TEST_F(FileListBoxTest, RowsCarryTheNamesAndTheirLookUpsOnce) {
  box_.setPath(pathOf(folder_));
  box_.setPattern(u"*.txt;*.doc;noext");
  const FileListBox::Rows rows = box_.takeRows();
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(box_.ListCount()));
  ASSERT_EQ(rows.size(), 5u);
  std::vector<int32_t> backwards;
  for (std::size_t i = rows.size(); i-- > 0;) backwards.push_back(static_cast<int32_t>(i));
  std::size_t visited = 0;
  rows.forEachInOrder(backwards, [&](std::size_t done, const FileListBox::Rows::Row& row) {
    const auto index = static_cast<int32_t>(rows.size() - 1 - done);
    EXPECT_EQ(done, visited++);
    EXPECT_EQ(row.name, box_.List(index));
    EXPECT_EQ(row.name, rows.name(static_cast<std::size_t>(index)));
    ASSERT_NE(row.details, nullptr);
    EXPECT_EQ(row.failure, 0);
    const FileDetails found = FileInfo::lookUp(pathOf(folder_) + u"/", row.name);
    EXPECT_EQ(row.details->length, found.length);
    EXPECT_EQ(row.details->attributes, found.attributes);
    EXPECT_EQ(row.details->modified.tv_sec, found.modified.tv_sec);
  });
  EXPECT_EQ(visited, rows.size());
  EXPECT_EQ(errorNumberOf([&] { (void)box_.takeRows(); }), error::InvalidProcedureCall);
  box_.setPattern(u"*.doc");
  EXPECT_EQ(box_.takeRows().size(), 1u);
}

TEST(FileListBoxCountTest, CountsBeyond32767Names) {
#ifdef TESSAVIEW_WINDOWS
  if (::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr)
    GTEST_SKIP()
        << "Wine takes minutes to make 33,000 files; the count is the same code everywhere";
#endif
  const TempFolder folder;
  constexpr int kFiles = 33'000;
  for (int i = 0; i < kFiles; ++i) {
    std::ofstream(
        std::filesystem::path(decodeFileName(folder.pathOf("f" + std::to_string(i) + ".txt"))));
  }
  FileListBox box;
  box.setPath(pathOf(folder));
  box.setPattern(u"*.TXT");
  ASSERT_EQ(box.ListCount(), kFiles);
  EXPECT_EQ(box.List(kFiles - 1).substr(0, 1), u"f");
}

// A listing stopped from another thread while its look-ups run on many threads: it ends with
// 18, the box keeps the listing before it, every look-up thread has stopped (the next listing
// has the pool to itself), and a stop set before the listing stops it at its first entry.
TEST(FileListBoxStopTest, AStopFromAnotherThreadEndsTheListingWith18AndKeepsThePreviousOne) {
  TempFolder before;
  before.addFile("kept.txt", 1);
  TempFolder large;
  for (int i = 0; i < 20000; ++i) large.addFile("file-" + std::to_string(i) + ".txt");
  for (const std::size_t threads :
       {std::size_t{0}, std::size_t{8}, FileListBox::kMaxLookUpThreads}) {
    SCOPED_TRACE(threads);
    std::atomic<bool> stop{false};
    FileListBox box;
    box.setLookUpThreads(threads);
    box.setStopFlag(&stop);
    box.setPath(pathOf(before));
    box.setPattern(u"*");
    ASSERT_EQ(box.ListCount(), 1);
    // Stopped once the listing has begun: its progress says so.
    std::atomic<bool> begun{false};
    box.setProgressHook([&](const ListingProgress&) { begun.store(true); },
                        std::chrono::nanoseconds(1));
    std::thread stopper([&] {
      while (!begun.load()) std::this_thread::yield();
      stop.store(true);
    });
    box.setPath(pathOf(large));
    EXPECT_EQ(errorNumberOf([&] { box.setPattern(u"*.txt"); }), error::UserInterrupt);
    stopper.join();
    EXPECT_EQ(box.Pattern(), u"*");

    // Still set: the next listing stops at once.
    box.setProgressHook(nullptr);
    EXPECT_EQ(errorNumberOf([&] { box.setPattern(u"*.txt"); }), error::UserInterrupt);
    stop.store(false);
    box.setPattern(u"*.txt");
    EXPECT_EQ(box.ListCount(), 20000);
  }
}

}  // namespace
}  // namespace tessaview
