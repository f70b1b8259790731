// The names a folder gives more than once: each later one is found, the first kept, however
// many tables and threads share the names out, and whatever the hashes.

#include "tessaview/files/internal/repeated_names.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace tessaview {
namespace {

struct Marked {
  std::mutex mutex;
  std::set<std::size_t> entries;
};

std::set<std::size_t> repeatsOf(const std::vector<std::string>& names, std::size_t parts,
                                std::size_t threads, bool collidingHashes) {
  StableArray<uint32_t> hashes;
  for (const std::string& name : names)
    hashes.emplaceBack() = collidingHashes ? 7 : RepeatedNames::hashOf(name);
  Marked marked;
  RepeatedNames::mark(
      hashes, [&](std::size_t i) { return std::string_view(names[i]); },
      [&](std::size_t i) {
        const std::lock_guard lock(marked.mutex);
        EXPECT_TRUE(marked.entries.insert(i).second) << "marked twice: " << i;
      },
      parts, threads);
  return marked.entries;
}

TEST(RepeatedNamesTest, EveryLaterNameIsMarkedAndTheFirstKept) {
  // 5000 names, some of them given again further on: at the end, next to each other, and a
  // name given three times.
  std::vector<std::string> names;
  for (int i = 0; i < 5000; ++i) names.push_back("file-" + std::to_string(i) + ".txt");
  std::set<std::size_t> expected;
  for (const int again : {0, 17, 4999, 2500, 17}) {
    expected.insert(names.size());
    names.push_back(names[static_cast<std::size_t>(again)]);
  }
  names.push_back("file-3.tx");  // a prefix of another name, and not a repeat
  expected.insert(names.size());
  names.push_back("file-3.tx");
  names.push_back("");  // no name is empty, but the hash of the empty text is kept apart
  struct Case {
    std::size_t parts;
    std::size_t threads;
  };
  for (const Case c : {Case{1, 1}, Case{3, 3}, Case{8, 8}, Case{16, 4}}) {
    EXPECT_EQ(repeatsOf(names, c.parts, c.threads, false), expected)
        << c.parts << " tables on " << c.threads << " threads";
  }
}

TEST(RepeatedNamesTest, NamesWhoseHashesCollideAreToldApartByTheirBytes) {
  const std::vector<std::string> names = {"a", "b", "a", "ab", "b", "ba", "ab", "a\xff", "a"};
  for (const std::size_t parts : {std::size_t{1}, std::size_t{4}}) {
    EXPECT_EQ(repeatsOf(names, parts, parts, true), (std::set<std::size_t>{2, 4, 6, 8})) << parts;
  }
}

TEST(RepeatedNamesTest, NamesEqualUpToTheirLastBytesHashApart) {
  // The hash reads 8 bytes at a time; the bytes of a partial last word count as much as the rest.
  EXPECT_NE(RepeatedNames::hashOf("abcdefgh1"), RepeatedNames::hashOf("abcdefgh2"));
  EXPECT_NE(RepeatedNames::hashOf("abcdefgh"), RepeatedNames::hashOf(std::string("abcdefgh\0", 9)));
  EXPECT_NE(RepeatedNames::hashOf("x"), RepeatedNames::hashOf("y"));
}

}  // namespace
}  // namespace tessaview
