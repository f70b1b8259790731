// What tessaview-list prints: what is escaped, that every name's bytes come back, how the table
// lines up, and what a failed write does.

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "cli/list_printer.hpp"
#include "tessaview/automation/headless_container.hpp"
#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/control/tessaview.hpp"
#include "tessaview/files/file_info.hpp"
#include "tests/support/temp_folder.hpp"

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
    // C1 controls: U+009B is the terminal's one-character escape sequence introducer.
    {"c1_controls",
     "a\xC2\x80"
     "b\xC2\x9B"
     "31mc\xC2\x9F",
     "a\xC2\x80"
     "b\xC2\x9B"
     "31mc\xC2\x9F",
     "a\\u0080b\\u009b31mc\\u009f"},
    {"after_c1_still_utf8", "\xC2\x85\xC3\xA9", "\xC2\x85\xC3\xA9", "\\u0085\xC3\xA9"},
    {"no_break_space_is_no_control",
     "a\xC2\xA0"
     "b",
     "a\xC2\xA0"
     "b",
     "a\xC2\xA0"
     "b"},
    // "evil<RLO>txt.exe" shows as "evilexe.txt" on a terminal that honours the override.
    {"right_to_left_override", "evil\xE2\x80\xAEtxt.exe", "evil\xE2\x80\xAEtxt.exe",
     "evil\\u202etxt.exe"},
    {"embeddings_and_overrides", "\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD",
     "\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD", "\\u202a\\u202b\\u202c\\u202d"},
    {"isolates",
     "\xE2\x81\xA6"
     "a\xE2\x81\xA7"
     "b\xE2\x81\xA8"
     "c\xE2\x81\xA9",
     "\xE2\x81\xA6"
     "a\xE2\x81\xA7"
     "b\xE2\x81\xA8"
     "c\xE2\x81\xA9",
     "\\u2066a\\u2067b\\u2068c\\u2069"},
    // Neighbours of the escaped ranges pass through.
    {"bidi_neighbours", "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",
     "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA",
     "\xE2\x80\xA9\xE2\x80\xAF\xE2\x81\xA5\xE2\x81\xAA"},
    // The byte 0x85 that is not UTF-8 and the character U+0085 stay apart.
    {"byte_and_character_0x85", "\x85\xC2\x85", "\\x85\xC2\x85", "\\x85\\u0085"},
};

class FieldTest : public testing::TestWithParam<FieldCase> {};

TEST_P(FieldTest, EscapesAsDocumented) {
  const FieldCase& c = GetParam();
  const std::u16string text = decodeFileName(c.bytes);
  EXPECT_EQ(ListPrinter::tsvField(text), c.tsv);
  EXPECT_EQ(ListPrinter::displayField(text), c.display);
}

