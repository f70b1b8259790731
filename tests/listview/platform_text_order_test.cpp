#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tessaview/base/text.hpp"
#include "tessaview/listview/text_order.hpp"

namespace tessaview {
namespace {

int sign(int value) { return (value > 0) - (value < 0); }

struct OrderCase {
  const char* name;
  std::u16string a;
  std::u16string b;
  int expected;  // -1: a before b, 0: equivalent, 1: a after b
};

const OrderCase kOrderCases[] = {
    {"space_before_digit", u" ", u"0", -1},
    {"space_before_digit_inside", u"a 1", u"a1", -1},
    {"space_before_every_digit", u" ", u"9", -1},
    {"numbers_by_value", u"file2", u"file10", -1},
    {"numbers_by_value_reverse", u"file10", u"file9", 1},
    {"equal_numbers", u"file10", u"file10", 0},
    {"right_aligned_9_10", u"   9", u"  10", -1},
    {"right_aligned_10_100", u"  10", u" 100", -1},
    {"right_aligned_9_100", u"   9", u" 100", -1},
    {"right_aligned_wide", u"                   9", u"          4294967296", -1},
    {"case_ignored", u"README.TXT", u"readme.txt", 0},
    {"case_ignored_in_order", u"a", u"B", -1},
    {"case_ignored_upper_first", u"Zeta", u"alpha", 1},
    {"prefix_first", u"ab", u"abc", -1},
    {"empty_first", u"", u"a", -1},
    {"empty_equal", u"", u"", 0},
    {"number_after_its_prefix", u"file", u"file1", -1},
    {"leading_zeros_dropped", u"file007", u"file7", 0},
    {"leading_zeros_by_value", u"file08", u"file9", -1},
    {"zero_runs_equal", u"0", u"000", 0},
    {"zero_after_nothing", u"a", u"a0", -1},
    {"second_run_decides", u"1.5", u"1.10", -1},
    {"eight_decimals", u"          1.05000000", u"          1.50000000", -1},
    {"punctuation_below_digits", u"a-", u"a1", -1},
    {"punctuation_above_digits", u"a:", u"a9", 1},
    {"digit_run_vs_letter", u"a9", u"aa", -1},
    {"non_ascii_case", u"\u00C9cole", u"\u00E9cole", 0},
    {"non_ascii_after_ascii", u"\u00E9", u"z", 1},
    {"non_ascii_by_unit", u"\u00E4", u"b", 1},
    {"fullwidth_digits_by_unit", u"\uFF11\uFF10", u"\uFF19", -1},
    {"katakana_by_unit", u"\u30A2", u"\u30A4", -1},
    {"space_before_letters", u"a b", u"ab", -1},
    // A letter beyond the BMP (U+10400, DESERET CAPITAL LETTER LONG I) has a lower case too.
    {"beyond_bmp_case", u"\U00010400.txt", u"\U00010428.TXT", 0},
    {"beyond_bmp_case_in_order", u"\U00010428b", u"\U00010400a", 1},
};

class TextOrderCaseTest : public testing::TestWithParam<OrderCase> {};

TEST_P(TextOrderCaseTest, OrdersAsListed) {
  const OrderCase& c = GetParam();
  EXPECT_EQ(sign(TextOrder::compare(c.a, c.b)), c.expected);
  EXPECT_EQ(sign(TextOrder::compare(c.b, c.a)), -c.expected);
  EXPECT_EQ(TextOrder::less(c.a, c.b), c.expected < 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, TextOrderCaseTest, testing::ValuesIn(kOrderCases),
                         [](const testing::TestParamInfo<OrderCase>& param) {
                           return param.param.name;
                         });

std::u16string rightAligned(uint64_t value, std::size_t width) {
  const std::string digits = std::to_string(value);
  const std::u16string text(digits.begin(), digits.end());
  return std::u16string(width > text.size() ? width - text.size() : 0, u' ') + text;
}

// Every way the control writes numbers (plain, padded with zeros, right-aligned in 20 characters)
// must order by value.
TEST(TextOrderTest, NumbersOrderByValueInEveryForm) {
  std::mt19937_64 random(7);
  for (int i = 0; i < 2000; ++i) {
    const uint64_t x = random() >> (random() % 64);
    const uint64_t y = random() >> (random() % 64);
    const int expected = x < y ? -1 : (x > y ? 1 : 0);
    // Leading zeros change nothing.
    std::u16string plainX = u"f";
    plainX += decimalText(static_cast<long long>(x >> 1));
    std::u16string paddedY(1 + random() % 3, u'0');
    paddedY[0] = u'f';
    paddedY += decimalText(static_cast<long long>(y >> 1));
    ASSERT_EQ(sign(TextOrder::compare(plainX, paddedY)),
              (x >> 1) < (y >> 1) ? -1 : ((x >> 1) > (y >> 1) ? 1 : 0));
    ASSERT_EQ(sign(TextOrder::compare(rightAligned(x, 20), rightAligned(y, 20))), expected)
        << x << " " << y;
  }
}

// Sorting with the comparison and then finding no pair out of order shows it is a strict weak
// ordering on these texts (irreflexive, and transitive in both "before" and "equivalent").
TEST(TextOrderTest, IsAStrictWeakOrdering) {
  const std::u16string alphabet = u" 0019aAbB.-\u00E9\u00C9";
  std::mt19937 random(11);
  std::vector<std::u16string> texts;
  for (int i = 0; i < 400; ++i) {
    std::u16string text;
    const int length = static_cast<int>(random() % 7);
    for (int k = 0; k < length; ++k) text.push_back(alphabet[random() % alphabet.size()]);
    texts.push_back(text);
  }
  std::sort(texts.begin(), texts.end(), TextOrder::less);
  for (std::size_t i = 0; i < texts.size(); ++i) {
    ASSERT_FALSE(TextOrder::less(texts[i], texts[i]));
    for (std::size_t j = i + 1; j < texts.size(); ++j) {
      ASSERT_FALSE(TextOrder::less(texts[j], texts[i]))
          << toDisplayUtf8(texts[j]) << " before " << toDisplayUtf8(texts[i]);
    }
  }
}

// The byte form (what the list view sorts) must order every pair as the comparison does: the
// table's pairs, and random texts rich in digit runs of odd and even lengths, where digits are
// packed two to a byte.
TEST(TextOrderTest, KeyBytesOrderAsTheKey) {
  const auto bytesOf = [](std::u16string_view text) {
    std::string bytes;
    TextOrder::appendKeyBytes(text, bytes);
    EXPECT_LE(bytes.size(), TextOrder::maxKeyBytes(text.size()));
    EXPECT_EQ(bytes.find('\0'), std::string::npos);
    return bytes;
  };
  for (const OrderCase& c : kOrderCases) {
    EXPECT_EQ(sign(bytesOf(c.a).compare(bytesOf(c.b))), c.expected) << c.name;
  }
  const std::u16string alphabet = u" 0123456789.-aZ\u00E9\U00010400";
  std::mt19937 random(5);
  std::vector<std::u16string> texts;
  for (int i = 0; i < 300; ++i) {
    std::u16string text;
    const int length = static_cast<int>(random() % 12);
    for (int k = 0; k < length; ++k) text.push_back(alphabet[random() % alphabet.size()]);
    texts.push_back(text);
  }
  for (const std::u16string& a : texts) {
    for (const std::u16string& b : texts) {
      ASSERT_EQ(sign(bytesOf(a).compare(bytesOf(b))), sign(TextOrder::compare(a, b)))
          << toDisplayUtf8(a) << " | " << toDisplayUtf8(b);
    }
  }
}

}  // namespace
}  // namespace tessaview
