#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "tessaview/files/file_info.hpp"
#include "tessaview/files/listing_progress.hpp"
#include "tessaview/tessaview_platform_export.hpp"

namespace tessaview {

// The file list box: lists the names of one folder's files that match a pattern.
// Setting Path or Pattern enumerates the folder anew; an error leaves the previous listing.
// It lists non-directory entries (FIFOs, sockets and devices too, never opened), hidden ones
// included, those with the system attribute left out, each name once. Symbolic links to files
// are listed; links to folders, dangling and looping links are not. Names come in the folder's
// own order; there is no limit on their number. Where only a file server's records can carry
// the system attribute, every file's record is read, so a file is listed or left out the same way
// whatever the pattern and whatever else the folder holds.
// Errors come from setPath and setPattern: setPath opens the folder and the Pattern set right
// after it reads the folder, once. Only when a Path is read back without a Pattern after it do
// ListCount and List read the folder, and raise what reading raises.
class TESSAVIEW_PLATFORM_EXPORT FileListBox {
 public:
  const std::u16string& Path() const { return path_; }
  // An empty text is the current folder. Raises 76 (missing, or not a folder), 70 (not
  // readable), 52 (NUL or a text that cannot be encoded), or the errno's error.
  void setPath(const std::u16string& path);
  const std::u16string& Pattern() const { return pattern_; }
  // ";" separates patterns, spaces around each are trimmed, "*" any run, "?" one character,
  // letters without regard to case, "*" and "*.*" every name, an empty pattern "*".
  void setPattern(const std::u16string& pattern);

  // Read the folder first where a Path was set without a Pattern after it, raising what
  // reading raises.
  int32_t ListCount();
  // Index from 0 to ListCount() - 1; any other index raises error 9. The name stays valid until
  // the next Path or Pattern.
  std::u16string_view List(int32_t index);

  class Rows;
  // Hands over what the listing's look-ups found, for building its rows: each name with its
  // details, or with the errno of a look-up that failed. Reads the folder where ListCount
  // would, with the same errors; once taken, the box keeps only the names (a row costs 32 bytes
  // less) and taking them again raises error 5, until the next Path or Pattern.
  Rows takeRows();

  // Reports the progress of reading and looking up, at most once per interval; see
  // ListingProgress.
  void setProgressHook(ListingProgressHook hook,
                       std::chrono::nanoseconds interval = kProgressInterval) {
    progress_ = std::move(hook);
    progressInterval_ = interval;
  }
  // A flag that stops a listing under way once set (from any thread): reading the folder and
  // looking its files up end within a look-up, every look-up thread stops, and the Path or
  // Pattern that listed raises 18 with the box as it was before. Null (the default): no stop.
  // The flag must outlive every listing of the box.
  void setStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }

  // How many threads share the look-ups. 0, the default: the listing chooses (where look-ups
  // wait on a server, many threads from the first file on; on a local disk the calling thread
  // alone below a few hundred files, the look-up pool's threads above). 1: the calling
  // thread alone. N above 1: N threads (at most kMaxLookUpThreads) one file a batch, whatever
  // the folder's size, so that a small folder's look-ups run on the workers too, for comparing
  // the threaded listing with the single-threaded one on every kind of folder.
  void setLookUpThreads(std::size_t threads) { lookUpThreads_ = threads; }
  std::size_t lookUpThreads() const { return lookUpThreads_; }
  static constexpr std::size_t kMaxLookUpThreads = 64;
  // Look-ups on the calling thread alone, for comparing with the threaded listing.
  void setSingleThreaded(bool singleThreaded) { setLookUpThreads(singleThreaded ? 1 : 0); }

 private:
  struct Enumeration;
  // Opens the folder: raises 76, 70, 52 or the errno's error. Its entries are read by
  // readMatching, so that a Path followed by a Pattern reads the folder once.
  static std::shared_ptr<Enumeration> open(const std::u16string& path);
  // Reads the folder's entries, keeps those whose names match and looks each up (on the
  // look-up workers while the folder is still being read, where it is large); raises every
  // error of reading. A look-up's failure is kept with its entry, for settle().
  void readMatching(Enumeration& enumeration, const std::u16string& pattern);
  // Leaves out the entries gone, folders, links that lead nowhere, to folders or in a loop, and
  // files with the system attribute, and keeps the names of the rest. Runs once, on the first
  // read after a change; raises what reading the folder raises, and 76 for a folder removed.
  void settle();
  // Keeps the names, details and failures of the entries that stand as files, in order.
  void gather(const Enumeration& enumeration);
  void checkIndex(int32_t index) const;
  // Raises 18 once the stop flag is set.
  void checkStopped() const;
  // The threads that share a job over `items` of this listing: 1 for a small one.
  std::size_t threadsFor(std::size_t items) const;

