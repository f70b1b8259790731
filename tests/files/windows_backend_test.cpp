// The Windows backend through the real listing, look-ups, saves and dates, on folders made with
// Windows' own calls (under Wine in CI): attributes, UTF-16 names, the path forms, errors.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tessaview/automation/form_file.hpp"
#include "tessaview/base/program_folder.hpp"
#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/files/date_time.hpp"
#include "tessaview/files/file_info.hpp"
#include "tessaview/files/file_list_box.hpp"
#include "tessaview/files/folder_watch.hpp"
#include "tessaview/files/folders.hpp"
#include "tests/support/error_number.hpp"
#include "tests/support/temp_folder.hpp"

namespace tessaview {
namespace {

using test::errorNumberOf;
using test::TempFolder;

// Copies unit by unit with no conversion. Windows' wchar_t is 16 bits wide, as char16_t is, so an
// unpaired surrogate passes through unchanged; a checked conversion would break the surrogate
// tests.
std::wstring wideOf(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }
std::u16string textOf(std::wstring_view text) { return std::u16string(text.begin(), text.end()); }

// The temporary folder's narrow path as UTF-16. Callers put their own separator between it and a
// name.
std::u16string folderOf(const TempFolder& folder) { return decodeFileName(folder.path()); }

// A file of `size` bytes with Windows attributes, written at `moment` (seconds since 1970).
void makeFile(const std::wstring& path, int size, DWORD attributes,
              std::time_t moment = 1'000'000'000) {
  // CREATE_ALWAYS empties a file that is already there, so a path can be made twice. Windows
  // refuses it on an existing hidden or system file when those attributes are not passed here as
  // well, so such files are made once.
  HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  // ASSERT_ macros need a function returning void, and a failure here leaves makeFile alone: the
  // calling test carries on.
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << ::GetLastError();
  const std::string bytes(static_cast<std::size_t>(size), 'x');
  DWORD written = 0;
  ASSERT_TRUE(::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  // A FILETIME counts steps of 100 nanoseconds from 1601, which is 11,644,473,600 seconds before
  // 1970. The default moment of 1,000,000,000 becomes 12,644,473,600 seconds, or
  // 126,444,736,000,000,000 ticks, which needs 64 bits.
  const int64_t ticks = (static_cast<int64_t>(moment) + 11'644'473'600) * 10'000'000;
  // The low half comes first: the cast keeps the lower 32 bits, the shift gives the upper ones.
  const FILETIME time{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  // Set after the write, which would otherwise move the time to now. The null pointers leave the
  // creation and access times alone.
  ASSERT_TRUE(::SetFileTime(file, nullptr, nullptr, &time));
  ::CloseHandle(file);
  // Replaces the whole set, so the archive bit Windows gives a new file goes unless the caller
  // passes it.
  ASSERT_TRUE(::SetFileAttributesW(path.c_str(), attributes));
}

// Lists through a new box each time, so no path or pattern carries over from an earlier call.
// Keying by name lets tests look rows up directly but drops the box's order. An error thrown by
// setPath goes on to the caller.
std::map<std::u16string, FileDetails> listing(const std::u16string& path,
                                              const std::u16string& pattern = u"*") {
  FileListBox box;
  box.setPath(path);
  box.setPattern(pattern);
  std::map<std::u16string, FileDetails> rows;
  const FileListBox::Rows taken = box.takeRows();
  for (std::size_t i = 0; i < taken.size(); ++i) {
    const FileListBox::Rows::Row row = taken[i];
    // A function that returns a value cannot use ASSERT_, so a row without details is reported
    // here and the check below keeps the null pointer from being read.
    EXPECT_NE(row.details, nullptr) << row.failure;
    // The details are copied, so the map stays valid after the box and its rows end with this
    // function.
    if (row.details != nullptr) rows.emplace(row.name, *row.details);
  }
  return rows;
}

// Reads the folder without the code under test. Hidden files, system files and subfolders are
// included, so a temporary file left by a save would show.
std::vector<std::wstring> namesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().wstring());
  // The iterator promises no order; sorting lets tests compare with a fixed list.
  std::sort(names.begin(), names.end());
  return names;
}

// What the system reports of a file's attributes, as the rows show them.
uint32_t systemsBits(const std::wstring& path) {
  // The path must exist: on failure the call returns a value with all bits set, which would read
  // as all four attributes.
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  uint32_t bits = 0;
  // Translated bit by bit, so the tests do not rely on the two sets of constants having equal
  // values. Other bits, such as the one for a folder, are dropped.
  if (attributes & FILE_ATTRIBUTE_READONLY) bits |= attribute::ReadOnly;
  if (attributes & FILE_ATTRIBUTE_HIDDEN) bits |= attribute::Hidden;
  if (attributes & FILE_ATTRIBUTE_SYSTEM) bits |= attribute::System;
  if (attributes & FILE_ATTRIBUTE_ARCHIVE) bits |= attribute::Archive;
  return bits;
}

TEST(WindowsBackendTest, RowsCarryTheFilesOwnAttributesAndLeaveOutSystemFilesAndFolders) {
  TempFolder folder;
  const std::wstring base = wideOf(folderOf(folder)) + L"\\";
  makeFile(base + L"plain.txt", 3, FILE_ATTRIBUTE_NORMAL);
  makeFile(base + L"hidden.txt", 5, FILE_ATTRIBUTE_HIDDEN);
  makeFile(base + L"system.txt", 7, FILE_ATTRIBUTE_SYSTEM);
  makeFile(base + L"hidden-system.txt", 7, FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN);
  makeFile(base + L"read-only.txt", 11, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE);
  ASSERT_TRUE(::CreateDirectoryW((base + L"sub").c_str(), nullptr));

  const auto rows = listing(folderOf(folder));
  // Six entries were made and three remain: plain, hidden and read-only. Hidden alone keeps its
  // row, while system, with or without hidden, and the subfolder lose theirs.
  ASSERT_EQ(rows.size(), 3u);
  // Each row's bits are the ones the system reports (Wine, for one, reports every file it has
  // no record for as archive).
  for (const auto& [name, details] : rows)
    EXPECT_EQ(details.attributes, systemsBits(base + wideOf(name))) << toDisplayUtf8(name);
  // Archive is masked out because the system may add it by itself; read-only.txt below was given
  // it and is compared whole.
  EXPECT_EQ(rows.at(u"plain.txt").attributes & ~attribute::Archive, 0u);
  EXPECT_EQ(rows.at(u"plain.txt").length, 3);
  EXPECT_EQ(rows.at(u"plain.txt").modified.tv_sec, 1'000'000'000);
  EXPECT_EQ(rows.at(u"hidden.txt").attributes & ~attribute::Archive, attribute::Hidden);
  EXPECT_EQ(rows.at(u"read-only.txt").attributes, attribute::ReadOnly | attribute::Archive);
  EXPECT_EQ(rows.at(u"read-only.txt").length, 11);
  // An attribute that is not set leaves a space, so the letters keep their places.
  EXPECT_EQ(FileInfo::attributeFlags(rows.at(u"read-only.txt").attributes), u"r  a");
  // The look-up by name reads the same attributes.
  EXPECT_EQ(FileInfo::lookUp(folderOf(folder) + u"\\", u"hidden.txt").attributes,
            rows.at(u"hidden.txt").attributes);
  // A system file has no row in the listing but is still found by name, here with the whole path
  // in one argument.
  EXPECT_EQ(FileInfo::lookUp(folderOf(folder) + u"\\system.txt").attributes & attribute::System,
            attribute::System);
}

TEST(WindowsBackendTest, AnUnpairedSurrogateInANameIsKeptExactly) {
  TempFolder folder;
  // A high surrogate alone, a low one alone, two low ones in a row, and a proper pair as the
  // control case. A hex escape takes in all hex digits after it, so the character following one
  // must not be a hex digit; here the dot ends it.
  const std::u16string names[] = {u"lone\xD800.txt", u"low\xDC80.txt", u"\xDCC3\xDCA9.txt",
                                  u"pair\xD83D\xDE00.txt"};
  for (const auto& name : names) {
    const std::wstring path = wideOf(folderOf(folder) + u"\\" + name);
    // Tried directly first, since makeFile would record a failure where this file system calls for
    // a skip.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      GTEST_SKIP() << "this file system keeps no unpaired surrogate in a name (error "
                   << ::GetLastError() << "; Wine's, on a Linux folder, keeps UTF-8 names only)";
    }
    ::CloseHandle(file);
    // The first handle shares nothing, so it has to be closed before makeFile opens the same path
    // again.
    makeFile(path, 2, FILE_ATTRIBUTE_NORMAL);
  }
  const auto rows = listing(folderOf(folder));
  ASSERT_EQ(rows.size(), std::size(names));
  for (const auto& name : names) {
    // The key must match unit for unit: a name whose surrogate had become a replacement character
    // would count 0.
    EXPECT_EQ(rows.count(name), 1u);
    EXPECT_EQ(FileInfo::lookUp(folderOf(folder) + u"\\", name).length, 2);
  }
  // The pattern sees the same units.
  EXPECT_EQ(listing(folderOf(folder), u"lone*").count(u"lone\xD800.txt"), 1u);
}

TEST(WindowsBackendTest, PathsWithBackslashesSlashesAndPastMaxPath) {
  TempFolder folder;
  std::u16string deep = folderOf(folder);
  // Each turn adds 39 units, the backslash included. From a base of 40 units, nine turns give 391
  // and the tenth 430, which ends the loop.
  while (deep.size() < 400) {
    deep += u"\\a-folder-name-of-forty-characters-----";
    // The prefix lifts the length limit for this call but also turns off path clean-up, so the
    // path must be absolute and use backslashes. CreateDirectoryW makes just the last folder,
    // hence one call a level.
    ASSERT_TRUE(::CreateDirectoryW((L"\\\\?\\" + wideOf(deep)).c_str(), nullptr))
        << ::GetLastError();
  }
  makeFile(L"\\\\?\\" + wideOf(deep) + L"\\deep.txt", 17, FILE_ATTRIBUTE_NORMAL);
  ASSERT_GT(deep.size(), std::size_t{MAX_PATH});
  // Passed without the prefix, so the backend has to get past MAX_PATH by itself; the later
  // listing passes a path that already has the prefix.
  EXPECT_EQ(listing(deep).at(u"deep.txt").length, 17);
  EXPECT_EQ(FileInfo::lookUp(deep + u"\\deep.txt").length, 17);
  EXPECT_EQ(listing(u"\\\\?\\" + deep).at(u"deep.txt").length, 17);
  std::u16string slashed = folderOf(folder);
  std::replace(slashed.begin(), slashed.end(), u'\\', u'/');
  makeFile(wideOf(folderOf(folder)) + L"\\near.txt", 19, FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(listing(slashed).at(u"near.txt").length, 19);
}

TEST(WindowsBackendTest, RelativeAndDriveRelativePathsResolveAsTheSystemResolvesThem) {
  TempFolder folder;
  const std::wstring base = wideOf(folderOf(folder));
  ASSERT_TRUE(::CreateDirectoryW((base + L"\\inner").c_str(), nullptr));
  makeFile(base + L"\\inner\\relative.txt", 23, FILE_ATTRIBUTE_NORMAL);
  wchar_t previous[MAX_PATH];
  ASSERT_GT(::GetCurrentDirectoryW(MAX_PATH, previous), 0u);
  // The current folder belongs to the whole process. The three listings are taken first and
  // checked once the old folder is back, because at() throws on a missing name and Windows does
  // not remove a folder that is current.
  ASSERT_TRUE(::SetCurrentDirectoryW(base.c_str()));
  const std::u16string drive = textOf(base.substr(0, 2));  // "C:"
  const auto relative = listing(u"inner");
  // "C:inner", with no backslash after the colon, means inner under the current folder of drive C,
  // not under its root.
  const auto driveRelative = listing(drive + u"inner");
  const auto current = listing(u"");
  ::SetCurrentDirectoryW(previous);
  EXPECT_EQ(relative.at(u"relative.txt").length, 23);
  EXPECT_EQ(driveRelative.at(u"relative.txt").length, 23);
  EXPECT_TRUE(current.empty());  // the folder holds a folder only
}

TEST(WindowsBackendTest, ErrorsAreNumberedAndCarryTheSystemsText) {
  TempFolder folder;
  makeFile(wideOf(folderOf(folder)) + L"\\file.txt", 1, FILE_ATTRIBUTE_NORMAL);
  // Written out rather than through errorNumberOf because the cause text is checked as well as the
  // number.
  try {
    FileListBox box;
    box.setPath(folderOf(folder) + u"\\missing");
    ADD_FAILURE() << "listed a missing folder";
  } catch (const RuntimeError& failure) {
    EXPECT_EQ(failure.number(), error::PathNotFound);
    EXPECT_FALSE(failure.cause().empty());
    EXPECT_NE(failure.cause().find_first_not_of(' '), std::string::npos);
  }
  // The path exists but is a file, which counts as a missing folder.
  EXPECT_EQ(errorNumberOf([&] { FileListBox().setPath(folderOf(folder) + u"\\file.txt"); }),
            error::PathNotFound);
  EXPECT_EQ(errorNumberOf([&] { FileListBox().setPath(u"Q:\\nowhere\\at\\all"); }),
            error::PathNotFound);
  EXPECT_EQ(errorNumberOf([&] { FileInfo::lookUp(folderOf(folder) + u"\\", u"missing.txt"); }),
            error::FileNotFound);
  // A look-up gives the file error even when the folder is what is missing, unlike setPath.
  EXPECT_EQ(errorNumberOf([&] { FileInfo::lookUp(folderOf(folder) + u"\\no\\missing.txt"); }),
            error::FileNotFound);
  // The length of 8 keeps the null inside the name; without it the string would stop at "bad".
  EXPECT_EQ(errorNumberOf([&] { FileListBox().setPath(std::u16string(u"bad\0name", 8)); }),
            error::BadFileNameOrNumber);
}

TEST(WindowsBackendTest, ASaveReplacesTheFileAndLeavesNothingElse) {
  TempFolder folder;
  const std::u16string target = folderOf(folder) + u"\\form.json";
  FormFile form;
  form.write(target);
  // The first write creates the file, so the second is the one that takes the replacing path.
  form.write(target);  // a replacement
  FormFile read;
  FormFile::read(target, read);
  // Comparing the whole list also catches a temporary file left beside the target.
  EXPECT_EQ(namesIn(wideOf(folderOf(folder))), std::vector<std::wstring>{L"form.json"});
  // Into a folder that does not exist: 76, and nothing made.
  EXPECT_EQ(errorNumberOf([&] { form.write(folderOf(folder) + u"\\missing\\form.json"); }),
            error::PathNotFound);
  EXPECT_EQ(namesIn(wideOf(folderOf(folder))), std::vector<std::wstring>{L"form.json"});
}

TEST(WindowsBackendTest, ASaveRefusesAReadOnlyFileWith70AndADeviceWith75) {
  TempFolder folder;
  const std::wstring base = wideOf(folderOf(folder));
  // Four bytes of filler, so the size checked below shows whether the refused save touched the
  // file.
  makeFile(base + L"\\kept.json", 4, FILE_ATTRIBUTE_READONLY);
  FormFile form;
  EXPECT_EQ(errorNumberOf([&] { form.write(folderOf(folder) + u"\\kept.json"); }),
            error::PermissionDenied);
  EXPECT_EQ(std::filesystem::file_size(base + L"\\kept.json"), 4u);
  // Device names are reserved in either case and with an extension, and each is tried bare and
  // behind a folder.
  for (const std::u16string device : {u"NUL", u"CON", u"COM1", u"nul.json"}) {
    SCOPED_TRACE(toDisplayUtf8(device));
    EXPECT_EQ(errorNumberOf([&] { form.write(device); }), error::PathFileAccessError);
    EXPECT_EQ(errorNumberOf([&] { form.write(folderOf(folder) + u"\\" + device); }),
              error::PathFileAccessError);
  }
  ASSERT_TRUE(::CreateDirectoryW((base + L"\\folder.json").c_str(), nullptr));
  EXPECT_EQ(errorNumberOf([&] { form.write(folderOf(folder) + u"\\folder.json"); }),
            error::PathFileAccessError);
  // After all the refusals the folder holds just what the test made itself.
  EXPECT_EQ(namesIn(base), (std::vector<std::wstring>{L"folder.json", L"kept.json"}));
}

// Another program holding the file: refused before anything is written when it may not be
// written at all (a sharing violation, 70), and after the new file is whole when only the
// replacement is refused; either way the old file keeps its bytes and no new file is left.
TEST(WindowsBackendTest, ASaveOverAFileAnotherProgramHoldsIs70AndLeavesNothing) {
  TempFolder folder;
  const std::wstring base = wideOf(folderOf(folder));
  const std::wstring target = base + L"\\held.json";
  makeFile(target, 6, FILE_ATTRIBUTE_NORMAL);
  FormFile form;
  // Sharing 0 stops the save from opening the file at all. Read and write sharing lets it be
  // opened, but without FILE_SHARE_DELETE the file cannot be replaced.
  for (const DWORD sharing : {DWORD{0}, DWORD{FILE_SHARE_READ | FILE_SHARE_WRITE}}) {
    SCOPED_TRACE(sharing);
    HANDLE held = ::CreateFileW(target.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    try {
      form.write(textOf(target));
      ADD_FAILURE() << "saved over a held file";
    } catch (const RuntimeError& failure) {
      EXPECT_EQ(failure.number(), error::PermissionDenied);
      EXPECT_FALSE(failure.cause().empty());
    }
    ::CloseHandle(held);
    // Checked after the handle is closed, since with sharing 0 the test could be kept out too.
    EXPECT_EQ(std::filesystem::file_size(target), 6u);
    EXPECT_EQ(namesIn(base), std::vector<std::wstring>{L"held.json"});
  }
  // Let go, it saves, and the replaced file's hidden attribute stays.
  ASSERT_TRUE(::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_HIDDEN));
  form.write(textOf(target));
  // The held file was six bytes of filler, so another size shows that the form's text took its
  // place.
  EXPECT_NE(std::filesystem::file_size(target), 6u);
  EXPECT_NE(::GetFileAttributesW(target.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(namesIn(base), std::vector<std::wstring>{L"held.json"});
}

// Run with TZ=Europe/Berlin, which Wine takes its zone from: winter and summer dates each with
// the offset of their own date.
TEST(WindowsBackendTest, LocalTimesFollowTheZonesRulesAtEachDate) {
  TIME_ZONE_INFORMATION zone{};
  // Bias is in minutes, UTC minus local time, so UTC+1 is -60, and it leaves summer time out, so
  // it holds all year. TIME_ZONE_ID_UNKNOWN means a zone without summer time, which could not pass
  // the July check.
  if (::GetTimeZoneInformation(&zone) == TIME_ZONE_ID_UNKNOWN || zone.Bias != -60)
    GTEST_SKIP()
        << "needs the system's zone to be Central European Time (TZ=Europe/Berlin under Wine)";
  EXPECT_EQ(DateTime::fromLocalTime(1'610'000'000).text(), u"2021/01/07 07:13:20");  // +1
  EXPECT_EQ(DateTime::fromLocalTime(1'625'140'800).text(), u"2021/07/01 14:00:00");  // +2
  // One second apart, on either side of the change at 01:00 UTC: 00:59:59 is shown at +1 as
  // 01:59:59, and 01:00:00 at +2 as 03:00:00.
  EXPECT_EQ(DateTime::fromLocalTime(1'616'893'199).text(), u"2021/03/28 01:59:59");
  EXPECT_EQ(DateTime::fromLocalTime(1'616'893'200).text(), u"2021/03/28 03:00:00");
}

// The changes a watch reports within a few seconds, until `wanted` is among them.
std::vector<FolderChange> changesUntil(FolderWatch& watch, FolderChange::Kind wanted,
                                       const std::string& name = {}) {
  std::vector<FolderChange> seen;
  // Fifty waits of up to 100 ms give about five seconds. The result of a wait is not looked at, so
  // changes are read after a timeout too.
  for (int round = 0; round < 50; ++round) {
    ::WaitForSingleObject(reinterpret_cast<HANDLE>(watch.waitHandle()), 100);
    watch.readChanges(seen);
    for (const FolderChange& change : seen)
      if (change.kind == wanted && change.name == name) return seen;
  }
  // A failure that does not stop the test; the caller gets whatever was seen. FolderGone and
  // FolderBack are waited for with the default empty name.
  ADD_FAILURE() << "no change of kind " << static_cast<int>(wanted) << " for \"" << name << "\"";
  return seen;
}

TEST(WindowsBackendTest, TheFolderWatchTellsNamesAndFollowsThePath) {
  TempFolder base;
  const std::wstring folder = wideOf(folderOf(base)) + L"\\watched";
  ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
  FolderWatch watch;
  ASSERT_TRUE(watch.isAvailable());
  // The kind matters to changesUntil, which passes this handle to WaitForSingleObject.
  EXPECT_EQ(watch.handleKind(), FolderWatch::HandleKind::Event);
  ASSERT_TRUE(watch.setFolder(base.path() + "\\watched"));
  EXPECT_TRUE(watch.isWatchingFolder());

  makeFile(folder + L"\\new.txt", 1, FILE_ATTRIBUTE_NORMAL);
  // Each change is waited for before the next is made, so that quick steps cannot run together.
  changesUntil(watch, FolderChange::Kind::Added, "new.txt");
  ASSERT_TRUE(::MoveFileW((folder + L"\\new.txt").c_str(), (folder + L"\\caf\u00E9.txt").c_str()));
  changesUntil(watch, FolderChange::Kind::Added, "caf\xC3\xA9.txt");
  ASSERT_TRUE(::DeleteFileW((folder + L"\\caf\u00E9.txt").c_str()));
  changesUntil(watch, FolderChange::Kind::Removed, "caf\xC3\xA9.txt");

  // The folder moved away: gone, then back when a folder stands at the path again.
  ASSERT_TRUE(::MoveFileW(folder.c_str(), (folder + L"-moved").c_str()));
  changesUntil(watch, FolderChange::Kind::FolderGone);
  EXPECT_FALSE(watch.isWatchingFolder());
  // A new folder at the old path, not the moved one: the watch follows the path.
  ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
  changesUntil(watch, FolderChange::Kind::FolderBack);
  EXPECT_TRUE(watch.isWatchingFolder());
  makeFile(folder + L"\\again.txt", 1, FILE_ATTRIBUTE_NORMAL);
  // Shows that the watch reads the new folder, beyond reporting that it is back.
  changesUntil(watch, FolderChange::Kind::Added, "again.txt");
  watch.setFolder("");  // closes its handles before the folders go
}

TEST(WindowsBackendTest, FoldersAreToldApartFromFilesAndListedAlone) {
  TempFolder folder;
  const std::wstring base = wideOf(folderOf(folder));
  ASSERT_TRUE(::CreateDirectoryW((base + L"\\b-sub").c_str(), nullptr));
  ASSERT_TRUE(::CreateDirectoryW((base + L"\\a-sub \u00E9").c_str(), nullptr));
  // A hidden subfolder is still expected in the list.
  ASSERT_TRUE(::SetFileAttributesW((base + L"\\a-sub \u00E9").c_str(), FILE_ATTRIBUTE_HIDDEN));
  makeFile(base + L"\\file.txt", 1, FILE_ATTRIBUTE_NORMAL);
  std::vector<std::string> names = folders::subfolderNames(folder.path());
  // Sorted here, so the test does not depend on the order the names come in.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"a-sub \xC3\xA9", "b-sub"}));
  EXPECT_TRUE(folders::isFolder(folder.path() + "\\b-sub"));
  EXPECT_FALSE(folders::isFolder(folder.path() + "\\file.txt"));
  EXPECT_FALSE(folders::isFolder(folder.path() + "\\missing"));
  // NUL names a device, so it can be opened yet is no folder.
  EXPECT_FALSE(folders::isFolder("NUL"));
  wchar_t previous[MAX_PATH];
  ASSERT_GT(::GetCurrentDirectoryW(MAX_PATH, previous), 0u);
  // Changed for the whole process, and put back before the assertions, which could leave the test
  // early.
  ASSERT_TRUE(::SetCurrentDirectoryW((base + L"\\b-sub").c_str()));
  const std::optional<std::string> current = folders::currentFolder();
  ::SetCurrentDirectoryW(previous);
  ASSERT_TRUE(current.has_value());
  // Comparing just the end keeps the check free of how the system spells the way to the temporary
  // folder.
  EXPECT_TRUE(current->ends_with("\\b-sub")) << *current;
}

TEST(WindowsBackendTest, TheProgramsFolderHoldsTheProgram) {
  // The check looks for the test program under its fixed file name, so renaming the build target
  // means changing the name here.
  const std::u16string folder = folderOfRunningProgram();
  EXPECT_TRUE(
      std::filesystem::exists(std::filesystem::path(wideOf(folder)) / L"windows_backend_test.exe"));
}

}  // namespace
}  // namespace tessaview
