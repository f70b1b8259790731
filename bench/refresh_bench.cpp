// The control's refresh and column click, each beside its baseline over the same data:
//   refresh  vs  readdir + one fstatat per file (the floor of any listing with sizes and dates),
//                and vs the same with the statx calls shared out over threads (the parallel floor)
//   click    vs  std::stable_sort of the same 20-character keys in a plain array
//   the rows' name order  vs  std::sort of the same names
// and the memory a row costs after a refresh. The 1M cases run only when a --benchmark_filter
// picks them (for example --benchmark_filter=/1000000).

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/generated_folder.hpp"
#include "tessaview/automation/headless_container.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/control/internal/name_order.hpp"
#include "tessaview/control/tessaview.hpp"

namespace tessaview {
namespace {

std::vector<int> folderSizes() { return {10'000, 100'000, 1'000'000}; }

struct Listing {
  HeadlessContainer site;
  Tessaview control{site};
  Listing(const std::string& folder, const char16_t* pattern) {
    control.UserControl_InitProperties();
    control.setPattern(pattern);
    control.setPath(decodeFileName(folder));
  }
};

void BM_Floor(benchmark::State& state) {
  const std::string folder = bench::generatedFolder(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    DIR* dir = ::opendir(folder.c_str());
    std::vector<std::pair<std::string, off_t>> rows;
    while (const dirent* entry = ::readdir(dir)) {
      struct stat info;
      if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0 && !S_ISDIR(info.st_mode)) {
        rows.emplace_back(entry->d_name, info.st_size + info.st_mtime);
      }
    }
    ::closedir(dir);
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The parallel floor: readdir, then one statx per entry shared out over threads, as a plain
// program with nothing else to do would.
void BM_FloorThreaded(benchmark::State& state) {
  const std::string folder = bench::generatedFolder(static_cast<int>(state.range(0)));
  const auto threads = static_cast<std::size_t>(state.range(1));
  for (auto _ : state) {
    DIR* dir = ::opendir(folder.c_str());
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
    std::vector<std::pair<uint64_t, int64_t>> rows(names.size());
    std::atomic<std::size_t> next{0};
    const auto work = [&] {
      for (std::size_t i; (i = next.fetch_add(256)) < names.size();) {
        for (std::size_t j = i; j < std::min(names.size(), i + 256); ++j) {
          struct statx info {};
          if (::statx(::dirfd(dir), names[j].c_str(), 0, STATX_BASIC_STATS, &info) == 0)
            rows[j] = {info.stx_size, info.stx_mtime.tv_sec};
        }
      }
    };
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& thread : pool) thread.join();
    ::closedir(dir);
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void refresh(benchmark::State& state, const char16_t* pattern, bool singleThreaded = false) {
  const std::string folder = bench::generatedFolder(static_cast<int>(state.range(0)));
  Listing listing(folder, pattern);
  listing.control.setSingleThreadedListing(singleThreaded);
  for (auto _ : state) listing.control.Refresh();
  state.counters["rows"] = listing.control.ListItems()->Count();
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RefreshAll(benchmark::State& state) { refresh(state, u"*.*"); }
void BM_RefreshExeTxt(benchmark::State& state) { refresh(state, u"*.exe;*.txt"); }
// Look-ups on the listing's thread alone: the cost of the work itself, without the threads.
void BM_RefreshAllSingleThread(benchmark::State& state) { refresh(state, u"*.*", true); }

// One click per iteration on column range(1); clicks alternate the direction.
void BM_ColumnClick(benchmark::State& state) {
  const std::string folder = bench::generatedFolder(static_cast<int>(state.range(0)));
  Listing listing(folder, u"*.*");
  const auto header = listing.control.ColumnHeaders()->Item(static_cast<int32_t>(state.range(1)));
  for (auto _ : state) listing.control.listView().raiseColumnClick(header);
}

void BM_StableSortBaseline(benchmark::State& state) {
  using Key = std::array<char16_t, 20>;
  std::vector<Key> keys(static_cast<std::size_t>(state.range(0)));
  std::mt19937 random(42);
  for (Key& key : keys) {
    key.fill(u' ');
    const std::string digits = std::to_string(random() % 100000);
    std::copy(digits.begin(), digits.end(), key.end() - static_cast<std::ptrdiff_t>(digits.size()));
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Key> work = keys;
    state.ResumeTiming();
    std::stable_sort(work.begin(), work.end());
    benchmark::DoNotOptimize(work.data());
  }
}

// The names of a generated folder as a listing holds them, in the folder's order.
std::vector<std::u16string> folderNames(const std::string& folder) {
  std::vector<std::u16string> names;
  DIR* dir = ::opendir(folder.c_str());
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.push_back(decodeFileName(name));
  }
  ::closedir(dir);
  return names;
}

// The order a listing adds its rows in, beside a comparison sort of the same names.
void BM_NameOrder(benchmark::State& state) {
  const std::vector<std::u16string> owned =
      folderNames(bench::generatedFolder(static_cast<int>(state.range(0))));
  const std::vector<std::u16string_view> names(owned.begin(), owned.end());
  for (auto _ : state) benchmark::DoNotOptimize(orderGreatestFirst(names).data());
}

void BM_NameOrderBaseline(benchmark::State& state) {
  const std::vector<std::u16string> owned =
      folderNames(bench::generatedFolder(static_cast<int>(state.range(0))));
  const std::vector<std::u16string_view> names(owned.begin(), owned.end());
  for (auto _ : state) {
    std::vector<std::u16string_view> work = names;
    std::sort(work.begin(), work.end(), std::greater<>());
    benchmark::DoNotOptimize(work.data());
  }
}

// Bytes in use from the allocator: small blocks and the large ones it maps on their own.
std::size_t heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

void BM_MemoryPerRow(benchmark::State& state) {
  const std::string folder = bench::generatedFolder(static_cast<int>(state.range(0)));
  double bytesPerRow = 0;
  for (auto _ : state) {
    malloc_trim(0);
    const std::size_t before = heapInUse();
    {
      Listing listing(folder, u"*.*");
      const std::size_t after = heapInUse();
      bytesPerRow = static_cast<double>(after - before) / listing.control.ListItems()->Count();
    }
  }
  state.counters["bytes_per_row"] = bytesPerRow;
}

const bool registered = [] {
  for (int size : folderSizes()) {
    benchmark::RegisterBenchmark("Floor/readdir_fstatat", BM_Floor)
        ->Arg(size)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Floor/readdir_statx_threads", BM_FloorThreaded)
        ->Args({size, static_cast<int>(std::max(4U, std::thread::hardware_concurrency()))})
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Refresh/all", BM_RefreshAll)
        ->Arg(size)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Refresh/all_single_thread", BM_RefreshAllSingleThread)
        ->Arg(size)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("Refresh/exe_txt", BM_RefreshExeTxt)
        ->Arg(size)
        ->Unit(benchmark::kMillisecond);
  }
  for (int size : folderSizes()) {
    if (size < 100'000) continue;
    benchmark::RegisterBenchmark("Click/baseline_stable_sort", BM_StableSortBaseline)
        ->Arg(size)
        ->Unit(benchmark::kMillisecond);
    for (int column = 1; column <= 5; ++column) {
      benchmark::RegisterBenchmark("Click/column", BM_ColumnClick)
          ->Args({size, column})
          ->Unit(benchmark::kMillisecond);
    }
    benchmark::RegisterBenchmark("Memory/per_row", BM_MemoryPerRow)->Arg(size)->Iterations(1);
    benchmark::RegisterBenchmark("NameOrder/rows", BM_NameOrder)
        ->Arg(size)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("NameOrder/baseline_sort", BM_NameOrderBaseline)
        ->Arg(size)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace
}  // namespace tessaview
