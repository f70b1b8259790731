/*
 * Builds matchers from pattern texts and asks each about names, comparing the answer with an
 * expected one. The table rows are UTF-8 literals, which the loop turns into UTF-16 on both sides
 * before the matcher sees them. Two further tests pass UTF-16 directly: one for a name with an
 * undecodable byte, one for patterns whose naive matching would take exponential time.
 */
#include "tessaview/files/internal/pattern_matcher.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tessaview/base/text.hpp"

namespace tessaview {
namespace {

struct MatchCase {
  // May hold several patterns separated by ";", with the blanks around each ignored. If nothing
  // but blanks and separators is left, every name matches, yet "*.exe; ;" still refuses b.doc
  // because one real pattern remains.
  const char* pattern;
  const char* name;
  bool matches;
};

// Patterns and names are UTF-8 literals here.
const MatchCase kCases[] = {
    {"*.txt", "a.txt", true},
    {"*.txt", "A.TXT", true},
    {"*.TXT", "notes.Txt", true},
    {"*.txt", "a.txt.bak", false},
    {"*.txt", "txt", false},
    {"*.txt", ".txt", true},
    {"*", "noext", true},
    {"*", ".profile", true},
    {"*.*", "noext", true},
    {"*.*", ".profile", true},
    {" *.* ", "noext", true},
    {"", "anything", true},
    {" ; ;; ", "anything", true},
    {"   ", "anything", true},
    {"?.txt", "a.txt", true},
    {"?.txt", "ab.txt", false},
    {"?.txt", ".txt", false},
    {"a?c", "ac", false},
    {"a??", "abc", true},
    {"*.exe;*.txt", "a.txt", true},
    {"*.exe;*.txt", "a.exe", true},
    {"*.exe;*.txt", "a.doc", false},
    {" *.exe ; *.txt ", "b.txt", true},
    {"*.exe;;*.doc", "b.doc", true},
    {"*.exe; ;", "b.doc", false},
    {"a*b", "a*b", true},
    {"a*b", "axxb", true},
    {"a*b", "axxbc", false},
    {"star?.txt", "star*.txt", true},
    {"x?y.txt", "x;y.txt", true},
    {"x;y.txt", "x;y.txt", false},  // ";" always separates: "x" and "y.txt"
    {"**.txt", "a.txt", true},
    {"*a", "banana", true},
    {"*an*a", "banana", true},
    {"b*n*x", "banana", false},
    {"readme", "README", true},
    {"ä*", "Ärger.txt", true},
    {"*.TXT", "Ünïcode.txt", true},
    {"?", "\xF0\x9F\x98\x80", true},  // one character beyond the BMP: a surrogate pair
    {"??", "\xF0\x9F\x98\x80", false},
    {"*?", "\xF0\x9F\x98\x80", true},
    {"a?b",
     "a\xF0\x9F\x98\x80"
     "b",
     true},
};

TEST(PatternMatcherTest, MatchesTableOfPatternsAndNames) {
  for (const MatchCase& row : kCases) {
    const PatternMatcher matcher(fromUtf8(row.pattern));
    // EXPECT rather than ASSERT, so one failing row does not hide the rows after it.
    EXPECT_EQ(matcher.matches(fromUtf8(row.name)), row.matches)
        << "pattern \"" << row.pattern << "\", name \"" << row.name << "\"";
  }
}

TEST(PatternMatcherTest, NameThatIsNotUtf8MatchesThroughItsStandInUnits) {
  const std::u16string name = decodeFileName("caf\xE9.txt");  // Latin-1 byte, not UTF-8
  // The undecodable byte must count as exactly one character, since "?" takes neither none nor
  // two.
  EXPECT_TRUE(PatternMatcher(u"caf?.txt").matches(name));
  EXPECT_TRUE(PatternMatcher(u"*.TXT").matches(name));
  EXPECT_FALSE(PatternMatcher(u"cafe.txt").matches(name));
}

TEST(PatternMatcherTest, ManyStarsAgainstALongNameFinishWithoutBacktrackingBlowUp) {
  // Exponential backtracking would not finish this in the lifetime of the test run.
  const std::u16string name(100'000, u'a');
  // The name has no "b", so a matcher that retried every split of the letters among the stars
  // would go through them all before refusing.
  EXPECT_FALSE(PatternMatcher(u"*a*a*a*a*a*b").matches(name));
  EXPECT_TRUE(PatternMatcher(u"*a*a*a*a*a*a").matches(name));
  EXPECT_FALSE(PatternMatcher(u"*?*?*?*?*?*?b").matches(name));
}

}  // namespace
}  // namespace tessaview
