/*
 * Checks orderGreatestFirst against a plain stable sort that serves as the definition of the
 * order. Each entry of a table builds a set of names, and one test runs both orderings on that set
 * and compares the results. Both sides return positions in the input rather than names, so two
 * equal names that change places also fail the test. The generator is seeded anew for each entry,
 * so a set does not depend on the entries before it.
 */
#include "tessaview/control/internal/name_order.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace tessaview {
namespace {

// The order by its definition: greatest first by code units, equal names in their order.
std::vector<int32_t> greatestFirstByComparison(const std::vector<std::u16string>& names) {
  std::vector<int32_t> order(names.size());
  std::iota(order.begin(), order.end(), 0);
  // Equal names compare false both ways, so the stable sort leaves them in index order: same,
  // other, same, same, other gives 0, 2, 3, 1, 4.
  std::stable_sort(order.begin(), order.end(), [&](int32_t a, int32_t b) {
    return names[static_cast<std::size_t>(a)] > names[static_cast<std::size_t>(b)];
  });
  return order;
}

std::vector<int32_t> orderOf(const std::vector<std::u16string>& names) {
  const std::vector<std::u16string_view> views(names.begin(), names.end());
  return orderGreatestFirst(views);
}

std::u16string randomName(std::mt19937& random, std::u16string_view alphabet,
                          std::size_t maxLength) {
  // The length may be 0, so the random sets contain empty names too.
  std::u16string name(std::uniform_int_distribution<std::size_t>(0, maxLength)(random), u' ');
  for (char16_t& unit : name)
    unit = alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(random)];
  return name;
}

struct Case {
  const char* name;
  std::function<std::vector<std::u16string>(std::mt19937&)> names;
};

// Small sets take the comparison sort, sets from a thousand names the radix sort; names that
// agree in eight units and more after a shared prefix are ordered by the units after those.
const Case kCases[] = {
    {"one name", [](std::mt19937&) { return std::vector<std::u16string>{u"only"}; }},
    {"prefixes and the empty name",
     [](std::mt19937&) {
       // A name is greater than its own prefix, so the order is 4, 5, 6, 7, 2, 0, 3, 1, with the
       // empty name last.
       return std::vector<std::u16string>{u"ab", u"",           u"abc",       u"a",
                                          u"b",  u"abcdefghij", u"abcdefghi", u"abcdefgh"};
     }},
    {"code units, not code points: a surrogate orders below U+E000",
     [](std::mt19937&) {
       return std::vector<std::u16string>{u"x\xE000", u"x\xD83D\xDE00", u"x\xFFFF", u"x\x7F"};
     }},
    {"equal names keep their order",
     [](std::mt19937&) {
       return std::vector<std::u16string>{u"same", u"other", u"same", u"same", u"other"};
     }},
    {"numbered files after a shared prefix",
     [](std::mt19937&) {
       std::vector<std::u16string> names;
       for (int i = 0; i < 5000; ++i) {
         std::u16string number;
         // 7919 and 5000 share no factor, so each number below 5000 comes once, in mixed order.
         // Zeros pad it to eight digits: i = 1 gives 2919 and the name file-00002919.dat.
         for (int n = i * 7919 % 5000; number.size() < 8; n /= 10)
           number.insert(number.begin(), static_cast<char16_t>(u'0' + n % 10));
         names.push_back(u"file-" + number + (i % 3 == 0 ? u".TXT" : u".dat"));
       }
       return names;
     }},
    {"few letters, many ties within eight units, duplicates",
     [](std::mt19937& random) {
       std::vector<std::u16string> names;
       for (int i = 0; i < 6000; ++i) names.push_back(randomName(random, u"ab", 24));
       return names;
     }},
    {"long names that agree far into them",
     [](std::mt19937& random) {
       std::vector<std::u16string> names;
       for (int i = 0; i < 3000; ++i) {
         // Stems of 100, 140 or 180 units; the random tail may begin with x as well and so
         // lengthen the agreement.
         const std::u16string stem(static_cast<std::size_t>(i % 3) * 40 + 100, u'x');
         names.push_back((i % 2 ? u"q" : u"p") + stem + randomName(random, u"xyz", 6));
       }
       return names;
     }},
    {"units over the whole range",
     [](std::mt19937& random) {
       std::u16string alphabet;
       // The counter is wider than a name's unit: after 65512 the next step is 65763, which ends
       // the loop but would wrap round in 16 bits.
       for (char32_t unit = 1; unit <= 0xFFFF; unit += 251)
         alphabet.push_back(static_cast<char16_t>(unit));
       alphabet += u"\xD800\xDFFF\xFFFF";
       std::vector<std::u16string> names;
       for (int i = 0; i < 4000; ++i) names.push_back(randomName(random, alphabet, 12));
       return names;
     }},
};

TEST(NameOrderTest, GreatestFirstByCodeUnitsAsTheComparisonGivesIt) {
  for (const Case& c : kCases) {
    std::mt19937 random(7);
    const std::vector<std::u16string> names = c.names(random);
    EXPECT_EQ(orderOf(names), greatestFirstByComparison(names)) << c.name;
  }
  EXPECT_TRUE(orderGreatestFirst({}).empty());
}

}  // namespace
}  // namespace tessaview
