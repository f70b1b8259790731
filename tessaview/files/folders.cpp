/*
 * Answers questions about folders through POSIX calls, turning a failed call into an empty or
 * false result. subfolderNames falls back on isFolder for entries whose type alone does not settle
 * the matter.
 */
#include "tessaview/files/folders.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>

namespace tessaview::folders {

std::optional<std::string> currentFolder() {
  std::string bytes(4096, '\0');
  // ERANGE means the buffer is too small, so it doubles, from 4096 to 8192 and so on; other errors
  // give no folder.
  while (::getcwd(bytes.data(), bytes.size()) == nullptr) {
    if (errno != ERANGE) return std::nullopt;
    bytes.resize(bytes.size() * 2);
  }
  bytes.resize(bytes.find('\0'));
  return bytes;
}

bool isFolder(const std::string& pathBytes) {
  struct stat status {};
  return ::stat(pathBytes.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::vector<std::string> subfolderNames(const std::string& folderBytes) {
  std::vector<std::string> names;
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(folderBytes.c_str()), ::closedir);
  if (!folder) return names;
  const std::string prefix = folderBytes == "/" ? folderBytes : folderBytes + "/";
  while (const dirent* entry = ::readdir(folder.get())) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // The entry's type settles a plain folder without a stat; a link, or an entry of unknown type,
    // needs one, which follows the link.
    const bool folderEntry =
        entry->d_type == DT_DIR || ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
                                    isFolder(prefix + std::string(name)));
    if (folderEntry) names.emplace_back(name);
  }
  return names;
}

}  // namespace tessaview::folders
