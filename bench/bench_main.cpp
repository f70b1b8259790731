// The main of every headless benchmark executable.

#include "bench/benchmark_runner.hpp"

int main(int argc, char** argv) { return tessaview::bench::runBenchmarks(argc, argv); }
