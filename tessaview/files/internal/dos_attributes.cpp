#include "tessaview/files/internal/dos_attributes.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

#include "tessaview/files/file_info.hpp"

// The parts that every system shares: the file systems' kinds and a file server's record.
// Reading the bits from a file is in dos_attributes_linux.cpp or dos_attributes_portable.cpp.

namespace tessaview {
namespace {

// statfs f_type values of the file systems that keep the bits themselves.
constexpr long kFatMagic = 0x4d44;                           // msdos and vfat
constexpr long kFuseMagic = DosAttributes::kFuseFileSystem;  // where NTFS is often mounted
constexpr long kNtfsMagic = 0x5346544e;
constexpr long kNtfs3Magic = 0x7366746e;

constexpr uint32_t kKeptBits =
    attribute::ReadOnly | attribute::Hidden | attribute::System | attribute::Archive;

uint16_t littleEndian16(std::string_view bytes, std::size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(bytes[at]) |
                               static_cast<unsigned char>(bytes[at + 1]) << 8);
}

uint32_t littleEndian32(std::string_view bytes, std::size_t at) {
  return static_cast<uint32_t>(littleEndian16(bytes, at)) |
         static_cast<uint32_t>(littleEndian16(bytes, at + 2)) << 16;
}

std::size_t alignedTo(std::size_t offset, std::size_t alignment) {
  return (offset + alignment - 1) / alignment * alignment;
}

// "0x" and one to eight hexadecimal digits.
std::optional<uint32_t> parseHexText(std::string_view text) {
  if (text.size() < 3 || text.size() > 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) {
    return std::nullopt;
  }
  uint32_t value = 0;
  for (const char digit : text.substr(2)) {
    uint32_t nibble = 0;
    if (digit >= '0' && digit <= '9') {
      nibble = static_cast<uint32_t>(digit - '0');
    } else if (digit >= 'a' && digit <= 'f') {
      nibble = static_cast<uint32_t>(digit - 'a' + 10);
    } else if (digit >= 'A' && digit <= 'F') {
      nibble = static_cast<uint32_t>(digit - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value << 4 | nibble;
  }
  return value;
}

// The layout of each version of the binary record: its fixed size, where the attribute field
// lies, and whether a flags field in front says which fields are valid.
struct RecordLayout {
  std::size_t size;
  std::size_t attributeOffset;
  bool hasValidFlags;
};

std::optional<RecordLayout> layoutOfVersion(uint16_t version) {
  switch (version) {
    case 1:
      return RecordLayout{40, 0, false};  // attrib, ea size, size, allocation, two times
    case 2:
      return RecordLayout{52, 4, false};  // flags, attrib, ea size, size, allocation, three times
    case 3:
      return RecordLayout{36, 4, true};  // valid, attrib, ea size, size, allocation, creation
    case 4:
      return RecordLayout{24, 4, true};  // valid, attrib, two times
    case 5:
      return RecordLayout{16, 4, true};  // valid, attrib, creation time
    default:
      return std::nullopt;
  }
}

constexpr uint32_t kAttributeFieldValid = 1;

}  // namespace

DosAttributes::Store DosAttributes::storeOfFileSystem(long fileSystemType,
                                                      std::string_view fuseMountType) {
  switch (fileSystemType) {
    case kFatMagic:
      return Store::FatBits;
    case kFuseMagic:
      // Other FUSE mounts (network and passthrough file systems) would only answer "no such
      // attribute", and each question costs a round trip.
      return fuseMountType == "fuseblk" || fuseMountType.find("ntfs") != std::string_view::npos
                 ? Store::NtfsBits
                 : Store::FileServerRecord;
    case kNtfsMagic:
    case kNtfs3Magic:
      return Store::NtfsBits;
    default:
      return Store::FileServerRecord;
  }
}

std::optional<uint32_t> DosAttributes::parseFileServerRecord(std::string_view blob) {
  const std::size_t end = blob.find('\0');
  const std::string_view text = blob.substr(0, end);
  if (end == std::string_view::npos || end + 1 == blob.size()) {
    const auto bits = parseHexText(text);
    return bits ? std::optional<uint32_t>(*bits & kKeptBits) : std::nullopt;
  }
  // The binary record, little-endian with natural alignment from the start of the blob: the
  // version twice (the record's own field, then its union's selector), then the fields.
  const std::size_t header = alignedTo(end + 1, 2);
  if (header + 4 > blob.size()) return std::nullopt;
  const uint16_t version = littleEndian16(blob, header);
  if (littleEndian16(blob, header + 2) != version) return std::nullopt;
  const auto layout = layoutOfVersion(version);
  if (!layout) return std::nullopt;
  const std::size_t fields = alignedTo(header + 4, 4);
  if (fields + layout->size > blob.size()) return std::nullopt;
  if (layout->hasValidFlags && (littleEndian32(blob, fields) & kAttributeFieldValid) == 0) {
    // The record does not carry the bits; only its text may.
    const auto bits = parseHexText(text);
    return bits ? std::optional<uint32_t>(*bits & kKeptBits) : std::nullopt;
  }
  return littleEndian32(blob, fields + layout->attributeOffset) & kKeptBits;
}

}  // namespace tessaview
