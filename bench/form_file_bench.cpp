// Reading a form document beside its baseline, over the same document of one control whose saved
// set holds N entries (under the 1 MiB a document may have):
//   ParseJson  nlohmann::json::parse of the document alone: the floor any reader pays
//   GuardedParse  parseGuardedJson: the same with the checks an untrusted document needs
//              (nesting, repeated keys), in one pass
//   ReadForm   FormFile::parse: the guarded parse, each entry checked against the names before
//              it (which compare without regard to case) and added to the control's set
//   FillBag    the control's set alone: each of the same N names looked up, then added, as
//              reading a form does
// All three should grow with N alike; ReadForm / ParseJson is the cost of the checks and the set.
//
// And over a document of N controls without entries:
//   ParseControlsJson  nlohmann::json::parse of that document alone
//   ReadControls       FormFile::parse: each control checked against the names before it (which
//                      compare without regard to case) and added to the form
// ReadControls / ParseControlsJson should stay level as N grows.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tessaview/automation/form_file.hpp"
#include "tessaview/automation/internal/json_guard.hpp"
#include "tessaview/automation/property_bag.hpp"
#include "tessaview/base/text.hpp"

namespace tessaview {
namespace {

void entryCounts(benchmark::internal::Benchmark* bench) {
  for (const int entries : {3'750, 7'500, 15'000, 30'000}) bench->Arg(entries);
  bench->Unit(benchmark::kMillisecond);
}

// A short name for entry i in mixed case ("Pa", "PB", ...): names that differ only in case would
// be refused, so the letters spell i in base 26, upper or lower case as i's bits say.
std::string entryName(int i) {
  std::string name = "P";
  for (int rest = i, bit = 0; rest > 0 || bit == 0; rest /= 26, ++bit) {
    const bool upper = ((i >> bit) & 1) != 0;
    name += static_cast<char>((upper ? 'A' : 'a') + rest % 26);
  }
  return name;
}

std::string documentOf(int entries) {
  std::string document =
      R"({"name":"Form1","caption":"Form1","client":{"left":0,"top":0,"width":1,"height":1},)"
      R"("controls":[{"name":"Tessaview1","class":"Velmont.Tessaview",)"
      R"("left":0,"top":0,"width":1,"height":1,"properties":[)";
  for (int i = 0; i < entries; ++i) {
    if (i > 0) document += ',';
    document += R"({"name":")" + entryName(i) + R"(","type":"none"})";
  }
  document += "]}]}";
  return document;
}

void ParseJson(benchmark::State& state) {
  const std::string document = documentOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    nlohmann::json parsed = nlohmann::json::parse(document);
    benchmark::DoNotOptimize(parsed);
  }
  state.counters["bytes"] = static_cast<double>(document.size());
}
BENCHMARK(ParseJson)->Apply(entryCounts);

void GuardedParse(benchmark::State& state) {
  const std::string document = documentOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    nlohmann::json parsed = parseGuardedJson(document, FormFile::kMaxNesting);
    benchmark::DoNotOptimize(parsed);
  }
  state.counters["bytes"] = static_cast<double>(document.size());
}
BENCHMARK(GuardedParse)->Apply(entryCounts);

void ReadForm(benchmark::State& state) {
  const int entries = static_cast<int>(state.range(0));
  const std::string document = documentOf(entries);
  for (auto _ : state) {
    FormFile form;
    FormFile::parse(document, form);
    if (form.controls().front().properties.entries().size() != static_cast<std::size_t>(entries))
      state.SkipWithError("the form lost entries");
    benchmark::DoNotOptimize(form);
  }
  state.counters["bytes"] = static_cast<double>(document.size());
}
BENCHMARK(ReadForm)->Apply(entryCounts);

// Controls named "Pa", "PB", ... as entryName spells them, so that no two differ only in case.
std::string documentOfControls(int controls) {
  std::string document =
      R"({"name":"Form1","caption":"Form1","client":{"left":0,"top":0,"width":1,"height":1},)"
      R"("controls":[)";
  for (int i = 0; i < controls; ++i) {
    if (i > 0) document += ',';
    document += R"({"name":")" + entryName(i) +
                R"(","class":"X","left":0,"top":0,"width":1,"height":1,"properties":[]})";
  }
  document += "]}";
  return document;
}

void controlCounts(benchmark::internal::Benchmark* bench) {
  for (const int controls : {1'250, 2'500, 5'000, 10'000}) bench->Arg(controls);
  bench->Unit(benchmark::kMillisecond);
}

void ParseControlsJson(benchmark::State& state) {
  const std::string document = documentOfControls(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    nlohmann::json parsed = nlohmann::json::parse(document);
    benchmark::DoNotOptimize(parsed);
  }
  state.counters["bytes"] = static_cast<double>(document.size());
}
BENCHMARK(ParseControlsJson)->Apply(controlCounts);

void ReadControls(benchmark::State& state) {
  const int controls = static_cast<int>(state.range(0));
  const std::string document = documentOfControls(controls);
  for (auto _ : state) {
    FormFile form;
    FormFile::parse(document, form);
    if (form.controls().size() != static_cast<std::size_t>(controls))
      state.SkipWithError("the form lost controls");
    benchmark::DoNotOptimize(form);
  }
  state.counters["bytes"] = static_cast<double>(document.size());
}
BENCHMARK(ReadControls)->Apply(controlCounts);

void FillBag(benchmark::State& state) {
  std::vector<std::u16string> names;
  for (int i = 0; i < state.range(0); ++i) names.push_back(fromUtf8(entryName(i)));
  for (auto _ : state) {
    PropertyBag bag;
    for (const std::u16string& name : names) {
      if (!bag.contains(name)) bag.setEntry(name, Variant::none());
    }
    benchmark::DoNotOptimize(bag);
  }
}
BENCHMARK(FillBag)->Apply(entryCounts);

}  // namespace
}  // namespace tessaview
