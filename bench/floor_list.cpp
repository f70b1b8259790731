// The floor of any listing, for timing beside the control: readdir and one fstatat per entry,
// printing each entry's name, size and modification time (seconds since 1970) on a line.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  const char* path = argc > 1 ? argv[1] : ".";
  DIR* folder = ::opendir(path);
  if (folder == nullptr) {
    std::fprintf(stderr, "%s: %s\n", path, std::strerror(errno));
    return 1;
  }
  while (const dirent* entry = ::readdir(folder)) {
    struct stat info {};
    if (::fstatat(::dirfd(folder), entry->d_name, &info, 0) != 0) continue;
    std::printf("%s\t%lld\t%lld\n", entry->d_name, static_cast<long long>(info.st_size),
                static_cast<long long>(info.st_mtim.tv_sec));
  }
  ::closedir(folder);
  return 0;
}
