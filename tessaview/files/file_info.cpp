/*
 * Converts UTF-16 paths to bytes for FolderReader, which does the look-up and raises its errors,
 * and formats attribute bits as text.
 */
#include "tessaview/files/file_info.hpp"

#include "tessaview/files/internal/folder_reader.hpp"

namespace tessaview {
FileDetails FileInfo::lookUp(std::u16string_view folderPrefix, std::u16string_view name) {
  // Joined with no separator added, so a non-empty prefix must already end in "/".
  return FolderReader::lookUpPath(FolderReader::pathBytesOf(folderPrefix) +
                                  FolderReader::pathBytesOf(name));
}

FileDetails FileInfo::lookUp(std::u16string_view fullPath) {
  return FolderReader::lookUpPath(FolderReader::pathBytesOf(fullPath));
}

std::u16string FileInfo::attributeFlags(uint32_t attributes) {
  // Starting from four spaces keeps each letter in its column: 33 (ReadOnly + Archive) gives "r
  // a"; Directory shows nothing.
  std::u16string flags = u"    ";
  if (attributes & attribute::ReadOnly) flags[0] = u'r';
  if (attributes & attribute::Hidden) flags[1] = u'h';
  if (attributes & attribute::System) flags[2] = u's';
  if (attributes & attribute::Archive) flags[3] = u'a';
  return flags;
}

}  // namespace tessaview
