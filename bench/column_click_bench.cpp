// A column click on the control, per column, at 100k and 1M rows, each beside its baseline in the
// same run: a std::stable_sort of that column's own sort keys, in the order the click finds the
// rows, in a plain array (arrays of 20 characters for the size keys and of 25 for the date keys,
// std::u16string for the texts of the other columns). Ratios are of this thread's CPU time. Counters: ratio_to_stable_sort (aim 1.5 or below) and, for the
// 1M cases, ratio_to_100k (aim below 13).
//
// The rows are those of a listing (name, extension, size, date text, flags and the date key as
// Tag) filled straight into the control's list view, so that no folder of a million files is
// needed. Each timed click is preceded by an untimed click on another column, so that every
// click sorts rows that are out of its order.
//
// The 1M cases run only when a --benchmark_filter picks them (--benchmark_filter=/1000000).

#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tessaview/automation/headless_container.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/control/internal/column_sort_keys.hpp"
#include "tessaview/control/tessaview.hpp"
#include "tessaview/files/date_time.hpp"

namespace tessaview {
namespace {

constexpr int kSizeColumn = 3;
constexpr int kDateColumn = 4;

std::u16string rightAligned(std::u16string_view text) {
  std::u16string field(20, u' ');
  const std::size_t kept = std::min<std::size_t>(text.size(), 20);
  std::copy(text.end() - static_cast<std::ptrdiff_t>(kept), text.end(),
            field.end() - static_cast<std::ptrdiff_t>(kept));
  return field;
}

// A control whose list holds `rows` rows as a listing of a large folder makes them: names in
// greatest-first order, sizes over every order of magnitude, dates over ten years, a few flags.
struct ListedControl {
  HeadlessContainer site;
  Tessaview control{site};