// Plain ASCII is copied in groups of units: an escape at any place in a group, or across the
// end of one, gives the same bytes as on its own.
TEST_P(FieldTest, EscapesTheSameWhereverPlainRunsAroundItEnd) {
  const FieldCase& c = GetParam();
  const std::u16string text = decodeFileName(c.bytes);
  const std::string plain = "0123456789abcdefghi";
  for (std::size_t before = 0; before <= 9; ++before) {
    for (const std::size_t after :
         {std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{19}}) {
      const std::string head = plain.substr(0, before);
      const std::string tail = plain.substr(0, after);
      const std::u16string field = fromUtf8(head) + text + fromUtf8(tail) + text;
      EXPECT_EQ(ListPrinter::tsvField(field), head + c.tsv + tail + c.tsv)
          << before << " " << after;
      EXPECT_EQ(ListPrinter::displayField(field), head + c.display + tail + c.display)
          << before << " " << after;
    }
  }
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

struct WidthCase {
  const char* name;
  std::u16string text;
  std::size_t columns;
};

const WidthCase kWidthCases[] = {
    {"ascii", u"abc", 3},
    {"japanese", u"ファイル名", 10},
    {"half_width_katakana", u"ｶﾀｶﾅ", 4},
    {"hangul", u"한글", 4},
    {"full_width_letters", u"ＡＢ", 4},
    {"emoji_beyond_the_bmp", u"\U0001F600.png", 6},
    {"emoji_in_the_bmp", u"\u231A\u2B50", 4},
    {"symbol_shown_as_text", u"\u2603", 1},
    {"combining_acute", u"cafe\u0301", 4},
    {"combining_voiced_mark", u"\u304B\u3099", 2},
    {"zero_width_joiner", u"a\u200Db", 2},
    {"variation_selector", u"\u2764\uFE0F", 1},
    {"cjk_beyond_the_bmp", u"\U00020B9F", 2},
    {"latin_and_greek", u"\u00E9\u03A9", 2},
};

class DisplayWidthTest : public testing::TestWithParam<WidthCase> {};

TEST_P(DisplayWidthTest, CountsTerminalColumns) {
  EXPECT_EQ(ListPrinter::displayWidth(GetParam().text), GetParam().columns);
}

INSTANTIATE_TEST_SUITE_P(Texts, DisplayWidthTest, testing::ValuesIn(kWidthCases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

// What a printer wrote to a temporary file.
std::string printedBy(const ListPrinter& printer) {
  std::FILE* out = std::tmpfile();
  EXPECT_NE(out, nullptr);
  printer.print(out);
  std::string text(static_cast<std::size_t>(std::ftell(out)), '\0');
  std::rewind(out);
  EXPECT_EQ(std::fread(text.data(), 1, text.size(), out), text.size());
  std::fclose(out);
  return text;
}

// The tab-separated rows are gathered into large blocks before they are written: rows that
// straddle a block's end, and a row longer than a whole block, come out whole and in order.
TEST(TsvBlocksTest, RowsAcrossBlocksComeOutWholeAndInOrder) {
  ListView view;
  std::string expected;
  for (int k = 0; k < 20000; ++k) {
    const bool huge = k == 12345;
    // Escaped bytes take four bytes a unit: this row alone fills more than a block.
    const std::u16string name = huge ? std::u16string(100000, u'\xDCFF')
                                     : fromUtf8("row " + std::to_string(k) + (k % 7 ? "" : "\t\\"));
    const ListItem row = view.ListItems()->Add(name);
    row.setSubItems(2, decimalText(k));
    row.setTag(u"\U0001F600");
    expected +=
        ListPrinter::tsvField(name) + "\t\t" + std::to_string(k) + "\t\t\t\xF0\x9F\x98\x80\n";
  }
  ASSERT_GT(expected.size(), std::size_t{3} << 18);
  EXPECT_EQ(printedBy(ListPrinter(view, {.tsv = true, .withTag = true})), expected);
}

// The rows as printed, through a real listing of a real folder.
class PrintTest : public testing::Test {
 protected:
  PrintTest() : control_(site_) {
    site_.site(control_);
    site_.createNew();
  }

  std::string printed(ListPrinter::Options options) {
    control_.setPath(decodeFileName(folder_.path()));
    return printedBy(ListPrinter(control_.listView(), options));
  }

  test::ScopedTimeZone utc_{"UTC"};
  test::TempFolder folder_;
  HeadlessContainer site_;
  Tessaview control_;
};

TEST_F(PrintTest, TableAlignsColumnsByTerminalWidth) {
  // Names whose UTF-8 byte counts and code unit counts differ from their widths.
  folder_.addFile("\xF0\x9F\x98\x80.txt", 1);  // emoji: 2 columns, 4 bytes, 2 code units
  folder_.addFile(
      "cafe\xCC\x81"
      ".txt",
      22);                                   // combining acute: 0 columns
  folder_.addFile("\xE6\x97\xA5.txt", 333);  // wide: 2 columns
  folder_.addFile("ab.txt", 4444);
  folder_.addFile("evil\xE2\x80\xAEtxt.exe", 5);  // escaped: 6 columns for the override
  // Where the system marks every new file archive (Wine does), the flags column shows it.
  const bool archive = (FileInfo::lookUp(decodeFileName(folder_.pathOf("ab.txt"))).attributes &
                        attribute::Archive) != 0;
  const std::string end = archive ? "     a\n" : "\n";
  EXPECT_EQ(printed({}),
            "ファイル名         拡張子  サイズ  日付                 属性\n"
            "\xF0\x9F\x98\x80.txt             txt          1  2001/09/09 01:46:40" +
                end + "\xE6\x97\xA5.txt             txt        333  2001/09/09 01:46:40" + end +
                "evil\\u202etxt.exe  exe          5  2001/09/09 01:46:40" + end +
                "cafe\xCC\x81.txt           txt         22  2001/09/09 01:46:40" + end +
                "ab.txt             txt       4444  2001/09/09 01:46:40" + end);
}

TEST_F(PrintTest, TsvKeepsEveryCharacterButItsOwnEscapes) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "a name with a tab, which Windows forbids";
#endif
  folder_.addFile("evil\xE2\x80\xAEtxt.exe", 5);
  folder_.addFile("a\xC2\x9B\tb", 6);
  EXPECT_EQ(printed({.tsv = true}),
            "evil\xE2\x80\xAEtxt.exe\texe\t5\t2001/09/09 01:46:40\t    \n"
            "a\xC2\x9B\\tb\t\t6\t2001/09/09 01:46:40\t    \n");
}

TEST_F(PrintTest, AFailedWriteRaisesTheSystemsError) {
  folder_.addFile("a.txt");
  std::FILE* full = std::fopen("/dev/full", "w");
  ASSERT_NE(full, nullptr);
  std::setvbuf(full, nullptr, _IONBF, 0);
  const ListPrinter printer(control_.listView(), {});
  control_.setPath(decodeFileName(folder_.path()));
  try {
    printer.print(full, "the full device");
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& failure) {
    EXPECT_EQ(failure.number(), errorNumberFromErrno(ENOSPC));
    EXPECT_NE(std::string(failure.what()).find("the full device"), std::string::npos)
        << failure.what();
  }
  std::fclose(full);
}

}  // namespace
}  // namespace tessaview
