#include "tessaview/files/file_list_box.hpp"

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
#include "tessaview/files/internal/stable_bytes.hpp"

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
    bool given;           // the folder's listing gave the look-up itself (Windows)
    FolderReader::EntryLookUp found;

    std::string_view name() const { return {bytes, byteLength}; }
  };

  // The entries read so far, and each name's hash beside them, so that sharing out the names
  // by hash reads 4 bytes an entry. One thread adds; the look-up workers reach the entries it
  // has handed them.
  struct Entries {
    std::size_t size() const { return list.size(); }
    Entry& operator[](std::size_t i) { return list[i]; }
    const Entry& operator[](std::size_t i) const { return list[i]; }
    void add(std::string_view name, unsigned char type, bool ascii, std::size_t nameLength,
             const FolderReader::EntryLookUp* found) {
      if (list.size() >= UINT32_MAX - 1)
        throw RuntimeError(error::OutOfMemory, "too many files in one folder");
      char* const copy = bytes.append(name.size() + 1);
      std::copy(name.begin(), name.end(), copy);
      copy[name.size()] = '\0';
      Entry& entry = list.emplaceBack();
      entry.bytes = copy;
      entry.byteLength = static_cast<uint32_t>(name.size());
      entry.nameLength = static_cast<uint32_t>(nameLength);
      entry.type = type;
      entry.ascii = ascii;
      entry.given = found != nullptr;
      if (found != nullptr) entry.found = *found;
      hashes.emplaceBack() = RepeatedNames::hashOf(name);
    }

    StableBytes bytes;
    StableArray<Entry> list;
    StableArray<uint32_t> hashes;
  };

  explicit Enumeration(std::string folderBytes) : folder(std::move(folderBytes)) {}

  FolderReader folder;
  bool entriesRead = false;
  // Its entries began to be read: a read that failed or was stopped has moved the folder's
  // position, so the next read opens the folder anew.
  bool readBegun = false;
  Entries entries;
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

// Folders on a local disk below this many files are looked up on the calling thread alone:
// waking a worker costs more than it saves.
constexpr std::size_t kThreadedFrom = 512;
// The first look-ups of a folder whose file system is not known to wait on a server are timed
// on the calling thread as its entries come, and the time above which one is taken to wait (a
// share or a disk the system does not name as such). Once a few of them have waited, deeper
// concurrency overlaps the waits from the next file on: a few, not one, because on a busy
// machine a local look-up that the scheduler put off for a time slice waits as long.
constexpr std::size_t kProbeLookUps = 8;
constexpr auto kSlowLookUp = std::chrono::microseconds(200);
constexpr int kSlowProbesToWait = 3;
// Where look-ups wait: one file a batch over many threads, offered as soon as a few are read,
// so that even a folder of a few files has its waits overlapped.
constexpr std::size_t kSlowBatch = 1;
constexpr std::size_t kSlowOfferEvery = 4;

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
void readEntries(const FolderReader& folder, Visit visit, const ListingProgressHook& progress,
                 std::chrono::nanoseconds interval, std::chrono::steady_clock::time_point started) {
  const std::string& folderBytes = folder.pathBytes();
  FolderEntries entries(folder.handle());
  int64_t read = 0;
  ProgressThrottle throttle(progress, interval, started, 1024);
  std::string_view name;
  unsigned char type = DT_UNKNOWN;
  for (;;) {
    throttle.step(ListingProgress::Stage::Reading, read);
    const int got = entries.next(name, type);
    // A folder removed since it was opened answers ENOENT, which is 76.
    if (got < 0) throwFromErrno(-got, toDisplayUtf8(decodeFileName(folderBytes)));
    if (got == 0) break;
    ++read;
    if (type == DT_DIR || isDotOrDotDot(name.data())) continue;
    visit(name, type, entries.found());
  }
  // Some file systems answer an empty read instead; a removed folder has no links left.
  if (folder.removed()) {
    throw RuntimeError(error::PathNotFound,
                       "folder removed: " + toDisplayUtf8(decodeFileName(folderBytes)));
  }
}

}  // namespace

std::shared_ptr<FileListBox::Enumeration> FileListBox::open(const std::u16string& path) {
  return std::make_shared<Enumeration>(FolderReader::pathBytesOf(path));
}

