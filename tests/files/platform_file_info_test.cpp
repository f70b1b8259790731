/*
 * Checks what looking up a file reports: its length, its modified time, its attribute bits and, on
 * failure, the error number and cause. Apart from the test of attributeFlags alone, the tests put
 * entries into a TempFolder, look them up through FileInfo::lookUp or FolderReader, and compare
 * with what they set. On Linux the attributes come from a stored record or the immutable flag
 * where these can be read, and otherwise from the mode and the name, so the tests of the first two
 * skip where the build or the file system lacks support.
 */
#include "tessaview/files/file_info.hpp"

#ifndef TESSAVIEW_WINDOWS
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/files/internal/dos_attributes.hpp"
#include "tessaview/files/internal/folder_reader.hpp"
#include "tests/support/error_number.hpp"
#include "tests/support/temp_folder.hpp"

namespace tessaview {
namespace {

using test::errorNumberOf;
using test::TempFolder;

std::u16string prefixOf(const TempFolder& folder) { return decodeFileName(folder.path() + "/"); }

std::string flagsOf(const TempFolder& folder, const std::string& name) {
  return toDisplayUtf8(FileInfo::attributeFlags(
      FileInfo::lookUp(prefixOf(folder), decodeFileName(name)).attributes));
}

TEST(FileInfoTest, AttributeFlagsPutEachLetterInItsPlace) {
  // Each letter has a fixed column, in the order r, h, s, a, and a blank stands for a clear bit,
  // so Hidden with System gives " hs " and not "hs".
  const struct {
    uint32_t attributes;
    const char* flags;
  } kCases[] = {
      {0, "    "},
      {attribute::Archive, "   a"},
      {attribute::ReadOnly, "r   "},
      {attribute::ReadOnly | attribute::Hidden | attribute::System | attribute::Archive, "rhsa"},
      {attribute::Hidden | attribute::System, " hs "},
      {attribute::Directory | 8 | 64 | 128, "    "},  // other bits do not show
  };
  for (const auto& row : kCases)
    EXPECT_EQ(toDisplayUtf8(FileInfo::attributeFlags(row.attributes)), row.flags);
}

TEST(FileInfoTest, LengthIsExactFromEmptyToBeyondFourGigabytes) {
  const TempFolder folder;
  // The last two sizes catch a length cut to 32 bits: 3 GiB would turn negative as a signed
  // number, and 4 GiB + 5 would come out as 5. LL makes the shifts 64 bits wide, as 3 << 30 does
  // not fit an int.
  const struct {
    const char* name;
    int64_t size;
  } kSizes[] = {
      {"empty", 0}, {"small", 1234}, {"three-gib", 3LL << 30}, {"over-4gib", (4LL << 30) + 5}};
  for (const auto& row : kSizes) {
    folder.addFile(row.name, row.size);  // sparse: no disk space taken
    EXPECT_EQ(FileInfo::lookUp(prefixOf(folder), fromUtf8(row.name)).length, row.size) << row.name;
  }
}

TEST(FileInfoTest, ModifiedTimeKeepsSecondsAndNanosecondsOnBothSidesOfTheEpoch) {
  const TempFolder folder;
  folder.addFile("new", 0, 4'102'444'800, 0644, 123'456'789);  // 2100
  folder.addFile("old", 0, -2'000'000'000, 0644, 5);           // 1906, as old as ext4 keeps
#ifdef TESSAVIEW_WINDOWS
  constexpr long kTick = 100;  // Windows keeps times in 100 ns
#else
  constexpr long kTick = 1;
#endif
  const FileDetails recent = FileInfo::lookUp(prefixOf(folder), u"new");
  EXPECT_EQ(recent.modified.tv_sec, 4'102'444'800);
  // Dividing and multiplying by kTick cuts to whole ticks: 123456789 becomes 123456700 with a tick
  // of 100 and stays as it is with 1.
  EXPECT_EQ(recent.modified.tv_nsec, 123'456'789 / kTick * kTick);
  const FileDetails old = FileInfo::lookUp(prefixOf(folder), u"old");
  EXPECT_EQ(old.modified.tv_sec, -2'000'000'000);
  EXPECT_EQ(old.modified.tv_nsec, 5 / kTick * kTick);
}

TEST(FileInfoTest, DerivedAttributesComeFromOwnerWriteBitAndLeadingDot) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "Windows' attributes are the file's own, derived from nothing "
                  "(WindowsBackendTest.RowsCarryTheFilesOwnAttributes...)";
#endif
  // Owner write bit, not access(): these tests may run as root, to whom everything is writable.
  const TempFolder folder;
  // others-write has mode 0466, whose owner digit 4 lacks the write bit, so it shows r although
  // group and others may write. Mode 0000 can still be looked up, since stat needs no rights to
  // the file itself. A dot hides a name only at its start, hence the blanks for "not.hidden.".
  const struct {
    const char* name;
    mode_t mode;
    const char* flags;
  } kCases[] = {
      {"plain.txt", 0644, "    "},  {"locked.txt", 0444, "r   "},  {"others-write", 0466, "r   "},
      {"write-only", 0200, "    "}, {"nothing", 0000, "r   "},     {".profile", 0644, " h  "},
      {".locked", 0400, "rh  "},    {"not.hidden.", 0644, "    "},
  };
  for (const auto& row : kCases) {
    folder.addFile(row.name, 0, 1'000'000'000, row.mode);
    EXPECT_EQ(flagsOf(folder, row.name), row.flags) << row.name;
  }
}

TEST(FileInfoTest, ImmutableFileIsReadOnlyWhateverItsMode) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "immutable files are Linux's inode flags";
#else
  if (!DosAttributes::readsStoredBits()) GTEST_SKIP() << "this build cannot tell immutable files";
  const TempFolder folder;
  folder.addFile("frozen", 0, 1'000'000'000, 0644);
  const int fd = ::open(folder.pathOf("frozen").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  int flags = 0;
  if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0) {
    ::close(fd);
    GTEST_SKIP() << "the file system has no inode flags";
  }
  // Adds one bit to the flags just read, so that the others stay as they are and writing flags
  // back later undoes exactly this change.
  const int frozen = flags | FS_IMMUTABLE_FL;
  if (::ioctl(fd, FS_IOC_SETFLAGS, &frozen) != 0) {
    ::close(fd);
    GTEST_SKIP() << "setting the immutable flag needs CAP_LINUX_IMMUTABLE";
  }
  const std::string seen = flagsOf(folder, "frozen");
  ::ioctl(fd, FS_IOC_SETFLAGS, &flags);  // before any assertion, so that the folder can go
  ::close(fd);
  EXPECT_EQ(seen, "r   ");
#endif
}

TEST(FileInfoTest, FolderHasTheDirectoryBitAndLinksGiveTheirTarget) {
  const TempFolder folder;
  folder.addFolder("sub");
  folder.addFile("target", 77, 1'234'567'890, 0444);
  EXPECT_EQ(FileInfo::lookUp(prefixOf(folder), u"sub").attributes & attribute::Directory,
            attribute::Directory);
  EXPECT_EQ(FileInfo::lookUp(prefixOf(folder), u"target").attributes & attribute::Directory, 0u);
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "the links' part: a Windows fixture makes no symbolic links (they need a "
                  "privilege there)";
#endif
  folder.addLink(".link", "target");
  const FileDetails linked = FileInfo::lookUp(prefixOf(folder), u".link");
  // A symbolic link's own size is the length of its target text, 6 for "target", so 77 shows that
  // the link was followed.
  EXPECT_EQ(linked.length, 77);
  EXPECT_EQ(linked.modified.tv_sec, 1'234'567'890);
  // Read-only from the target's mode, hidden from the link's own name.
  EXPECT_EQ(toDisplayUtf8(FileInfo::attributeFlags(linked.attributes)), "rh  ");
}

TEST(FileInfoTest, FullPathAndFolderReaderGiveTheSameDetails) {
  const TempFolder folder;
#ifdef TESSAVIEW_WINDOWS
  const std::string bytes = "caf\xC3\xA9";  // Windows' names are UTF-16
#else
  const std::string bytes = "caf\xE9";  // not UTF-8
#endif
  folder.addFile(bytes, 42, 1'500'000'000, 0444, 7);
  // Decoding must lose nothing: lookUp has to get from this UTF-16 name back to the same bytes, on
  // Linux with the lone 0xE9, or it finds no file.
  const std::u16string name = decodeFileName(bytes);
  const FileDetails byPrefix = FileInfo::lookUp(prefixOf(folder), name);
  const FileDetails byPath = FileInfo::lookUp(prefixOf(folder) + name);
  const FileDetails byReader = FolderReader(prefixOf(folder)).lookUp(name);
  for (const FileDetails& details : {byPath, byReader}) {
    EXPECT_EQ(details.length, byPrefix.length);
    EXPECT_EQ(details.modified.tv_sec, byPrefix.modified.tv_sec);
    EXPECT_EQ(details.modified.tv_nsec, byPrefix.modified.tv_nsec);
    EXPECT_EQ(details.attributes, byPrefix.attributes);
  }
  // Agreement alone would also hold if the three lookups were wrong alike, so one of them is tied
  // to the size that was written.
  EXPECT_EQ(byPrefix.length, 42);
}

TEST(FileInfoTest, FailuresHaveTheirNumbers) {
  const TempFolder folder;
  folder.addFile("file");
#ifndef TESSAVIEW_WINDOWS
  folder.addLink("dangling", "missing");
  folder.addLink("loop", "loop");
#endif
  const std::u16string prefix = prefixOf(folder);
  // The cause is the system's own word where a system call failed, and none where our own
  // check refused the name.
  const struct {
    std::u16string name;
    int number;
    const char* cause;
  } kCases[] = {
#ifdef TESSAVIEW_WINDOWS
      // Windows names no missing component apart from a file in the way, and its own words
      // (nullptr: any) are the cause; an unpaired surrogate is a name like any other there.
      {u"missing", error::FileNotFound, nullptr},
      {u"file/inside", error::FileNotFound, nullptr},
      {std::u16string(u"nul\0name", 8), error::BadFileNameOrNumber, ""},
      {u"lone\xD800", error::FileNotFound, nullptr},
#else
      {u"missing", error::FileNotFound, "No such file or directory"},
      {u"dangling", error::FileNotFound, "No such file or directory"},
      {u"file/inside", error::PathNotFound, "Not a directory"},
      {u"loop", error::PathFileAccessError, "Too many levels of symbolic links"},
      {std::u16string(u"nul\0name", 8), error::BadFileNameOrNumber, ""},
      {u"lone\xD800", error::BadFileNameOrNumber, ""},
#endif
  };
  for (const auto& row : kCases) {
    EXPECT_EQ(errorNumberOf([&] { (void)FileInfo::lookUp(prefix, row.name); }), row.number)
        << toDisplayUtf8(row.name);
    // errorNumberOf gives just the number, so this second lookup catches the error itself to see
    // its cause too. The FolderReader is built inside the try, so an error from its constructor is
    // judged the same way.
    try {
      (void)FolderReader(prefix).lookUp(row.name);
      ADD_FAILURE() << "found " << toDisplayUtf8(row.name);
    } catch (const RuntimeError& failure) {
      EXPECT_EQ(failure.number(), row.number) << toDisplayUtf8(row.name);
      if (row.cause != nullptr) {
        EXPECT_EQ(failure.cause(), row.cause) << toDisplayUtf8(row.name);
      } else {
        EXPECT_FALSE(failure.cause().empty()) << toDisplayUtf8(row.name);
      }
    }
  }
  // A folder that does not exist counts as FileNotFound, like an absent file. On Linux both are
  // ENOENT, whereas file/inside above fails with ENOTDIR and gets PathNotFound.
  EXPECT_EQ(errorNumberOf([&] { (void)FileInfo::lookUp(prefix + u"gone/", u"file"); }),
            error::FileNotFound);
}

TEST(FileInfoTest, FifoIsLookedUpWithoutBeingOpened) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "FIFOs are POSIX's; Windows' devices are refused by name (WindowsBackendTest)";
#else
  const TempFolder folder;
  ASSERT_EQ(::mkfifo(folder.pathOf("pipe").c_str(), 0644), 0);
  // An open of a FIFO without a writer would block this test for ever.
  EXPECT_EQ(FileInfo::lookUp(prefixOf(folder), u"pipe").length, 0);
#endif
}

#ifndef TESSAVIEW_WINDOWS
// Records as a file server stores them beside a file, binary fields little-endian.
std::string record(const std::string& text, uint16_t version, uint32_t validFlags,
                   uint32_t attributes) {
  // The layout is text, NUL, padding to an even size, the version twice, padding to a multiple of
  // four, then the fields. Empty text with version 5 takes 1 + 1 + 4 + 2 bytes and 16 of fields,
  // 24 in all; "0x20" with version 3 takes 4 + 1 + 1 + 4 + 2 + 36 = 48.
  std::string blob = text;
  blob.push_back('\0');
  if (blob.size() % 2 != 0) blob.push_back('\0');
  const auto put16 = [&](uint16_t value) {
    blob.push_back(static_cast<char>(value & 0xFF));
    blob.push_back(static_cast<char>(value >> 8));
  };
  const auto put32 = [&](uint32_t value) {
    put16(static_cast<uint16_t>(value & 0xFFFF));
    put16(static_cast<uint16_t>(value >> 16));
  };
  put16(version);
  // The two copies have to agree: the version-mismatch case below holds 5 and 4 and is ignored.
  put16(version);
  while (blob.size() % 4 != 0) blob.push_back('\0');
  const std::size_t start = blob.size();
  std::size_t fields = 0;
  // Versions 1 and 2 leave validFlags unused, and version 2 has a zero word ahead of the
  // attributes. fields is the size of the whole block, including the words already written.
  switch (version) {
    case 1:
      put32(attributes);
      fields = 40;
      break;
    case 2:
      put32(0);
      put32(attributes);
      fields = 52;
      break;
    case 3:
      put32(validFlags);
      put32(attributes);
      fields = 36;
      break;
    case 4:
      put32(validFlags);
      put32(attributes);
      fields = 24;
      break;
    default:
      put32(validFlags);
      put32(attributes);
      fields = 16;
      break;
  }
  // Adds only what is left of the block: version 5 has 8 bytes written and gets 8 more. The filler
  // is not zero, so attributes read from the wrong place would be 0x11111111, whose lowest bit
  // shows as r.
  blob.resize(start + fields, '\x11');  // the sizes and times that follow
  return blob;
}
#endif

TEST(FileInfoTest, FileServerRecordGivesTheStoredBitsAndABadOneIsIgnored) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "a file server's records beside a file are read on Linux; Windows reads the "
                  "file's own attributes";
#else
  if (!DosAttributes::readsStoredBits())
    GTEST_SKIP() << "this build reads no stored attribute bits";
  const TempFolder folder;
  folder.addFile("probe");
  if (::setxattr(folder.pathOf("probe").c_str(), "user.DOSATTRIB", "0x20", 4, 0) != 0) {
    GTEST_SKIP() << "the file system keeps no user attributes (errno " << errno << ")";
  }
  // 0x21 is 0x20 | 0x01, archive and read-only. The truncated and header-only cases cut this same
  // record to 23 and 6 bytes.
  const std::string v5 = record("", 5, 1, 0x21);
  const struct {
    const char* name;
    // A usable record replaces the derived bits: v5-directory-bit shows four blanks although mode
    // 0444 alone gives r. In v3-attrib-not-valid-uses-text, validFlags is 0x10 without bit 1, so
    // 0x21 is passed over and the text "0x2" gives h. v4-attrib-not-valid-no-text has no text to
    // fall back on, so its bits are derived.
    std::string blob;
    const char* flags;
  } kCases[] = {
      {"hex", "0x22", " h a"},
      {"hex-nul", std::string("0x27\0", 5), "rhsa"},
      {"hex-upper", "0X3F", "rhsa"},
      {"v1", record("0x1", 1, 0, 0x20), "   a"},
      {"v2", record("0x20", 2, 0, 0x22), " h a"},
      {"v3", record("0x20", 3, 1, 0x26), " hsa"},
      {"v4", record("", 4, 1, 0x01), "r   "},
      {"v5", v5, "r  a"},
      // Byte for byte as a file server writes them: version 5 with an empty text, and
      // version 3 behind the text "0x20" (one byte of padding after its NUL).
      {"v5-as-stored",
       std::string("\0\0\x05\0\x05\0\0\0\x11\0\0\0\x22\0\0\0"
                   "\x80\x3a\x09\x5c\x22\x4b\xd9\x01",
                   24),
       " h a"},
      {"v3-as-stored",
       std::string("0x20\0\0\x03\0\x03\0\0\0\x11\0\0\0\x20\0\0\0", 20) + std::string(28, '\0'),
       "   a"},
      {"v5-directory-bit", record("", 5, 1, 0x10), "    "},
      {"v3-attrib-not-valid-uses-text", record("0x2", 3, 0x10, 0x21), " h  "},
      {".v5-dot-name", record("", 5, 1, 0x20), "   a"},  // stored bits replace the dot rule
      // Ignored: the bits are derived as for any file (mode 0444 gives "r").
      {"truncated-v5", v5.substr(0, v5.size() - 1), "r   "},
      {"header-only", v5.substr(0, 6), "r   "},
      {"version-6", record("", 6, 1, 0x02), "r   "},
      {"version-mismatch",
       std::string("\0\0\x05\0\x04\0\0\0\x01\0\0\0\x02\0\0\0\0\0\0\0\0\0\0\0", 24), "r   "},
      {"bad-hex", "0x2g", "r   "},
      {"no-prefix", "20", "r   "},
      {"empty-hex", "0x", "r   "},
      {"too-long-hex", "0x123456789", "r   "},
      {"v4-attrib-not-valid-no-text", record("", 4, 0, 0x02), "r   "},
  };
  for (const auto& row : kCases) {
    folder.addFile(row.name, 0, 1'000'000'000, 0644);
    // Passing data() with size() keeps the NULs inside a record. This has to come before the chmod
    // below: Linux asks for write access to the file to set a user attribute, so at mode 0444 an
    // ordinary user would be refused.
    ASSERT_EQ(::setxattr(folder.pathOf(row.name).c_str(), "user.DOSATTRIB", row.blob.data(),
                         row.blob.size(), 0),
              0);
    ASSERT_EQ(::chmod(folder.pathOf(row.name).c_str(), 0444), 0);
    EXPECT_EQ(flagsOf(folder, row.name), row.flags) << row.name;
  }
#endif
}

}  // namespace
}  // namespace tessaview
