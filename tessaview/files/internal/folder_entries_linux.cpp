/*
 * Hands out a folder's entries one at a time from a block of kernel records, refilling the block
 * once it is used up.
 */
#include <dirent.h>

#include <cerrno>
#include <memory>

#include "tessaview/files/internal/folder_entries.hpp"

namespace tessaview {

// One getdents call fills this much; a folder of short names takes about one call per two
// thousand entries.
constexpr std::size_t kEntryBufferSize = 64 * 1024;

struct FolderEntries::State {
  int fd;
  std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kEntryBufferSize);
  // Byte offsets into buffer; both start at 0, so the first next() fetches a block.
  long filled = 0;
  long at = 0;
};

// The descriptor is not duplicated, rewound or closed here: it must stay open, and reading starts
// at its current position.
FolderEntries::FolderEntries(const FolderHandle& folder)
    : state_(std::make_unique<State>(State{folder.fd()})) {}

FolderEntries::~FolderEntries() = default;

const FolderReader::EntryLookUp* FolderEntries::found() const { return nullptr; }

int FolderEntries::next(std::string_view& name, unsigned char& type) {
  State& state = *state_;
  if (state.at >= state.filled) {
    const ssize_t got = ::getdents64(state.fd, state.buffer.get(), kEntryBufferSize);
    if (got < 0) return -errno;
    if (got == 0) return 0;
    state.filled = got;
    state.at = 0;
  }
  const auto* entry = reinterpret_cast<const struct dirent64*>(state.buffer.get() + state.at);
  // Records vary in length: after two of 24 and 32 bytes, at is 56.
  state.at += entry->d_reclen;
  name = entry->d_name;
  type = entry->d_type;
  return 1;
}

}  // namespace tessaview
