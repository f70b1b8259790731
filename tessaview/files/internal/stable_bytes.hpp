#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

// Internal: bytes appended in runs that never move.

namespace tessaview {

// Bytes appended in runs that never move, each run contiguous: a chain of blocks, a run that
// does not fit the rest of a block starting the next. One thread appends; others read the runs
// handed to them.
class StableBytes {
 public:
  // Room for `size` contiguous bytes at the end; the pointer stays valid for the object's life.
  char* append(std::size_t size) {
    if (blocks_.empty() || used_ + size > blockSize_) {
      blockSize_ = std::max(size, blocks_.empty() ? kFirstBlock : blockSize_ * 2);
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(blockSize_));
      used_ = 0;
    }
    char* run = blocks_.back().get() + used_;
    used_ += size;
    return run;
  }

 private:
  static constexpr std::size_t kFirstBlock = 64 * 1024;
  std::vector<std::unique_ptr<char[]>> blocks_;
  std::size_t blockSize_ = 0;
  std::size_t used_ = 0;
};

}  // namespace tessaview