namespace {

// The look-ups of a folder being read. Where each look-up is a request to a server (FUSE, a
// network file system) they are shared out over many threads from the first file on, whatever
// the folder's size. Elsewhere the first few are made and timed on the calling thread as the
// entries come: look-ups that wait are shared out the same way from there on; fast ones go on
// as on a local disk, where a folder of a few hundred files is looked up on the calling thread
// once it is read and a larger one has its look-ups shared out while it is still being read. A
// forced thread count shares out every folder's look-ups, one file a batch, from the first
// entry on.
class StreamedLookUps {
 public:
  using LookUp = std::function<void(std::size_t, std::size_t)>;
  StreamedLookUps(std::size_t forcedThreads, bool looksUpByRequest, LookUp lookUp)
      : lookUp_(std::move(lookUp)) {
    if (forcedThreads > 1) {
      streamFrom_ = 1;
      shape_ = {1, forcedThreads, true};
      offerEvery_ = 64;
    } else if (forcedThreads == 0 && looksUpByRequest) {
      waiting();
      streamFrom_ = 1;
    } else if (forcedThreads == 0) {
      probing_ = true;
      streamFrom_ = kThreadedFrom;
      shape_ = {256, LookUpPool::localThreads()};
    }
  }

  // `count` entries are read and may be looked up.
  void read(std::size_t count) {
    if (stream_) {
      if (count - offered_ < offerEvery_) return;
      stream_->offer(count);
      offered_ = count;
    } else if (probing_) {
      probe(count);
    } else if (count == streamFrom_) {
      start(count);
    }
  }

  // All `count` entries are read: returns once every one is looked up, with progress on the
  // calling thread.
  void finish(std::size_t count, const std::function<void(std::size_t)>& report,
              std::chrono::nanoseconds interval) {
    if (stream_) {
      stream_->finish(count, report, interval);
      stream_.reset();
    } else {
      LookUpPool::shared().run(lookedUp_, count, {count, 1}, lookUp_, report, interval);
    }
  }

 private:
  void waiting() {
    shape_ = {kSlowBatch, LookUpPool::kSlowThreads};
    offerEvery_ = kSlowOfferEvery;
  }

  // The newest entry is looked up here and timed with those before it.
  void probe(std::size_t count) {
    const auto started = std::chrono::steady_clock::now();
    lookUp_(count - 1, count);
    if (std::chrono::steady_clock::now() - started > kSlowLookUp) ++slowProbes_;
    lookedUp_ = count;
    if (slowProbes_ >= kSlowProbesToWait) {
      probing_ = false;
      waiting();
      start(count);
    } else if (count == kProbeLookUps) {
      probing_ = false;
    }
  }

  void start(std::size_t count) {
    stream_.emplace(LookUpPool::shared(), lookedUp_, shape_, lookUp_);
    offered_ = lookedUp_;
    read(count);
  }

  LookUp lookUp_;
  std::size_t streamFrom_ = SIZE_MAX;  // none: looked up once the folder is read
  LookUpPool::Shape shape_;
  std::size_t offerEvery_ = 256;
  std::optional<LookUpPool::Stream> stream_;
  std::size_t offered_ = 0;
  bool probing_ = false;
  int slowProbes_ = 0;
  std::size_t lookedUp_ = 0;  // on the calling thread, before any stream
};

}  // namespace

