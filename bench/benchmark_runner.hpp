#pragma once

namespace tessaview::bench {

// Runs the benchmarks that the command line picks. The 1M cases take minutes and a folder of a
// million files: they run only when a --benchmark_filter picks them (--benchmark_filter=/1000000).
// Returns the exit status: 1 for an argument Google Benchmark does not know.
int runBenchmarks(int argc, char** argv);

}  // namespace tessaview::bench
