#pragma once

#include <memory>
#include <string>

#include "tessaview/files/file_info.hpp"
#include "tessaview/tessaview_platform_export.hpp"

namespace tessaview {

class FolderReader;
class PatternMatcher;

// Names of one folder looked up one by one, as a listing of the folder with a pattern looks
// each of them up: for bringing a listing up to date with the names a folder watch reports,
// without reading the folder again.
class TESSAVIEW_PLATFORM_EXPORT FolderNames {
 public:
  // Opens the folder once, as FileListBox::setPath does (same errors: 76, 70, 52, ...).
  FolderNames(const std::u16string& path, const std::u16string& pattern);
  ~FolderNames();
  FolderNames(const FolderNames&) = delete;
  FolderNames& operator=(const FolderNames&) = delete;

  enum class Kind {
    Listed,     // a file a listing lists: details hold its look-up
    Failed,     // a name a listing lists whose look-up failed: failure holds the errno
    NotListed,  // gone, a folder, a system file, a name the pattern leaves out
  };
  struct LookUp {
    Kind kind = Kind::NotListed;
    int failure = 0;
    FileDetails details;
  };
  // The name's bytes as the folder holds them.
  LookUp lookUp(const std::string& nameBytes) const;

 private:
  std::unique_ptr<FolderReader> folder_;
  std::unique_ptr<PatternMatcher> matcher_;
};

}  // namespace tessaview
