#pragma once

#ifdef TESSAVIEW_WINDOWS

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <type_traits>

#include "tessaview/files/file_info.hpp"

// Internal: a file's details from what Windows reports of it (a FindNextFileW entry or a
// handle's information).

namespace tessaview {

template <typename Function>
struct SecondParameter;
template <typename Result, typename First, typename Second>
struct SecondParameter<Result (*)(First, Second)> {
  using Type = Second;
};

// The record of a found file that FindFirstFileExW and FindNextFileW fill in, named by the
// parameter of FindNextFileW that takes it.
using FindData = std::remove_pointer_t<SecondParameter<decltype(&::FindNextFileW)>::Type>;

// What GetFileAttributesExW writes for GetFileExInfoStandard: the attributes, the three times
// and the size, laid out as the first fields of FindData.
struct AttributeData {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
};
static_assert(offsetof(AttributeData, dwFileAttributes) == offsetof(FindData, dwFileAttributes));
static_assert(offsetof(AttributeData, ftLastWriteTime) == offsetof(FindData, ftLastWriteTime));
static_assert(offsetof(AttributeData, nFileSizeHigh) == offsetof(FindData, nFileSizeHigh));
static_assert(offsetof(AttributeData, nFileSizeLow) == offsetof(FindData, nFileSizeLow));
static_assert(sizeof(AttributeData) == offsetof(FindData, dwReserved0));

// FILETIME counts 100 ns from 1601/01/01 (UTC).
inline std::timespec timespecOfFileTime(const FILETIME& time) {
  constexpr int64_t kTicksPerSecond = 10'000'000;
  constexpr int64_t kSecondsFrom1601To1970 = 11'644'473'600;
  const int64_t ticks =
      static_cast<int64_t>(static_cast<uint64_t>(time.dwHighDateTime) << 32 | time.dwLowDateTime);
  int64_t seconds = ticks / kTicksPerSecond;
  int64_t remainder = ticks % kTicksPerSecond;
  if (remainder < 0) {
    remainder += kTicksPerSecond;
    --seconds;
  }
  std::timespec moment{};
  moment.tv_sec = static_cast<std::time_t>(seconds - kSecondsFrom1601To1970);
  moment.tv_nsec = static_cast<long>(remainder * 100);
  return moment;
}

// The read-only, hidden, system and archive attributes are the file's own; a folder is marked.
inline uint32_t attributesOfWindows(DWORD attributes) {
  uint32_t bits = 0;
  if (attributes & FILE_ATTRIBUTE_READONLY) bits |= attribute::ReadOnly;
  if (attributes & FILE_ATTRIBUTE_HIDDEN) bits |= attribute::Hidden;
  if (attributes & FILE_ATTRIBUTE_SYSTEM) bits |= attribute::System;
  if (attributes & FILE_ATTRIBUTE_ARCHIVE) bits |= attribute::Archive;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) bits |= attribute::Directory;
  return bits;
}

inline FileDetails detailsOfWindows(DWORD attributes, DWORD sizeHigh, DWORD sizeLow,
                                    const FILETIME& written) {
  FileDetails details;
  details.length = static_cast<int64_t>(static_cast<uint64_t>(sizeHigh) << 32 | sizeLow);
  details.modified = timespecOfFileTime(written);
  details.attributes = attributesOfWindows(attributes);
  return details;
}

// The identity of an open file or folder: its volume and its index there.
inline bool identityOf(HANDLE file, uint64_t& volume, uint64_t& index) {
  BY_HANDLE_FILE_INFORMATION information{};
  if (!::GetFileInformationByHandle(file, &information)) return false;
  volume = information.dwVolumeSerialNumber;
  index = static_cast<uint64_t>(information.nFileIndexHigh) << 32 | information.nFileIndexLow;
  return true;
}

// Whether the path still names the folder held open (not moved away, nothing put in its place).
inline bool pathLeadsTo(const std::wstring& path, HANDLE folder) {
  HANDLE atPath = ::CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (atPath == INVALID_HANDLE_VALUE) return false;
  uint64_t volume = 0, index = 0, heldVolume = 0, heldIndex = 0;
  const bool same = identityOf(atPath, volume, index) &&
                    identityOf(folder, heldVolume, heldIndex) && volume == heldVolume &&
                    index == heldIndex;
  ::CloseHandle(atPath);
  return same;
}

}  // namespace tessaview

#endif
