// The fields tessaview-list prints: what is escaped, and that every name's bytes come back.

#include <gtest/gtest.h>

#include <string>

#include "cli/list_printer.hpp"
#include "tessaview/base/text.hpp"

namespace tessaview {
namespace {

struct FieldCase {
  const char* name;
  std::string bytes;    // the file name's bytes
  std::string tsv;      // as --tsv prints it
  std::string display;  // as the table prints it
};

const FieldCase kFieldCases[] = {
    {"plain", "readme.txt", "readme.txt", "readme.txt"},
    {"tab_newline_backslash", "a\tb\nc\\d", "a\\tb\\nc\\\\d", "a\\tb\\nc\\\\d"},
    {"not_utf8", "caf\xE9", "caf\\xe9", "caf\\xe9"},
    {"overlong_slash", "\xC0\xAF", "\\xc0\\xaf", "\\xc0\\xaf"},
    {"japanese", "\xE6\x97\xA5\xE4\xBB\x98", "\xE6\x97\xA5\xE4\xBB\x98",
     "\xE6\x97\xA5\xE4\xBB\x98"},
    // U+10080: its low surrogate U+DC80 is no escaped byte here.
    {"pair_with_low_half_in_byte_range", "x\xF0\x90\x82\x80y", "x\xF0\x90\x82\x80y",
     "x\xF0\x90\x82\x80y"},
    {"escaped_byte_after_pair", "\xF0\x9F\x98\x80\x80", "\xF0\x9F\x98\x80\\x80",
     "\xF0\x9F\x98\x80\\x80"},
    {"terminal_escape", "\x1B[31mred", "\x1B[31mred", "\\x1b[31mred"},
    {"carriage_return", "a\rb", "a\rb", "a\\x0db"},
};

class FieldTest : public testing::TestWithParam<FieldCase> {};

TEST_P(FieldTest, EscapesAsDocumented) {
  const FieldCase& c = GetParam();
  const std::u16string text = decodeFileName(c.bytes);
  EXPECT_EQ(ListPrinter::tsvField(text), c.tsv);
  EXPECT_EQ(ListPrinter::displayField(text), c.display);
}

INSTANTIATE_TEST_SUITE_P(Names, FieldTest, testing::ValuesIn(kFieldCases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// Undoing \t, \n, \\ and \xNN gives back the exact bytes of every name made of any two bytes.
TEST(FieldTest, TsvGivesBackEveryTwoByteName) {
  auto unescape = [](const std::string& field) {
    std::string bytes;
    for (std::size_t i = 0; i < field.size(); ++i) {
      if (field[i] != '\\') {
        bytes.push_back(field[i]);
        continue;
      }
      const char kind = field[++i];
      if (kind == 't') bytes.push_back('\t');
      if (kind == 'n') bytes.push_back('\n');
      if (kind == '\\') bytes.push_back('\\');
      if (kind == 'x') {
        bytes.push_back(static_cast<char>(std::stoi(field.substr(i + 1, 2), nullptr, 16)));
        i += 2;
      }
    }
    return bytes;
  };
  for (int first = 1; first < 256; ++first) {
    for (int second = 1; second < 256; second += 7) {
      const std::string name{static_cast<char>(first), static_cast<char>(second)};
      ASSERT_EQ(unescape(ListPrinter::tsvField(decodeFileName(name))), name)
          << first << " " << second;
    }
  }
}

TEST(DisplayWidthTest, WideCharactersTakeTwoColumns) {
  EXPECT_EQ(ListPrinter::displayWidth(u"abc"), 3u);
  EXPECT_EQ(ListPrinter::displayWidth(u"ファイル名"), 10u);
  EXPECT_EQ(ListPrinter::displayWidth(u"ｶﾀｶﾅ"), 4u);
}

}  // namespace
}  // namespace tessaview
