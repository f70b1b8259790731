#pragma once

// Internal to the file list box: its pattern matching.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace tessaview {

// The file list box's patterns: ";" separates patterns, spaces around each are trimmed, "*"
// matches any run of characters, "?" exactly one (a surrogate pair is one character), and
// letters match without regard to case, in every plane. "*" and "*.*" match every name, names
// without a dot included; a text with no pattern in it (empty, or only ";" and spaces) means "*".
//
// A list may hold many parts (a saved pattern is anyone's text): parts are kept once each, and
// the common kinds cost one hash look-up per name instead of one match per part. A part "*.ext"
// (no further "*" or "?") is a suffix that starts at one of the name's dots, and a part without
// wildcards is the whole name; only the other parts are matched one by one.
// Internal; exported from a shared library only so that the tests, benchmarks and fuzzers
// reach it.
class PatternMatcher {
 public:
  explicit PatternMatcher(std::u16string_view patternList);

  // True when any of the patterns matches the whole name. O(name * dots) for the suffix and
  // whole-name parts, plus O(name * part) for each other part.
  bool matches(std::u16string_view name) const;
  bool matchesEverything() const { return matchesEverything_; }

 private:
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view text) const {
      return std::hash<std::u16string_view>{}(text);
    }
  };
  using TextSet = std::unordered_set<std::u16string, TextHash, std::equal_to<>>;

  void addPart(std::u16string pattern);
  bool matchesLowered(std::u16string_view name) const;
  static bool matchesOne(std::u16string_view pattern, std::u16string_view name);

  // Each part in lower case, runs of "*" collapsed to one, sorted by kind.
  TextSet suffixes_;    // "*.ext" as ".ext"
  TextSet wholeNames_;  // parts without "*" or "?"
  std::vector<std::u16string> others_;
  TextSet othersSeen_;
  bool matchesEverything_ = false;
};

}  // namespace tessaview
