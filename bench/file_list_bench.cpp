// The file services over generated folders of 10k and 100k files, beside the floor that any listing
// pays: readdir and one fstatat per entry. Each case reports the time per file.
//
//   FileListBoxAndLookUp  setPath + setPattern("*.*") + ListCount + FileInfo::lookUp(prefix, name)
//   FileListBoxOnly       the same without the look-ups
//   FolderReaderLookUp    the listing, with the look-ups relative to one open folder
//   Floor                 opendir, readdir, fstatat per entry
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "bench/generated_folder.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/files/file_info.hpp"
#include "tessaview/files/file_list_box.hpp"
#include "tessaview/files/internal/folder_reader.hpp"

namespace {

void perFile(benchmark::State& state, int64_t files) {
  state.SetItemsProcessed(state.iterations() * files);
  state.counters["us_per_file"] =
      benchmark::Counter(static_cast<double>(state.iterations() * files) / 1e6,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

std::u16string folderOf(const benchmark::State& state) {
  return tessaview::decodeFileName(
      tessaview::bench::generatedFolder(static_cast<int>(state.range(0))));
}

// The listing every case starts with: Path, then Pattern.
void list(tessaview::FileListBox& box, const std::u16string& path) {
  box.setPath(path);
  box.setPattern(u"*.*");
}

void FileListBoxAndLookUp(benchmark::State& state) {
  const std::u16string path = folderOf(state);
  const std::u16string prefix = path + u"/";
  int64_t files = 0;
  for (auto _ : state) {
    tessaview::FileListBox box;
    list(box, path);
    files = box.ListCount();
    int64_t bytes = 0;
    for (int32_t i = 0; i < box.ListCount(); ++i)
      bytes += tessaview::FileInfo::lookUp(prefix, box.List(i)).length;
    benchmark::DoNotOptimize(bytes);
  }
  perFile(state, files);
}

void FileListBoxOnly(benchmark::State& state) {
  const std::u16string path = folderOf(state);
  int64_t files = 0;
  for (auto _ : state) {
    tessaview::FileListBox box;
    list(box, path);
    files = box.ListCount();
    benchmark::DoNotOptimize(files);
  }
  perFile(state, files);
}

void FolderReaderLookUp(benchmark::State& state) {
  const std::u16string path = folderOf(state);
  int64_t files = 0;
  for (auto _ : state) {
    tessaview::FileListBox box;
    list(box, path);
    files = box.ListCount();
    const tessaview::FolderReader folder(path);
    int64_t bytes = 0;
    for (int32_t i = 0; i < box.ListCount(); ++i) bytes += folder.lookUp(box.List(i)).length;
    benchmark::DoNotOptimize(bytes);
  }
  perFile(state, files);
}

void Floor(benchmark::State& state) {
  const std::string path = tessaview::bench::generatedFolder(static_cast<int>(state.range(0)));
  int64_t files = 0;
  for (auto _ : state) {
    DIR* folder = ::opendir(path.c_str());
    if (folder == nullptr) {
      state.SkipWithError("opendir failed");
      return;
    }
    files = 0;
    int64_t bytes = 0;
    while (const dirent* entry = ::readdir(folder)) {
      struct stat info {};
      if (::fstatat(::dirfd(folder), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode)) {
        ++files;
        bytes += info.st_size;
      }
    }
    ::closedir(folder);
    benchmark::DoNotOptimize(bytes);
  }
  perFile(state, files);
}

BENCHMARK(FileListBoxAndLookUp)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(FileListBoxOnly)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(FolderReaderLookUp)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(Floor)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
