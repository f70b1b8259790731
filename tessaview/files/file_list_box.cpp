#include "tessaview/files/file_list_box.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/files/file_info.hpp"
#include "tessaview/files/internal/folder_entries.hpp"
#include "tessaview/files/internal/folder_reader.hpp"
#include "tessaview/files/internal/look_up_pool.hpp"
#include "tessaview/files/internal/pattern_matcher.hpp"
#include "tessaview/files/internal/repeated_names.hpp"
#include "tessaview/files/internal/stable_array.hpp"

namespace tessaview {

// The entries of one enumeration whose names match, each with its look-up: each name's bytes
// as the folder gave them (NUL-terminated), decoded once its row is known to stand. The
// look-ups run on the pool's workers while the folder is still being read, so the entries and
// their bytes are kept where they never move.
struct FileListBox::Enumeration {
  struct Entry {
    const char* bytes;  // NUL-terminated
    uint32_t byteLength;
    uint32_t nameLength;  // in UTF-16 units, once decoded
    unsigned char type;   // the directory entry's DT_ type
    bool ascii;           // decoded unit for byte
    bool repeated;        // an earlier entry has the same name
    FolderReader::EntryLookUp found;

    std::string_view name() const { return {bytes, byteLength}; }
  };
  explicit Enumeration(std::string folderBytes) : folder(std::move(folderBytes)) {}

