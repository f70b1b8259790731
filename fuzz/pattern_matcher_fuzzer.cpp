// Any pattern list against any name: no crash, no blow-up (libFuzzer's -timeout catches a match
// that backtracks exponentially), and the same answer as a plain dynamic-programming matcher.
//
// Input: a first byte choosing how the rest is read, then the pattern list and the name
// separated by the first NUL. An even first byte reads both as file-name bytes (UTF-8, invalid
// bytes escaped), as the listing sees them; an odd one reads both as raw UTF-16 code units, so
// that any text a host may assign is tried too.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "tessaview/base/text.hpp"
#include "tessaview/files/internal/pattern_matcher.hpp"

namespace {

using tessaview::lowerCase;

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

std::size_t characterLength(std::u16string_view text, std::size_t at) {
  return isHighSurrogate(text[at]) && at + 1 < text.size() && isLowSurrogate(text[at + 1]) ? 2 : 1;
}

// The set of name positions reachable after each pattern unit: O(pattern * name), no cleverness.
// Both texts are lowered as wholes first (a character beyond the BMP is lowered as one).
bool referenceMatchesOne(std::u16string_view patternText, std::u16string_view nameText) {
  const std::u16string pattern = lowerCase(patternText);
  const std::u16string name = lowerCase(nameText);
  std::vector<char> reachable(name.size() + 1, 0);
  reachable[0] = 1;
  for (const char16_t unit : pattern) {
    std::vector<char> next(name.size() + 1, 0);
    for (std::size_t n = 0; n <= name.size(); ++n) {
      if (unit == u'*') {
        // Ascending, so that a run grows from every position already reached.
        if (reachable[n] || next[n]) {
          next[n] = 1;
          if (n < name.size()) next[n + characterLength(name, n)] = 1;
        }
      } else if (reachable[n] && n < name.size()) {
        if (unit == u'?') {
          next[n + characterLength(name, n)] = 1;
        } else if (unit == name[n]) {
          next[n + 1] = 1;
        }
      }
    }
    reachable.swap(next);
  }
  return reachable[name.size()] != 0;
}

bool referenceMatches(std::u16string_view patternList, std::u16string_view name) {
  bool anyPattern = false;
  std::size_t start = 0;
  while (start <= patternList.size()) {
    std::size_t end = patternList.find(u';', start);
    if (end == std::u16string_view::npos) end = patternList.size();
    const std::u16string_view pattern =
        tessaview::trimSpaces(patternList.substr(start, end - start));
    start = end + 1;
    if (pattern.empty()) continue;
    anyPattern = true;
    if (pattern == u"*" || pattern == u"*.*" || referenceMatchesOne(pattern, name)) return true;
  }
  return !anyPattern;
}

// A high surrogate in a pattern that is not followed by its low half can match the first half of
// a pair in a name, leaving the match inside a character; what "*" and "?" mean from there is
// not settled, so only the absence of crashes and blow-ups is checked for such patterns.
bool splitsCharacters(std::u16string_view pattern) {
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (isHighSurrogate(pattern[i])) {
      if (i + 1 >= pattern.size() || !isLowSurrogate(pattern[i + 1])) return true;
      ++i;
    }
  }
  return false;
}

std::u16string rawUnits(const uint8_t* data, std::size_t size) {
  std::u16string units(size / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
  return units;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool asCodeUnits = (data[0] & 1) != 0;
  std::u16string input =
      asCodeUnits ? rawUnits(data + 1, size - 1)
                  : tessaview::decodeFileName({reinterpret_cast<const char*>(data + 1), size - 1});
  const std::size_t separator = input.find(u'\0');
  const std::u16string_view patternList = std::u16string_view(input).substr(0, separator);
  const std::u16string_view name = separator == std::u16string::npos
                                       ? std::u16string_view()
                                       : std::u16string_view(input).substr(separator + 1);

  const tessaview::PatternMatcher matcher(patternList);
  const bool matched = matcher.matches(name);
  if (matcher.matchesEverything() && !matched) {
    std::fprintf(stderr,
                 "pattern_matcher_fuzzer: a pattern that matches everything refused a name\n");
    std::abort();
  }
  if (!splitsCharacters(patternList) && matched != referenceMatches(patternList, name)) {
    std::fprintf(stderr, "pattern_matcher_fuzzer: the matcher says %s, the reference %s\n",
                 matched ? "match" : "no match", matched ? "no match" : "match");
    std::abort();
  }
  return 0;
}
