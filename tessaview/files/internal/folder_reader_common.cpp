#include <string>
#include <utility>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/files/internal/folder_reader.hpp"

// What the folder reader's POSIX and Windows forms share: the folder's path as bytes.

namespace tessaview {

std::string FolderReader::pathBytesOf(std::u16string_view text) {
  std::string bytes = encodeFileName(text);
  if (bytes.find('\0') != std::string::npos)
    throw RuntimeError(error::BadFileNameOrNumber, "NUL in a path");
  return bytes;
}

FolderReader::FolderReader(std::string folderBytes)
    : folderBytes_(std::move(folderBytes)), folder_(folderBytes_) {}

FolderReader::FolderReader(const std::u16string& folderPrefix)
    : FolderReader(pathBytesOf(folderPrefix)) {}

}  // namespace tessaview
