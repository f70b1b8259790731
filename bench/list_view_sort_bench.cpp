// The list view's text sort beside its baseline, over the same 20-character right-aligned keys:
//   SortedTrue     ListView::setSorted(true) by a column of size keys (keys built, sorted, applied)
//   StableSortKeys std::stable_sort of the same keys as std::u16string in a plain array
//   StableSortArrays  the same with std::array<char16_t, 20>
// and the memory a row costs (RowMemory: mallinfo2 delta of building the rows, then after ten
// column-click cycles). Adding a listing's rows, beside the memory's own speed:
//   AppendRows     ListView::appendRow, a whole row a call, in one update batch
//   AddAndSetRows  ListItems::Add and the five setters, as rows were added before appendRow
//   CopyTexts      the same texts copied into one flat buffer of their size, with an offset and
//                  length each 100k rows by default; the 1M cases run when a --benchmark_filter picks
// them (for example --benchmark_filter=/1000000).

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessaview/base/text.hpp"
#include "tessaview/listview/list_view.hpp"

namespace tessaview {
namespace {

void rowCounts(benchmark::internal::Benchmark* bench) { bench->Arg(100'000)->Arg(1'000'000); }

std::u16string rightAligned(const std::u16string& text) {
  const std::u16string padded = std::u16string(20, u' ') + text;
  return padded.substr(padded.size() - 20);
}

// Sizes spread over every order of magnitude up to 2 GiB, as a real folder's are.
std::vector<std::u16string> sizeTexts(int rows) {
  std::mt19937_64 random(2024);
  std::uniform_real_distribution<double> exponent(0.0, std::log(2147483647.0));
  std::vector<std::u16string> sizes;
  sizes.reserve(static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    sizes.push_back(decimalText(static_cast<long long>(std::exp(exponent(random))) - 1));
  }
  return sizes;
}

// Names in an order unrelated to the sizes; sorting by name gives the sort by size a shuffled start.
std::vector<std::u16string> nameTexts(int rows) {
  std::vector<std::u16string> names;
  names.reserve(static_cast<std::size_t>(rows));
  for (int i = 0; i < rows; ++i) {
    names.push_back(u"report_" +
                    decimalText((static_cast<long long>(i) * 2654435761LL) % 1'000'003) + u".txt");
  }
  return names;
}

// A listing as the control makes it: name, extension, size, date text, attribute flags, date key.
void fillRows(ListView& view, int rows, bool sizesAsKeys) {
  const std::vector<std::u16string> names = nameTexts(rows);
  const std::vector<std::u16string> sizes = sizeTexts(rows);
  const auto items = view.ListItems();
  view.beginUpdate();
  for (int i = 0; i < rows; ++i) {
    const auto row = static_cast<std::size_t>(i);
    const ListItem item = items->Add(names[row]);
    item.setSubItems(1, u"txt");
    item.setSubItems(2, sizesAsKeys ? rightAligned(sizes[row]) : sizes[row]);
    item.setSubItems(3, u"2024/03/15 12:34:56");
    item.setTag(u"      45366.52425926");
    item.setSubItems(4, u"   a");
  }
  view.endUpdate();
}

// The texts of a listing's rows, six a row, as the control gives them.
struct RowTexts {
  std::vector<std::u16string> names;
  std::vector<std::u16string> sizes;
  std::array<std::u16string_view, ListView::kTagColumn + 1> row(std::size_t i) const {
    return {names[i], u"txt", sizes[i], u"2024/03/15 12:34:56", u"   a", u"      45366.52425926"};
  }
};

// The allocator keeps what was freed, as a long-running host's does once it has listed a large
// folder (its thresholds grow with the blocks freed). Without this the case that runs first
// pays the page faults of memory handed back to the system at each iteration (two thirds of
// its time at 100k rows on the measuring machine), and the cases after it do not.
void keepFreedMemory() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 1 << 30);
}

template <typename AddRow>
void addRows(benchmark::State& state, AddRow addRow) {
  keepFreedMemory();
  const int rows = static_cast<int>(state.range(0));
  const RowTexts texts{nameTexts(rows), sizeTexts(rows)};
  for (auto _ : state) {
    auto view = std::make_unique<ListView>();
    view->beginUpdate();
    for (std::size_t i = 0; i < static_cast<std::size_t>(rows); ++i) addRow(*view, texts.row(i));
    view->endUpdate();
    state.PauseTiming();
    view.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

void BM_AppendRows(benchmark::State& state) {
  addRows(state, [](ListView& view, const auto& row) { view.appendRow(row); });
}

void BM_AddAndSetRows(benchmark::State& state) {
  addRows(state, [](ListView& view, const auto& row) {
    const ListItem item = view.ListItems()->Add(row[0]);
    for (int sub = 1; sub <= 4; ++sub) item.setSubItems(sub, row[static_cast<std::size_t>(sub)]);
    item.setTag(row[ListView::kTagColumn]);
  });
}

void BM_CopyTexts(benchmark::State& state) {
  keepFreedMemory();
  const int rows = static_cast<int>(state.range(0));
  const RowTexts texts{nameTexts(rows), sizeTexts(rows)};
  std::size_t totalUnits = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(rows); ++i) {
    for (const std::u16string_view text : texts.row(i)) totalUnits += text.size();
  }
  for (auto _ : state) {
    // Made to measure, so that no growth copies what was written.
    std::vector<char16_t> units;
    units.reserve(totalUnits);
    std::vector<std::pair<uint32_t, uint32_t>> spans;
    spans.reserve(static_cast<std::size_t>(rows) * (ListView::kTagColumn + 1));
    for (std::size_t i = 0; i < static_cast<std::size_t>(rows); ++i) {
      for (const std::u16string_view text : texts.row(i)) {
        spans.emplace_back(static_cast<uint32_t>(units.size()), static_cast<uint32_t>(text.size()));
        units.insert(units.end(), text.begin(), text.end());
      }
    }
    benchmark::DoNotOptimize(units.data());
    benchmark::DoNotOptimize(spans.data());
    state.PauseTiming();
    units = {};
    spans = {};
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

void BM_SortedTrue(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  ListView view;
  fillRows(view, rows, true);
  for (auto _ : state) {
    state.PauseTiming();
    view.setSortKey(0);
    view.setSorted(true);
    view.setSortKey(2);
    state.ResumeTiming();
    view.setSorted(true);
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

// The keys in the order the list view starts from: sorted by name.
std::vector<std::u16string> keysInNameOrder(int rows) {
  ListView view;
  fillRows(view, rows, true);
  view.setSorted(true);
  std::vector<std::u16string> keys;
  for (int k = 1; k <= rows; ++k) keys.push_back(view.ListItems()->Item(k).SubItems(2));
  return keys;
}

void BM_StableSortKeys(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const std::vector<std::u16string> start = keysInNameOrder(rows);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::u16string> keys = start;
    state.ResumeTiming();
    std::stable_sort(keys.begin(), keys.end());
    benchmark::DoNotOptimize(keys.data());
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

void BM_StableSortArrays(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  std::vector<std::array<char16_t, 20>> start;
  for (const std::u16string& key : keysInNameOrder(rows)) {
    std::array<char16_t, 20> units{};
    std::copy(key.begin(), key.end(), units.begin());
    start.push_back(units);
  }
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<std::array<char16_t, 20>> keys = start;
    state.ResumeTiming();
    std::stable_sort(keys.begin(), keys.end());
    benchmark::DoNotOptimize(keys.data());
  }
  state.SetItemsProcessed(state.iterations() * rows);
}

std::size_t heapInUse() {
  const struct mallinfo2 info = mallinfo2();
  return info.uordblks + info.hblkhd;
}

// One column click on the size column as the control does it: keys in, sort, texts back.
void clickSizeColumn(ListView& view) {
  const auto items = view.ListItems();
  const int32_t rows = items->Count();
  view.setSortKey(2);
  view.setSortOrder(1 - view.SortOrder());
  view.beginUpdate();
  for (int32_t k = 1; k <= rows; ++k) {
    const ListItem item = items->Item(k);
    item.setSubItems(2, rightAligned(item.SubItems(2)));
  }
  view.setSorted(true);
  for (int32_t k = 1; k <= rows; ++k) {
    const ListItem item = items->Item(k);
    item.setSubItems(2, std::u16string(trimSpaces(item.SubItems(2))));
  }
  view.endUpdate();
}

void BM_RowMemory(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  double heapPerRow = 0;
  double modelPerRow = 0;
  double heapPerRowAfterClicks = 0;
  for (auto _ : state) {
    const std::size_t before = heapInUse();
    auto view = std::make_unique<ListView>();
    fillRows(*view, rows, false);
    heapPerRow = static_cast<double>(heapInUse() - before) / rows;
    modelPerRow = static_cast<double>(view->ListItems()->memoryBytes()) / rows;
    for (int click = 0; click < 10; ++click) clickSizeColumn(*view);
    heapPerRowAfterClicks = static_cast<double>(heapInUse() - before) / rows;
  }
  state.counters["heap_B_per_row"] = heapPerRow;
  state.counters["model_B_per_row"] = modelPerRow;
  state.counters["heap_B_per_row_after_10_clicks"] = heapPerRowAfterClicks;
}

BENCHMARK(BM_SortedTrue)->Apply(rowCounts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StableSortKeys)->Apply(rowCounts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StableSortArrays)->Apply(rowCounts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowMemory)->Apply(rowCounts)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AppendRows)->Apply(rowCounts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddAndSetRows)->Apply(rowCounts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyTexts)->Apply(rowCounts)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tessaview