  FolderReader folder;
  bool entriesRead = false;
  StableBytes bytes;
  StableArray<Entry> entries;
  // Beside the entries, so that sharing out the names by hash reads 4 bytes an entry.
  StableArray<uint32_t> nameHashes;
};

namespace {

bool isDotOrDotDot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

bool isAscii(std::string_view bytes) {
  for (const char byte : bytes)
    if (static_cast<unsigned char>(byte) >= 0x80) return false;
  return true;
}

// Folders below this many files are looked up on the calling thread alone: waking a worker
// costs more than it saves.
constexpr std::size_t kThreadedFrom = 512;
// Look-ups timed on the calling thread before the rest is shared out, and the time per look-up
// above which the file system is taken to be slow (a network share, FUSE): deeper concurrency
// then overlaps the waits.
constexpr std::size_t kProbeLookUps = 32;
constexpr auto kSlowLookUp = std::chrono::microseconds(200);

// A file of the folder, or an entry whose look-up failed and whose row raises that failure.
bool isListed(const FolderReader::EntryLookUp& result) {
  switch (result.kind) {
    case FolderReader::EntryKind::File:
      return (result.details.attributes & attribute::System) == 0;
    case FolderReader::EntryKind::Failed:
      return true;
    case FolderReader::EntryKind::Gone:
    case FolderReader::EntryKind::NotAFile:
      return false;
  }
  return false;
}

// Visits every entry that is not a folder, in the folder's own order; an entry that says it
// is a folder is out before its name is even decoded.
template <typename Visit>
void readEntries(int folderFd, const std::string& folderBytes, Visit visit,
                 const ListingProgressHook& progress, std::chrono::nanoseconds interval,
                 std::chrono::steady_clock::time_point started) {
  FolderEntries entries(folderFd);
  int64_t read = 0;
  auto lastReport = std::chrono::steady_clock::now();
  std::string_view name;
  unsigned char type = DT_UNKNOWN;
  for (;;) {
    if (progress && read % 1024 == 0) {
      const auto now = std::chrono::steady_clock::now();
      if (now - lastReport >= interval) {
        lastReport = now;
        progress({ListingProgress::Stage::Reading, read, -1, now - started});
      }
    }
    const int got = entries.next(name, type);
    // A folder removed since it was opened answers ENOENT, which is 76.
    if (got < 0) throwFromErrno(-got, toDisplayUtf8(decodeFileName(folderBytes)));
    if (got == 0) break;
    ++read;
    if (type == DT_DIR || isDotOrDotDot(name.data())) continue;
    visit(name, type);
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

namespace {

// How the look-ups of a folder being read are shared out: from which entry on the workers take
// them, in batches of which size, and how often the entries read are handed to them.
struct LookUpPlan {
  std::size_t streamFrom = SIZE_MAX;  // no stream: looked up once the folder is read
  LookUpPool::Shape shape;
  std::size_t offerEvery = 256;
};

}  // namespace

void FileListBox::readMatching(Enumeration& enumeration, const std::u16string& pattern) const {
  listingStarted_ = std::chrono::steady_clock::now();
  const PatternMatcher matcher(pattern);
  const FolderReader& folder = enumeration.folder;
  folder.prepareForLookUps();
  // Built here and moved in at the end, so that a failure leaves the enumeration unread.
  StableBytes bytes;
  StableArray<Enumeration::Entry> entries;
  StableArray<uint32_t> nameHashes;
  std::u16string decoded;  // a name not all ASCII, for the pattern
  const auto lookUp = [&entries, &folder](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      Enumeration::Entry& entry = entries[i];
      entry.found = folder.lookUpEntry(entry.bytes, entry.type);
    }
  };
  const std::function<void(std::size_t)> report = [this, &entries](std::size_t done) {
    if (progress_) {
      progress_({ListingProgress::Stage::LookingUp, static_cast<int64_t>(done),
                 static_cast<int64_t>(entries.size()),
                 std::chrono::steady_clock::now() - listingStarted_});
    }
  };

  // A folder of a few hundred files is looked up on this thread once it is read. A larger one
  // has its look-ups shared out while it is still being read: the first few are timed here, to
  // tell a slow file system (a network share, FUSE), whose look-ups want deeper concurrency.
  LookUpPlan plan;
  if (lookUpThreads_ > 1) {
    plan.streamFrom = 1;
    plan.shape = {1, std::min(lookUpThreads_, kMaxLookUpThreads), true};
    plan.offerEvery = 64;
  } else if (lookUpThreads_ == 0) {
    plan.streamFrom = kThreadedFrom;
  }
  std::optional<LookUpPool::Stream> stream;  // after the storage it reads, so destroyed first
  std::size_t offered = 0;
  const auto startStream = [&] {
    std::size_t first = 0;
    if (lookUpThreads_ == 0) {
      const auto start = std::chrono::steady_clock::now();
      lookUp(0, kProbeLookUps);
      first = kProbeLookUps;
      const bool slow = std::chrono::steady_clock::now() - start > kSlowLookUp * kProbeLookUps;
      plan.shape = slow ? LookUpPool::Shape{4, LookUpPool::kSlowThreads}
                        : LookUpPool::Shape{256, LookUpPool::localThreads()};
      plan.offerEvery = slow ? 64 : 256;
    }
    stream.emplace(LookUpPool::shared(), first, plan.shape, lookUp);
    offered = first;
  };

  readEntries(
      folder.fd(), folder.pathBytes(),
      [&](std::string_view name, unsigned char type) {
        // Decoded to be matched; the names are decoded for good once the rows are known.
        const bool ascii = isAscii(name);
        std::size_t nameLength = name.size();
        if (!ascii) {
          decoded = decodeFileName(name);
          nameLength = decoded.size();
        }
        if (!matcher.matchesEverything()) {
          if (ascii) decoded.assign(name.begin(), name.end());
          if (!matcher.matches(decoded)) return;
        }
        if (entries.size() >= UINT32_MAX - 1)
          throw RuntimeError(error::OutOfMemory, "too many files in one folder");
        char* const copy = bytes.append(name.size() + 1);
        std::copy(name.begin(), name.end(), copy);
        copy[name.size()] = '\0';
        Enumeration::Entry& entry = entries.emplaceBack();
        entry.bytes = copy;
        entry.byteLength = static_cast<uint32_t>(name.size());
        entry.nameLength = static_cast<uint32_t>(nameLength);
        entry.type = type;
        entry.ascii = ascii;
        nameHashes.emplaceBack() = RepeatedNames::hashOf(name);
        const std::size_t count = entries.size();
        if (stream) {
          if (count - offered >= plan.offerEvery) {
            stream->offer(count);
            offered = count;
          }
        } else if (count == plan.streamFrom) {
          startStream();
        }
      },
      progress_, progressInterval_, listingStarted_);

  if (stream) {
    stream->finish(entries.size(), report, progressInterval_);
  } else {
    LookUpPool::shared().run(0, entries.size(), {entries.size(), 1}, lookUp, report,
                             progressInterval_);
  }
  stream.reset();
  const std::size_t threads = threadsFor(entries.size());
  RepeatedNames::mark(
      nameHashes, [&entries](std::size_t i) { return entries[i].name(); },
      [&entries](std::size_t i) { entries[i].repeated = true; }, threads, threads);
  enumeration.bytes = std::move(bytes);
  enumeration.entries = std::move(entries);
  enumeration.nameHashes = std::move(nameHashes);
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
  const Enumeration& enumeration = *unsettled_;
  const FolderReader& folder = enumeration.folder;
  const std::size_t count = enumeration.entries.size();
  const auto listed = [&enumeration](std::size_t i) {
    const Enumeration::Entry& entry = enumeration.entries[i];
    return !entry.repeated && isListed(entry.found);
  };

  // Gathered in two passes over runs of entries, both shared out over the look-up threads
  // where the folder is large: what each run keeps, then each run's names and details written
  // at the place the runs before it leave.
  const std::size_t threads = threadsFor(count);
  const std::size_t runs = threads > 1 ? threads * 4 : 1;
  const std::size_t runLength = (count + runs - 1) / std::max<std::size_t>(runs, 1);
  struct Run {
    std::size_t begin = 0, end = 0;
    std::size_t kept = 0, units = 0;  // rows and name units in the run, then where they start
    bool someGone = false;
    std::vector<std::pair<uint32_t, int>> failures;
  };
  std::vector<Run> parts(runs);
  for (std::size_t r = 0; r < runs; ++r) {
    parts[r].begin = std::min(count, r * runLength);
    parts[r].end = std::min(count, parts[r].begin + runLength);
  }
  const auto overRuns = [&](const auto& work) {
    LookUpPool::shared().run(
        0, runs, {1, threads},
        [&](std::size_t begin, std::size_t end) {
          for (std::size_t r = begin; r < end; ++r) work(parts[r]);
        },
        {}, progressInterval_);
  };
  overRuns([&](Run& run) {
    for (std::size_t i = run.begin; i < run.end; ++i) {
      const Enumeration::Entry& entry = enumeration.entries[i];
      run.someGone = run.someGone || entry.found.kind == FolderReader::EntryKind::Gone;
      if (!listed(i)) continue;
      ++run.kept;
      run.units += entry.nameLength;
    }
  });
  std::size_t kept = 0;
  std::size_t totalLength = 0;
  bool someGone = false;
  for (Run& run : parts) {
    someGone = someGone || run.someGone;
    kept += std::exchange(run.kept, kept);
    totalLength += std::exchange(run.units, totalLength);
  }
  // Files vanish one by one; a folder that vanished as a whole is an error, not an empty list.
  if (someGone && folder.removed()) {
    throw RuntimeError(error::PathNotFound,
                       "folder removed: " + toDisplayUtf8(decodeFileName(folder.pathBytes())));
  }
  if (totalLength > UINT32_MAX) throw RuntimeError(error::OutOfMemory, "names too long");
  // Sized once: a grown buffer would keep up to as much again unused, for every name.
  std::u16string names(totalLength, u'\0');
  std::vector<std::pair<uint32_t, uint32_t>> nameSpans(kept);
  std::vector<FileDetails> details(kept);
  overRuns([&](Run& run) {
    std::size_t row = run.kept;
    std::size_t unit = run.units;
    for (std::size_t i = run.begin; i < run.end; ++i) {
      if (!listed(i)) continue;
      const Enumeration::Entry& entry = enumeration.entries[i];
      if (entry.found.kind == FolderReader::EntryKind::Failed)
        run.failures.emplace_back(static_cast<uint32_t>(row), entry.found.failure);
      nameSpans[row] = {static_cast<uint32_t>(unit), entry.nameLength};
      if (entry.ascii) {
        std::copy_n(entry.bytes, entry.byteLength,
                    names.begin() + static_cast<std::ptrdiff_t>(unit));
      } else {
        const std::u16string decoded = decodeFileName(entry.name());
        std::copy(decoded.begin(), decoded.end(),
                  names.begin() + static_cast<std::ptrdiff_t>(unit));
      }
      unit += entry.nameLength;
      details[row] = entry.found.details;
      ++row;
    }
  });
  std::vector<std::pair<uint32_t, int>> failures;
  for (const Run& run : parts)
    failures.insert(failures.end(), run.failures.begin(), run.failures.end());
  names_ = std::move(names);
  nameSpans_ = std::move(nameSpans);
  details_ = std::move(details);
  failures_ = std::move(failures);
  lookUpsReleased_ = false;
  unsettled_ = nullptr;
}

std::size_t FileListBox::threadsFor(std::size_t items) const {
  if (lookUpThreads_ > 1) return std::min(lookUpThreads_, kMaxLookUpThreads);
  if (lookUpThreads_ == 1 || items < kThreadedFrom) return 1;
  return LookUpPool::localThreads();
}

void FileListBox::checkIndex(int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= nameSpans_.size()) {
    throw RuntimeError(error::SubscriptOutOfRange, "List(" + std::to_string(index) + ")");
  }
}

int32_t FileListBox::ListCount() const {
  settle();
  return static_cast<int32_t>(nameSpans_.size());
}

std::u16string_view FileListBox::List(int32_t index) const {
  settle();
  checkIndex(index);
  const auto [offset, length] = nameSpans_[static_cast<std::size_t>(index)];
  return std::u16string_view(names_).substr(offset, length);
}

void FileListBox::prefetchLookUp(int32_t index) const noexcept {
  if (unsettled_ != nullptr || index < 0 || static_cast<std::size_t>(index) >= nameSpans_.size())
    return;
  const auto at = static_cast<std::size_t>(index);
  __builtin_prefetch(&nameSpans_[at]);
  if (at < details_.size()) __builtin_prefetch(&details_[at]);
}

void FileListBox::prefetchName(int32_t index) const noexcept {
  if (unsettled_ != nullptr || index < 0 || static_cast<std::size_t>(index) >= nameSpans_.size())
    return;
  const auto [offset, length] = nameSpans_[static_cast<std::size_t>(index)];
  // The first and the last unit: the row reads the name whole and its extension from the end.
  __builtin_prefetch(names_.data() + offset);
  if (length > 0) __builtin_prefetch(names_.data() + offset + length - 1);
}

void FileListBox::releaseLookUps() const noexcept {
  // Assigned from empty vectors: "= {}" would keep the capacity.
  details_ = std::vector<FileDetails>();
  failures_ = std::vector<std::pair<uint32_t, int>>();
  lookUpsReleased_ = true;
}

void FileListBox::checkLookUpsKept() const {
  if (lookUpsReleased_)
    throw RuntimeError(error::InvalidProcedureCall, "the look-ups of this listing were released");
}

const FileDetails& FileListBox::Details(int32_t index) const {
  settle();
  checkIndex(index);
  checkLookUpsKept();
  return details_[static_cast<std::size_t>(index)];
}

int FileListBox::LookUpFailure(int32_t index) const {
  settle();
  checkIndex(index);
  checkLookUpsKept();
  const auto at = std::lower_bound(failures_.begin(), failures_.end(),
                                   std::pair<uint32_t, int>(static_cast<uint32_t>(index), 0));
  return at != failures_.end() && at->first == static_cast<uint32_t>(index) ? at->second : 0;
}

}  // namespace tessaview
