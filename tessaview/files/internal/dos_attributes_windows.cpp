#include <windows.h>

#include <optional>
#include <string>

#include "tessaview/base/internal/windows_path.hpp"
#include "tessaview/files/internal/dos_attributes.hpp"
#include "tessaview/files/internal/windows_find_data.hpp"

// Windows: the read-only, hidden, system and archive bits are the file's own attributes, which
// every file system there keeps; the listing reads them with the entries themselves.

namespace tessaview {

bool DosAttributes::readsStoredBits() { return true; }

DosAttributes::Store DosAttributes::storeOfFolder(int) { return Store::NtfsBits; }

DosAttributes::Store DosAttributes::storeOfPath(const std::string&) { return Store::NtfsBits; }

std::string DosAttributes::mountType(uint64_t) { return {}; }

std::optional<uint32_t> DosAttributes::read(const FileAt& file, mode_t, bool* unsupported) const {
  if (unsupported != nullptr) *unsupported = false;
  std::string path(file.folderPrefix);
  path += file.name;
  const DWORD attributes = ::GetFileAttributesW(systemPathOf(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  return attributesOfWindows(attributes) &
         (attribute::ReadOnly | attribute::Hidden | attribute::System | attribute::Archive);
}

}  // namespace tessaview
