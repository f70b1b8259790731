#include "tessaview/files/file_list_box.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/files/file_info.hpp"
#include "tessaview/files/internal/folder_reader.hpp"
#include "tessaview/files/internal/pattern_matcher.hpp"

namespace tessaview {

// The entries of one enumeration whose names match, before the per-entry checks.
struct FileListBox::Enumeration {
  struct Entry {
    std::u16string name;
    std::string bytes;
    unsigned char type;  // the directory entry's DT_ type
  };
  explicit Enumeration(std::string folderBytes) : folder(std::move(folderBytes)) {}

  FolderReader folder;
  bool entriesRead = false;
  std::vector<Entry> entries;
};

namespace {

// One getdents call fills this much; a folder of short names takes about one call per
// two thousand entries.
constexpr std::size_t kEntryBufferSize = 64 * 1024;

bool isDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

std::optional<mode_t> typeOfEntry(unsigned char type) {
  switch (type) {
    case DT_REG:
      return S_IFREG;
    case DT_FIFO:
      return S_IFIFO;
    case DT_SOCK:
      return S_IFSOCK;
    case DT_CHR:
      return S_IFCHR;
    case DT_BLK:
      return S_IFBLK;
    default:
      return std::nullopt;  // DT_LNK and DT_UNKNOWN need a look at the target
  }
}

// Visits every entry that is not a folder, in the folder's own order; an entry that says it
// is a folder is out before its name is even decoded.
template <typename Visit>
void readEntries(int folderFd, const std::string& folderBytes, Visit visit) {
  const auto buffer = std::make_unique_for_overwrite<char[]>(kEntryBufferSize);
  for (;;) {
    const ssize_t got = ::getdents64(folderFd, buffer.get(), kEntryBufferSize);
    // A folder removed since it was opened answers ENOENT, which is 76.
    if (got < 0) throwFromErrno(errno, toDisplayUtf8(decodeFileName(folderBytes)));
    if (got == 0) break;
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer.get() + at);
      at += entry->d_reclen;
      if (entry->d_type == DT_DIR || isDotOrDotDot(entry->d_name)) continue;
      visit(std::string_view(entry->d_name), entry->d_type);
    }
  }
  // Some file systems answer an empty read instead; a removed folder has no links left.
  struct stat folder {};
  if (::fstat(folderFd, &folder) == 0 && folder.st_nlink == 0) {
    throw RuntimeError(error::PathNotFound,
                       "folder removed: " + toDisplayUtf8(decodeFileName(folderBytes)));
  }
}

}  // namespace

std::shared_ptr<FileListBox::Enumeration> FileListBox::open(const std::u16string& path) {
  return std::make_shared<Enumeration>(FolderReader::pathBytesOf(path));
}

void FileListBox::readMatching(Enumeration& enumeration, const std::u16string& pattern) {
  const PatternMatcher matcher(pattern);
  std::vector<Enumeration::Entry> entries;
  readEntries(enumeration.folder.fd(), enumeration.folder.pathBytes(),
              [&](std::string_view bytes, unsigned char type) {
                std::u16string name = decodeFileName(bytes);
                if (!matcher.matches(name)) return;
                entries.push_back({std::move(name), std::string(bytes), type});
              });
  enumeration.entries = std::move(entries);
  enumeration.entriesRead = true;
}

void FileListBox::setPath(const std::u16string& path) {
  auto enumeration = open(path);
  path_ = path;
  unsettled_ = std::move(enumeration);
  names_.clear();
  nameSpans_.clear();
}

void FileListBox::setPattern(const std::u16string& pattern) {
  // Right after a Path, the folder it opened is read once, with this pattern.
  const bool openedUnread = unsettled_ && !unsettled_->entriesRead && unsettled_.use_count() == 1;
  std::shared_ptr<Enumeration> enumeration = openedUnread ? unsettled_ : open(path_);
  readMatching(*enumeration, pattern);
  pattern_ = pattern;
  unsettled_ = std::move(enumeration);
  names_.clear();
  nameSpans_.clear();
}

void FileListBox::settle() const {
  if (!unsettled_) return;
  if (!unsettled_->entriesRead) {
    // A copy of this box may share the opened folder; each reads it for itself.
    if (unsettled_.use_count() > 1)
      unsettled_ = std::make_shared<Enumeration>(unsettled_->folder.pathBytes());
    readMatching(*unsettled_, pattern_);
  }
  const std::shared_ptr<Enumeration> enumeration = std::exchange(unsettled_, nullptr);
  const FolderReader& folder = enumeration->folder;
  names_.clear();
  nameSpans_.clear();
  // Sized once: a grown buffer would keep up to as much again unused, for every name.
  std::size_t totalLength = 0;
  for (const Enumeration::Entry& entry : enumeration->entries) totalLength += entry.name.size();
  names_.reserve(totalLength);
  nameSpans_.reserve(enumeration->entries.size());
  for (Enumeration::Entry& entry : enumeration->entries) {
    std::optional<mode_t> type = typeOfEntry(entry.type);
    if (!type) type = folder.targetType(entry.bytes);  // one statx, links and unknown types only
    // A link that leads nowhere, or an entry gone since the enumeration, is simply not a file
    // of the folder.
    if (!type || S_ISDIR(*type)) continue;
    const std::optional<uint32_t> bits = folder.storedAttributes(entry.bytes, *type);
    if (bits && (*bits & attribute::System) != 0) continue;
    nameSpans_.push_back(
        {static_cast<uint32_t>(names_.size()), static_cast<uint32_t>(entry.name.size())});
    names_ += entry.name;
  }
}

int32_t FileListBox::ListCount() const {
  settle();
  return static_cast<int32_t>(nameSpans_.size());
}

std::u16string_view FileListBox::List(int32_t index) const {
  settle();
  if (index < 0 || static_cast<std::size_t>(index) >= nameSpans_.size()) {
    throw RuntimeError(error::SubscriptOutOfRange, "List(" + std::to_string(index) + ")");
  }
  const auto [offset, length] = nameSpans_[static_cast<std::size_t>(index)];
  return std::u16string_view(names_).substr(offset, length);
}

}  // namespace tessaview
