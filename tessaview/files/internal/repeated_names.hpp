#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "tessaview/files/internal/stable_array.hpp"

// Internal to the file list box: the names a folder gave more than once.

namespace tessaview {

// Finds the entries of a folder's enumeration whose name an earlier entry has: a file system may
// return a name twice when the folder changes while it is read, and a file server may do so
// anyway. Each name is then listed once, at its first place.
//
// The names are shared out by hash over a number of tables, each filled by one thread in the
// entries' order, so that every table is a fraction of the whole (a million names would make
// one table too large for the cache) and the first of equal names is the one kept whichever
// thread sees it. A table keeps 8 bytes a name and reads a name only when its hash matches.
// Exported from a shared library only so that the tests reach it.
class RepeatedNames {
 public:
  // The hash the names are shared out and compared by; 8 bytes at a time, as this runs for
  // every entry on the thread that reads the folder.
  static uint32_t hashOf(std::string_view name);

  // Calls markRepeated(i) for every entry i whose name (nameOf(i)) an earlier entry has;
  // hashes[i] is hashOf(nameOf(i)), for i below hashes.size(). The tables are `parts`, shared out
  // over at most `threads` threads of the look-up pool (the calling thread included); nameOf
  // and markRepeated run on those threads, markRepeated at most once per entry.
  static void mark(const StableArray<uint32_t>& hashes,
                   const std::function<std::string_view(std::size_t)>& nameOf,
                   const std::function<void(std::size_t)>& markRepeated, std::size_t parts,
                   std::size_t threads);
};

}  // namespace tessaview
