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
  std::u16string lowered = lowerCase(pattern);
  std::u16string out;
  out.reserve(lowered.size());
  for (const char16_t unit : lowered) {
    if (unit == u'*' && !out.empty() && out.back() == u'*') continue;
    out.push_back(unit);
  }
  return out;
}

bool hasWildcard(std::u16string_view text) {
  return text.find_first_of(u"*?") != std::u16string_view::npos;
}

bool isAscii(std::u16string_view text) {
  char16_t seen = 0;
  for (const char16_t unit : text) seen |= unit;
  return seen < 0x80;
}

}  // namespace

PatternMatcher::PatternMatcher(std::u16string_view patternList) {
  bool anyPart = false;
  std::size_t start = 0;
  while (start <= patternList.size()) {
    std::size_t end = patternList.find(u';', start);
    if (end == std::u16string_view::npos) end = patternList.size();
    const std::u16string_view pattern = trimSpaces(patternList.substr(start, end - start));
    start = end + 1;
    if (pattern.empty()) continue;
    anyPart = true;
    if (pattern == u"*" || pattern == u"*.*") matchesEverything_ = true;
    if (!matchesEverything_) addPart(normalised(pattern));
  }
  if (!anyPart) matchesEverything_ = true;
  if (matchesEverything_) {
    suffixes_.clear();
    wholeNames_.clear();
    others_.clear();
    othersSeen_.clear();
  }
}

void PatternMatcher::addPart(std::u16string pattern) {
  const std::u16string_view text = pattern;
  if (text.size() >= 2 && text[0] == u'*' && text[1] == u'.' && !hasWildcard(text.substr(1))) {
    suffixes_.emplace(text.substr(1));
  } else if (!hasWildcard(text)) {
    wholeNames_.insert(std::move(pattern));
  } else if (othersSeen_.insert(pattern).second) {
    others_.push_back(std::move(pattern));
  }
}

bool PatternMatcher::matches(std::u16string_view name) const {
  if (matchesEverything_) return true;
  if (isAscii(name)) {
    // Most names: lowered in a buffer on the stack.
    constexpr std::size_t kShort = 256;
    if (name.size() <= kShort) {
      char16_t lowered[kShort];
      for (std::size_t i = 0; i < name.size(); ++i) lowered[i] = lowerCaseUnit(name[i]);
      return matchesLowered(std::u16string_view(lowered, name.size()));
    }
  }
  return matchesLowered(lowerCase(name));
}

bool PatternMatcher::matchesLowered(std::u16string_view name) const {
  if (!suffixes_.empty()) {
    // One look-up per dot of the name: "*.ext" matches where ".ext" ends the name.
    for (std::size_t dot = name.find(u'.'); dot != std::u16string_view::npos;
         dot = name.find(u'.', dot + 1)) {
      if (suffixes_.find(name.substr(dot)) != suffixes_.end()) return true;
    }
  }
  if (!wholeNames_.empty() && wholeNames_.find(name) != wholeNames_.end()) return true;
  for (const std::u16string& pattern : others_) {
    if (matchesOne(pattern, name)) return true;
  }
  return false;
}

// Greedy two-pointer match that remembers only the last "*": when a later part fails, that
// star takes one more character and the rest is tried again. Because an earlier star can
// never help where the last one failed, this is exact, and it costs O(name * pattern) at
// worst instead of the exponential cost of backtracking into every star. Both texts are
// already in lower case.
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
    } else if (p < pattern.size() && pattern[p] == name[n]) {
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