  std::u16string path_;
  std::u16string pattern_;
  std::shared_ptr<Enumeration> unsettled_;  // opened by the last Path or Pattern, not yet settled
  // Allocates without writing: a vector sized by it holds elements not yet set, which the
  // threads that gather the rows write (and so first touch, each its own part) before anything
  // reads them. Elements given a value are made as usual.
  template <typename T>
  struct UnsetAllocator : std::allocator<T> {
    using value_type = T;
    template <typename U>
    struct rebind {
      using other = UnsetAllocator<U>;
    };
    UnsetAllocator() = default;
    template <typename U>
    UnsetAllocator(const UnsetAllocator<U>&) noexcept {}
    template <typename U>
    void construct(U*) noexcept {
      static_assert(std::is_trivially_copyable_v<U> && std::is_trivially_destructible_v<U>);
    }
    template <typename U, typename... Arguments>
    void construct(U* place, Arguments&&... arguments) {
      ::new (static_cast<void*>(place)) U(std::forward<Arguments>(arguments)...);
    }
  };
  template <typename T>
  using UnsetVector = std::vector<T, UnsetAllocator<T>>;
  struct NameSpan {
    uint32_t offset;
    uint32_t length;
  };

  // The names one after another, and where each lies: a listing of a million files keeps
  // a few bytes per name beside its text.
  UnsetVector<char16_t> names_;
  UnsetVector<NameSpan> nameSpans_;
  UnsetVector<FileDetails> details_;                // one per name, until the rows are taken
  std::vector<std::pair<uint32_t, int>> failures_;  // (index, errno), by index
  bool rowsTaken_ = false;
  ListingProgressHook progress_;
  std::chrono::nanoseconds progressInterval_ = kProgressInterval;
  std::size_t lookUpThreads_ = 0;
  const std::atomic<bool>* stop_ = nullptr;
  // When the entries of the listing under way began to be read, for its progress reports.
  std::chrono::steady_clock::time_point listingStarted_;
};

// The rows of one listing, by the index List takes: each file's name, and its details or the
// errno of its failed look-up. The names are the box's, valid until its next Path or Pattern;
// the details are the view's own.
class FileListBox::Rows {
 public:
  struct Row {
    std::u16string_view name;
    const FileDetails* details;  // null where the look-up failed
    int failure;                 // that look-up's errno, else 0
  };

  std::size_t size() const { return spans_.size(); }
  std::u16string_view name(std::size_t index) const {
    const NameSpan span = spans_[index];
    return std::u16string_view(names_ + span.offset, span.length);
  }
  Row operator[](std::size_t index) const;

  // Visits the rows at the indexes of `order`, in that order, as visit(position in order, row).
  // A caller that builds rows in an order other than the folder's (by name) reads them out of
  // the order they lie in: the fetches of the rows some places ahead are begun early, so that
  // they no longer wait row by row.
  template <typename Visit>
  void forEachInOrder(std::span<const int32_t> order, Visit&& visit) const {
    for (std::size_t done = 0; done < order.size(); ++done) {
      if (done + kFetchAhead < order.size()) fetchSpanAndDetails(order[done + kFetchAhead]);
      if (done + kNameFetchAhead < order.size()) fetchName(order[done + kNameFetchAhead]);
      visit(done, (*this)[static_cast<std::size_t>(order[done])]);
    }
  }

 private:
  friend class FileListBox;
  // How many places ahead a row's span and details, and then (once its span has come) its
  // name, are fetched.
  static constexpr std::size_t kFetchAhead = 16;
  static constexpr std::size_t kNameFetchAhead = 8;
  void fetchSpanAndDetails(int32_t index) const noexcept;
  void fetchName(int32_t index) const noexcept;

  const char16_t* names_ = nullptr;
  std::span<const NameSpan> spans_;
  UnsetVector<FileDetails> details_;                // one per name
  std::vector<std::pair<uint32_t, int>> failures_;  // (index, errno), by index
};

}  // namespace tessaview
