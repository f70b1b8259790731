/*
 * Tells, one name at a time, how a listing of a folder with a pattern would treat that name. The
 * constructor opens the folder and builds the matcher once; each lookUp then tests the name's
 * text, next the pattern, and queries the folder last, so a name rejected early costs no query.
 */
#include "tessaview/files/folder_names.hpp"

#include "tessaview/base/text.hpp"
#include "tessaview/files/internal/folder_entries.hpp"  // DT_UNKNOWN, on every system
#include "tessaview/files/internal/folder_reader.hpp"
#include "tessaview/files/internal/pattern_matcher.hpp"

namespace tessaview {

FolderNames::FolderNames(const std::u16string& path, const std::u16string& pattern)
    : folder_(std::make_unique<FolderReader>(FolderReader::pathBytesOf(path))),
      matcher_(std::make_unique<PatternMatcher>(pattern)) {
  folder_->prepareForLookUps();
}

FolderNames::~FolderNames() = default;

FolderNames::LookUp FolderNames::lookUp(const std::string& nameBytes) const {
  LookUp result;
  // A slash would lead the look-up away from this folder's own entries, and c_str() below would
  // cut the name at a NUL.
  if (nameBytes.empty() || nameBytes == "." || nameBytes == ".." ||
      nameBytes.find('/') != std::string::npos || nameBytes.find('\0') != std::string::npos)
    return result;
  if (!matcher_->matches(decodeFileName(nameBytes))) return result;
  // No directory entry was read for this name, so its type goes in as unknown.
  const FolderReader::EntryLookUp found = folder_->lookUpEntry(nameBytes.c_str(), DT_UNKNOWN);
  switch (found.kind) {
    case FolderReader::EntryKind::File:
      if ((found.details.attributes & attribute::System) != 0) return result;
      result.kind = Kind::Listed;
      result.details = found.details;
      return result;
    case FolderReader::EntryKind::Failed:
      result.kind = Kind::Failed;
      result.failure = found.failure;
      return result;
    case FolderReader::EntryKind::Gone:
    case FolderReader::EntryKind::NotAFile:
      return result;
  }
  return result;
}

}  // namespace tessaview
