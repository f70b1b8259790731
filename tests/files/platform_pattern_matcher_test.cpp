#include "tessaview/files/internal/pattern_matcher.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tessaview/base/text.hpp"

namespace tessaview {
namespace {

struct MatchCase {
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
    // U+10400 and its lower case U+10428, pairs beyond the BMP, match without regard to case.
    {"*.\xF0\x90\x90\x80", "a.\xF0\x90\x90\xA8", true},
    {"*.\xF0\x90\x90\xA8", "A.\xF0\x90\x90\x80", true},
    {"\xF0\x90\x90\x80*", "\xF0\x90\x90\xA8x.txt", true},
    {"?x", "\xF0\x90\x90\x80X", true},
    {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA8", true},
    {"\xF0\x90\x90\x80", "\xF0\x90\x90\xA9", false},
    // Suffix parts: the suffix starts at one of the name's dots.
    {"*.gz", "archive.tar.gz", true},
    {"*.tar.gz", "archive.tar.gz", true},
    {"*.tar.gz", "archivetar.gz", false},
    {"*.", "ends.", true},
    {"*.", "noext", false},
    {"*.txt;*.txt;*.TXT", "a.txt", true},
    {"*.txt;*.txt;*.TXT", "a.exe", false},
    {"readme;readme", "README", true},
};

TEST(PatternMatcherTest, MatchesTableOfPatternsAndNames) {
  for (const MatchCase& row : kCases) {
    const PatternMatcher matcher(fromUtf8(row.pattern));
    EXPECT_EQ(matcher.matches(fromUtf8(row.name)), row.matches)
        << "pattern \"" << row.pattern << "\", name \"" << row.name << "\"";
  }
}

TEST(PatternMatcherTest, NameThatIsNotUtf8MatchesThroughItsStandInUnits) {
  const std::u16string name = decodeFileName("caf\xE9.txt");  // Latin-1 byte, not UTF-8
  EXPECT_TRUE(PatternMatcher(u"caf?.txt").matches(name));
  EXPECT_TRUE(PatternMatcher(u"*.TXT").matches(name));
  EXPECT_FALSE(PatternMatcher(u"cafe.txt").matches(name));
}

TEST(PatternMatcherTest, ManyStarsAgainstALongNameFinishWithoutBacktrackingBlowUp) {
  // Exponential backtracking would not finish this in the lifetime of the test run.
  const std::u16string name(100'000, u'a');
  EXPECT_FALSE(PatternMatcher(u"*a*a*a*a*a*b").matches(name));
  EXPECT_TRUE(PatternMatcher(u"*a*a*a*a*a*a").matches(name));
  EXPECT_FALSE(PatternMatcher(u"*?*?*?*?*?*?b").matches(name));
}

// A saved pattern is anyone's text. Many parts, repeated and of every kind, give the answer
// that trying each part in turn gives (the parts are matched by kind, not one by one).
TEST(PatternMatcherTest, ManyPartsMatchAsEachPartAlone) {
  std::u16string list;
  std::vector<std::u16string> parts;
  for (int i = 0; i < 3000; ++i) {
    std::u16string part;
    switch (i % 4) {
      case 0:
        part = u"*.e" + decimalText(i % 700);
        break;  // suffix, repeated
      case 1:
        part = u"name" + decimalText(i % 500);
        break;  // whole name, repeated
      case 2:
        part = u"*x" + decimalText(i % 300) + u"?";
        break;
      default:
        part = u"*.E" + decimalText(i) + u".GZ";
        break;
    }
    parts.push_back(part);
    list += part + u";";
  }
  const PatternMatcher matcher(list);
  const std::u16string names[] = {u"a.e699",  u"a.E12",   u"x.e700", u"NAME499",
                                  u"name500", u"ax299z",  u"ax300z", u"b.tar.e3.gz",
                                  u"b.e3.gz", u"b.e7.gz", u"e4",     u"x.y.e5"};
  for (const std::u16string& name : names) {
    bool expected = false;
    for (const std::u16string& part : parts)
      expected = expected || PatternMatcher(part).matches(name);
    EXPECT_EQ(matcher.matches(name), expected) << toDisplayUtf8(name);
  }
}

}  // namespace
}  // namespace tessaview
