#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tessaview {

// The file list box: lists the names of one folder's files that match a pattern.
// Setting Path or Pattern enumerates the folder anew; an error leaves the previous listing.
// It lists non-directory entries (FIFOs, sockets and devices too, never opened), hidden ones
// included, those with the system attribute left out, each name once. Symbolic links to files
// are listed; links to folders, dangling and looping links are not.
class FileListBox {
 public:
  const std::u16string& Path() const { return path_; }
  // An empty text is the current folder. Raises 76 (missing, or not a folder), 70 (not
  // readable), 52 (NUL or a text that cannot be encoded), or the errno's error.
  void setPath(const std::u16string& path);
  const std::u16string& Pattern() const { return pattern_; }
  // ";" separates patterns, spaces around each are trimmed, "*" any run, "?" one character,
  // letters without regard to case, "*" and "*.*" every name, an empty pattern "*".
  void setPattern(const std::u16string& pattern);

  int32_t ListCount() const { return static_cast<int32_t>(names_.size()); }
  // Index from 0 to ListCount() - 1; any other index raises error 9.
  const std::u16string& List(int32_t index) const;

 private:
  void enumerate(const std::u16string& path, const std::u16string& pattern);

  std::u16string path_;
  std::u16string pattern_;
  bool pathSet_ = false;
  std::vector<std::u16string> names_;
};

}  // namespace tessaview