void FileListBox::readMatching(Enumeration& enumeration, const std::u16string& pattern) {
  listingStarted_ = std::chrono::steady_clock::now();
  const PatternMatcher matcher(pattern);
  const FolderReader& folder = enumeration.folder;
  folder.prepareForLookUps();
  enumeration.readBegun = true;
  // Built here and moved in at the end, so that a failure leaves the enumeration unread.
  Enumeration::Entries entries;
  std::u16string decoded;  // a name not all ASCII, for the pattern
  const std::function<void(std::size_t)> report = [this, &entries](std::size_t done) {
    if (progress_) {
      progress_({ListingProgress::Stage::LookingUp, static_cast<int64_t>(done),
                 static_cast<int64_t>(entries.size()),
                 std::chrono::steady_clock::now() - listingStarted_});
    }
  };
  {
    // Destroyed before the entries it reads, also when reading the folder fails.
    StreamedLookUps lookUps(std::min(lookUpThreads_, kMaxLookUpThreads), folder.looksUpByRequest(),
                            [this, &entries, &folder](std::size_t begin, std::size_t end) {
                              for (std::size_t i = begin; i < end; ++i) {
                                checkStopped();
                                Enumeration::Entry& entry = entries[i];
                                if (entry.given) continue;
                                entry.found = folder.lookUpEntry(entry.bytes, entry.type);
                              }
                            });
    readEntries(
        folder,
        [&](std::string_view name, unsigned char type, const FolderReader::EntryLookUp* found) {
          checkStopped();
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
          entries.add(name, type, ascii, nameLength, found);
          lookUps.read(entries.size());
        },
        progress_, progressInterval_, listingStarted_);
    lookUps.finish(entries.size(), report, progressInterval_);
  }
  const std::size_t threads = threadsFor(entries.size());
  RepeatedNames::mark(
      entries.hashes, [&entries](std::size_t i) { return entries[i].name(); },
      [&entries](std::size_t i) { entries[i].repeated = true; }, threads, threads);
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
  const bool openedUnread = unsettled_ && !unsettled_->entriesRead && !unsettled_->readBegun &&
                            unsettled_.use_count() == 1;
  std::shared_ptr<Enumeration> enumeration = openedUnread ? unsettled_ : open(path_);
  readMatching(*enumeration, pattern);
  pattern_ = pattern;
  unsettled_ = std::move(enumeration);
  names_.clear();
  nameSpans_.clear();
}

namespace {

// A run of entries that one thread gathers: first how many rows and name units it keeps, then,
// with those made into where its rows and names start, its rows.
struct GatherRun {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t rows = 0;
  std::size_t units = 0;
  bool someGone = false;
  std::vector<std::pair<uint32_t, int>> failures;  // (row, errno)
};

// `count` entries in runs of nearly equal length.
std::vector<GatherRun> runsOver(std::size_t count, std::size_t runs) {
  std::vector<GatherRun> over(runs);
  for (std::size_t r = 0; r < runs; ++r) {
    over[r].begin = count / runs * r + std::min(r, count % runs);
    over[r].end = count / runs * (r + 1) + std::min(r + 1, count % runs);
  }
  return over;
}

void forEachRun(std::vector<GatherRun>& runs, std::size_t threads,
                const std::function<void(GatherRun&)>& work) {
  LookUpPool::shared().runEach(runs.size(), threads, [&](std::size_t r) { work(runs[r]); });
}

}  // namespace

void FileListBox::settle() {
  if (!unsettled_) return;
  if (!unsettled_->entriesRead) {
    // A copy of this box may share the opened folder; each reads it for itself.
    if (unsettled_.use_count() > 1 || unsettled_->readBegun)
      unsettled_ = std::make_shared<Enumeration>(unsettled_->folder.pathBytes());
    readMatching(*unsettled_, pattern_);
  }
  gather(*unsettled_);
  rowsTaken_ = false;
  unsettled_ = nullptr;
}

void FileListBox::gather(const Enumeration& enumeration) {
  const Enumeration::Entries& entries = enumeration.entries;
  const auto listed = [&entries](std::size_t i) {
    return !entries[i].repeated && isListed(entries[i].found);
  };
  // Two passes over runs of entries, shared out over the look-up threads where the folder is
  // large: what each run keeps, then each run's names and details written where the runs
  // before it leave off.
  const std::size_t threads = threadsFor(entries.size());
  std::vector<GatherRun> runs = runsOver(entries.size(), threads > 1 ? threads * 4 : 1);
  forEachRun(runs, threads, [&](GatherRun& run) {
    for (std::size_t i = run.begin; i < run.end; ++i) {
      run.someGone = run.someGone || entries[i].found.kind == FolderReader::EntryKind::Gone;
      if (!listed(i)) continue;
      ++run.rows;
      run.units += entries[i].nameLength;
    }
  });
  std::size_t rows = 0;
  std::size_t units = 0;
  bool someGone = false;
  for (GatherRun& run : runs) {
    someGone = someGone || run.someGone;
    rows += std::exchange(run.rows, rows);
    units += std::exchange(run.units, units);
  }
  // Files vanish one by one; a folder that vanished as a whole is an error, not an empty list.
  const FolderReader& folder = enumeration.folder;
  if (someGone && folder.removed()) {
    throw RuntimeError(error::PathNotFound,
                       "folder removed: " + toDisplayUtf8(decodeFileName(folder.pathBytes())));
  }
  if (units > UINT32_MAX) throw RuntimeError(error::OutOfMemory, "names too long");
  // Sized once: a grown buffer would keep up to as much again unused, for every name. Made
  // unset: the runs below write every element.
  UnsetVector<char16_t> names(units);
  UnsetVector<NameSpan> nameSpans(rows);
  UnsetVector<FileDetails> details(rows);
  forEachRun(runs, threads, [&](GatherRun& run) {
    std::size_t row = run.rows;
    std::size_t unit = run.units;
    for (std::size_t i = run.begin; i < run.end; ++i) {
      if (!listed(i)) continue;
      const Enumeration::Entry& entry = entries[i];
      if (entry.found.kind == FolderReader::EntryKind::Failed)
        run.failures.emplace_back(static_cast<uint32_t>(row), entry.found.failure);
      nameSpans[row] = {static_cast<uint32_t>(unit), entry.nameLength};
      const auto to = names.begin() + static_cast<std::ptrdiff_t>(unit);
      if (entry.ascii) {
        std::copy_n(entry.bytes, entry.byteLength, to);
      } else {
        const std::u16string decoded = decodeFileName(entry.name());
        std::copy(decoded.begin(), decoded.end(), to);
      }
      unit += entry.nameLength;
      details[row] = entry.found.details;
      ++row;
    }
  });
  std::vector<std::pair<uint32_t, int>> failures;
  for (const GatherRun& run : runs)
    failures.insert(failures.end(), run.failures.begin(), run.failures.end());
  names_ = std::move(names);
  nameSpans_ = std::move(nameSpans);
  details_ = std::move(details);
  failures_ = std::move(failures);
}

