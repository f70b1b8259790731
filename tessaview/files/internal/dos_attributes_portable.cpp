#include <optional>
#include <string>

#include "tessaview/files/internal/dos_attributes.hpp"

// The portable form: POSIX has no extended attributes and no attribute ioctl, so no bits are
// stored anywhere that can be read, and every file's bits are derived from its mode and name.

namespace tessaview {

bool DosAttributes::readsStoredBits() { return false; }

DosAttributes::Store DosAttributes::storeOfFolder(int) { return Store::FileServerRecord; }

DosAttributes::Store DosAttributes::storeOfPath(const std::string&) {
  return Store::FileServerRecord;
}

std::string DosAttributes::mountType(uint64_t) { return {}; }

std::optional<uint32_t> DosAttributes::read(const FileAt&, mode_t, bool*) const {
  return std::nullopt;
}

}  // namespace tessaview
