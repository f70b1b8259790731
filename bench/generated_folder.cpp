#include "bench/generated_folder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace tessaview::bench {
namespace {

std::string baseFolder() {
  const char* configured = std::getenv("TESSAVIEW_BENCH_DIR");
  return configured && *configured ? configured : TESSAVIEW_BENCH_FOLDERS;
}

void makeFile(const std::string& path, long long index) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot create " + path);
  if (::ftruncate(fd, static_cast<off_t>(index * 7919 % 100000)) != 0) {
    ::close(fd);
    throw std::runtime_error("cannot size " + path);
  }
  ::close(fd);
  const std::time_t moment = 1'500'000'000 + static_cast<std::time_t>(index) * 977 % 200'000'000;
  const timespec times[2] = {{moment, 0}, {moment, 0}};
  ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

}  // namespace

std::string generatedFolder(int count) {
  const std::string folder = baseFolder() + "/files-" + std::to_string(count);
  const std::string complete = folder + ".complete";
  if (std::filesystem::exists(complete)) return folder;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  static const char* const kExtensions[] = {".txt", ".exe", ".dat", ".TXT"};
  char name[64];
  // In 64 bits: at a million files i * 48271 and i * 7919 pass the range of an int, and a
  // negative size stopped the folder being made. The same names, sizes and times as the
  // folders scripts/bench-compare makes, so either can make them for the other.
  for (long long i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "/file-%08lld-%llx%s", i * 48271 % count, i,
                  kExtensions[i % 4]);
    makeFile(folder + name, i);
  }
  std::ofstream(complete) << count << "\n";
  return folder;
}

}  // namespace tessaview::bench
