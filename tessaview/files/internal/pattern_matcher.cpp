#include "tessaview/files/internal/pattern_matcher.hpp"

#include "tessaview/base/text.hpp"

namespace tessaview {
namespace {

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Code units of the character that starts at `at`: 2 for a surrogate pair, else 1.
std::size_t characterLength(std::u16string_view text, std::size_t at) {
  if (isHighSurrogate(text[at]) && at + 1 < text.size() && isLowSurrogate(text[at + 1])) return 2;
  return 1;
}

std::u16string normalised(std::u16string_view pattern) {
  std::u16string out;
  out.reserve(pattern.size());
  for (const char16_t unit : pattern) {
    if (unit == u'*' && !out.empty() && out.back() == u'*') continue;
    out.push_back(lowerCaseUnit(unit));
  }
  return out;
}

}  // namespace

PatternMatcher::PatternMatcher(std::u16string_view patternList) {
  std::size_t start = 0;
  while (start <= patternList.size()) {
    std::size_t end = patternList.find(u';', start);
    if (end == std::u16string_view::npos) end = patternList.size();
    const std::u16string_view pattern = trimSpaces(patternList.substr(start, end - start));
    if (pattern == u"*" || pattern == u"*.*") matchesEverything_ = true;
    if (!pattern.empty()) patterns_.push_back(normalised(pattern));
    start = end + 1;
  }
  if (patterns_.empty()) matchesEverything_ = true;
}

bool PatternMatcher::matches(std::u16string_view name) const {
  if (matchesEverything_) return true;
  for (const std::u16string& pattern : patterns_) {
    if (matchesOne(pattern, name)) return true;
  }
  return false;
}

// Greedy two-pointer match that remembers only the last "*": when a later part fails, that
// star takes one more character and the rest is tried again. Because an earlier star can
// never help where the last one failed, this is exact, and it costs O(name * pattern) at
// worst instead of the exponential cost of backtracking into every star.
bool PatternMatcher::matchesOne(std::u16string_view pattern, std::u16string_view name) {
  std::size_t p = 0;
  std::size_t n = 0;
  std::size_t starPattern = std::u16string_view::npos;
  std::size_t starName = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == u'*') {
      starPattern = p++;
      starName = n;
    } else if (p < pattern.size() && pattern[p] == u'?') {
      ++p;
      n += characterLength(name, n);
    } else if (p < pattern.size() && pattern[p] == lowerCaseUnit(name[n])) {
      ++p;
      ++n;
    } else if (starPattern != std::u16string_view::npos) {
      starName += characterLength(name, starName);
      p = starPattern + 1;
      n = starName;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == u'*') ++p;
  return p == pattern.size();
}

}  // namespace tessaview
