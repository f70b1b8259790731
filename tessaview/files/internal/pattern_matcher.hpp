#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tessaview/tessaview_platform_export.hpp"

namespace tessaview {

// The file list box's patterns: ";" separates patterns, spaces around each are trimmed, "*"
// matches any run of characters, "?" exactly one (a surrogate pair is one character), and
// letters match without regard to case. "*" and "*.*" match every name, names without a dot
// included; a text with no pattern in it (empty, or only ";" and spaces) means "*".
// Internal; exported from a shared library only so that the tests, benchmarks and fuzzers
// reach it.
class TESSAVIEW_PLATFORM_EXPORT PatternMatcher {
 public:
  explicit PatternMatcher(std::u16string_view patternList);

  // True when any of the patterns matches the whole name. O(name * pattern) at worst.
  bool matches(std::u16string_view name) const;
  bool matchesEverything() const { return matchesEverything_; }

 private:
  static bool matchesOne(std::u16string_view pattern, std::u16string_view name);

  // Each pattern in lower case, runs of "*" collapsed to one.
  std::vector<std::u16string> patterns_;
  bool matchesEverything_ = false;
};

}  // namespace tessaview