std::size_t FileListBox::threadsFor(std::size_t items) const {
  if (lookUpThreads_ > 1) return std::min(lookUpThreads_, kMaxLookUpThreads);
  if (lookUpThreads_ == 1 || items < kThreadedFrom) return 1;
  return LookUpPool::localThreads();
}

void FileListBox::checkStopped() const {
  if (stop_ != nullptr && stop_->load(std::memory_order_relaxed))
    throw RuntimeError(error::UserInterrupt, "the listing was stopped");
}

void FileListBox::checkIndex(int32_t index) const {
  if (index < 0 || static_cast<std::size_t>(index) >= nameSpans_.size()) {
    throw RuntimeError(error::SubscriptOutOfRange, "List(" + std::to_string(index) + ")");
  }
}

int32_t FileListBox::ListCount() {
  settle();
  return static_cast<int32_t>(nameSpans_.size());
}

std::u16string_view FileListBox::List(int32_t index) {
  settle();
  checkIndex(index);
  const auto [offset, length] = nameSpans_[static_cast<std::size_t>(index)];
  return std::u16string_view(names_.data() + offset, length);
}

FileListBox::Rows FileListBox::takeRows() {
  settle();
  if (rowsTaken_)
    throw RuntimeError(error::InvalidProcedureCall, "the rows of this listing were taken");
  Rows rows;
  rows.names_ = names_.data();
  rows.spans_ = std::span<const NameSpan>(nameSpans_.data(), nameSpans_.size());
  // Swapped with empty vectors: a cleared one would keep its capacity.
  rows.details_.swap(details_);
  rows.failures_.swap(failures_);
  rowsTaken_ = true;
  return rows;
}

FileListBox::Rows::Row FileListBox::Rows::operator[](std::size_t index) const {
  int failure = 0;
  if (!failures_.empty()) {
    const auto at = std::lower_bound(failures_.begin(), failures_.end(),
                                     std::pair<uint32_t, int>(static_cast<uint32_t>(index), 0));
    if (at != failures_.end() && at->first == static_cast<uint32_t>(index)) failure = at->second;
  }
  return {name(index), failure == 0 ? &details_[index] : nullptr, failure};
}

void FileListBox::Rows::fetchSpanAndDetails(int32_t index) const noexcept {
  const auto at = static_cast<std::size_t>(index);
  __builtin_prefetch(&spans_[at]);
  __builtin_prefetch(&details_[at]);
}

void FileListBox::Rows::fetchName(int32_t index) const noexcept {
  const auto [offset, length] = spans_[static_cast<std::size_t>(index)];
  // The first and the last unit: the row reads the name whole and its extension from the end.
  __builtin_prefetch(names_ + offset);
  if (length > 0) __builtin_prefetch(names_ + offset + length - 1);
}

}  // namespace tessaview