  explicit ListedControl(int rows) {
    control.UserControl_InitProperties();
    std::mt19937_64 random(2024);
    std::uniform_real_distribution<double> sizeExponent(0.0, 21.0);
    static const char16_t* const kExtensions[] = {u"txt", u"exe", u"dat", u"TXT"};
    static const char16_t* const kFlags[] = {u"   a", u"    ", u"r  a", u" h a"};
    std::vector<std::u16string> names;
    names.reserve(static_cast<std::size_t>(rows));
    for (int i = 0; i < rows; ++i) {
      names.push_back(u"file-" + decimalText(10'000'000 + (i * 48271LL) % rows) + u"-" +
                      decimalText(i) + u"." + kExtensions[i % 4]);
    }
    std::sort(names.begin(), names.end(), std::greater<>());
    ListView& view = control.listView();
    view.beginUpdate();
    for (int i = 0; i < rows; ++i) {
      const std::u16string& name = names[static_cast<std::size_t>(i)];
      const ListItem item = view.ListItems()->Add(name);
      item.setSubItems(1, lowerCase(name.substr(name.rfind(u'.') + 1)));
      item.setSubItems(2, decimalText(static_cast<long long>(std::exp(sizeExponent(random)))));
      const DateTime date =
          DateTime::fromLocalTime(static_cast<std::time_t>(1'400'000'000 + random() % 315'000'000));
      item.setSubItems(3, date.text());
      item.setTag(rightAligned(date.serialText()));
      item.setSubItems(4, kFlags[(i / 7) % 4]);
    }
    view.endUpdate();
  }

  void click(int column) {
    control.listView().raiseColumnClick(control.ColumnHeaders()->Item(column));
  }

  // The texts the list view sorts column `column` by, in the rows' current order.
  std::vector<std::u16string> sortTexts(int column) const {
    const auto items = control.ListItems();
    std::vector<std::u16string> texts;
    texts.reserve(static_cast<std::size_t>(items->Count()));
    for (int32_t k = 1; k <= items->Count(); ++k) {
      const ListItem item = items->Item(k);
      if (column == 1) {
        texts.push_back(item.Text());
      } else if (column == kSizeColumn) {
        texts.push_back(rightAligned(item.SubItems(2)));
      } else if (column == kDateColumn) {
        DateSortKeyField field;
        texts.emplace_back(dateSortKey(item.SubItems(3), item.Tag(), field));
      } else {
        texts.push_back(item.SubItems(column - 1));
      }
    }
    return texts;
  }
};

// One control per row count, shared by the cases of that count: filling a million rows is slow.
ListedControl& listedControl(int rows) {
  static std::map<int, std::unique_ptr<ListedControl>> controls;
  std::unique_ptr<ListedControl>& made = controls[rows];
  if (!made) made = std::make_unique<ListedControl>(rows);
  return *made;
}

// The column clicked before each timed click, so that the timed one starts out of its order.
int columnBefore(int column) { return column == kSizeColumn ? 1 : kSizeColumn; }

// The CPU time of this thread: the work is single-threaded, and on a machine shared with other
// work the wall time of a case also counts the time it waited for a core.
double threadSeconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::map<std::pair<int, int>, double> baselineSeconds;  // (rows, column) -> seconds per sort
std::map<int, double> clickSeconds100k;                 // column -> seconds per click at 100k

template <typename Key>
double timedStableSort(benchmark::State& state, const std::vector<Key>& start) {
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<Key> keys = start;
    state.ResumeTiming();
    const double begin = threadSeconds();
    std::stable_sort(keys.begin(), keys.end());
    seconds += threadSeconds() - begin;
    benchmark::DoNotOptimize(keys.data());
  }
  return seconds / static_cast<double>(state.iterations());
}

void BM_StableSortOfTheKeys(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const int column = static_cast<int>(state.range(1));
  ListedControl& listed = listedControl(rows);
  listed.click(columnBefore(column));
  const std::vector<std::u16string> texts = listed.sortTexts(column);
  double seconds = 0;
  if (column == kSizeColumn) {
    std::vector<std::array<char16_t, kSortKeyWidth>> keys(texts.size());
    for (std::size_t k = 0; k < texts.size(); ++k)
      std::copy_n(texts[k].begin(), std::min(kSortKeyWidth, texts[k].size()), keys[k].begin());
    seconds = timedStableSort(state, keys);
  } else if (column == kDateColumn) {
    std::vector<DateSortKeyField> keys(texts.size());
    for (std::size_t k = 0; k < texts.size(); ++k)
      std::copy_n(texts[k].begin(), std::min(kDateSortKeyWidth, texts[k].size()), keys[k].begin());
    seconds = timedStableSort(state, keys);
  } else {
    seconds = timedStableSort(state, texts);
  }
  baselineSeconds[{rows, column}] = seconds;
}

void BM_ColumnClick(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  const int column = static_cast<int>(state.range(1));
  ListedControl& listed = listedControl(rows);
  double seconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    listed.click(columnBefore(column));
    state.ResumeTiming();
    const double begin = threadSeconds();
    listed.click(column);
    seconds += threadSeconds() - begin;
  }
  seconds /= static_cast<double>(state.iterations());
  if (const auto baseline = baselineSeconds.find({rows, column});
      baseline != baselineSeconds.end()) {
    state.counters["ratio_to_stable_sort"] = seconds / baseline->second;
  }
  if (rows == 100'000) clickSeconds100k[column] = seconds;
  if (rows == 1'000'000 && clickSeconds100k.count(column) != 0)
    state.counters["ratio_to_100k"] = seconds / clickSeconds100k[column];
}

const bool registered = [] {
  for (const int rows : {100'000, 1'000'000}) {
    for (int column = 1; column <= 5; ++column) {
      benchmark::RegisterBenchmark("Click/stable_sort_of_the_keys", BM_StableSortOfTheKeys)
          ->Args({rows, column})
          ->Unit(benchmark::kMillisecond);
      benchmark::RegisterBenchmark("Click/column", BM_ColumnClick)
          ->Args({rows, column})
          ->Unit(benchmark::kMillisecond);
    }
  }
  return true;
}();

}  // namespace
}  // namespace tessaview
