/*
 * Copies the argument pointers, adds a default filter if none was given, then lets Google
 * Benchmark parse the list and run.
 */
#include "bench/benchmark_runner.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace tessaview::bench {

int runBenchmarks(int argc, char** argv) {
  std::vector<char*> arguments(argv, argv + argc);
  bool filterGiven = false;
  for (int i = 1; i < argc; ++i)
    filterGiven = filterGiven || std::string(argv[i]).rfind("--benchmark_filter", 0) == 0;
  // The leading minus negates the pattern: names containing /1000000 are skipped, while /100000
  // still runs.
  static char skipLargeCases[] = "--benchmark_filter=-/1000000";
  if (!filterGiven) arguments.push_back(skipLargeCases);
  // Counted after the push, so Initialize sees the added filter; it removes the flags it knows and
  // lowers count to match.
  int count = static_cast<int>(arguments.size());
  benchmark::Initialize(&count, arguments.data());
  if (benchmark::ReportUnrecognizedArguments(count, arguments.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace tessaview::bench
