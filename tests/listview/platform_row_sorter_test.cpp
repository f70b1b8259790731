#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tessaview/listview/list_view.hpp"
#include "tessaview/listview/text_order.hpp"

// A click sorts a column by radix over the texts' key windows, with the rows' positions as the
// last digits. These tests hold it to the plain stable sort by the list view's comparison, over
// columns that stress it: few distinct texts, long prefixes some texts share, texts that differ
// only past the window, at sizes on both sides of where the radix, and the splits in place,
// begin.

namespace tessaview {
namespace {

using Texts = std::vector<std::u16string>;
using TextsOf = Texts (*)(std::size_t count, std::mt19937& random);

std::u16string pick(const Texts& choices, std::mt19937& random) {
  return choices[std::uniform_int_distribution<std::size_t>(0, choices.size() - 1)(random)];
}

// The attribute column: a handful of distinct texts over every row.
Texts fewDistinct(std::size_t count, std::mt19937& random) {
  const Texts flags{u"", u"A", u"R", u"RA", u"H", u"RHSA", u"a"};
  Texts texts;
  for (std::size_t i = 0; i < count; ++i) texts.push_back(pick(flags, random));
  return texts;
}

// Two prefixes longer than the window, then a short ending: most rows agree in their whole
// window, some end in it, and the endings decide past it.
Texts longSharedPrefixes(std::size_t count, std::mt19937& random) {
  const Texts prefixes{u"Quarterly report for the northern region ",
                       u"quarterly REPORT for the northern region ", u"Quarterly report"};
  const Texts endings{u"", u"a", u"b", u"B", u"7", u"07", u"10", u" x", u"draft 2", u"draft 10"};
  Texts texts;
  for (std::size_t i = 0; i < count; ++i)
    texts.push_back(pick(prefixes, random) + pick(endings, random));
  return texts;
}

// Texts that differ only in a number or a letter past the window, with equal texts among them.
Texts differOnlyPastTheWindow(std::size_t count, std::mt19937& random) {
  std::uniform_int_distribution<int> number(0, 300);
  Texts texts;
  for (std::size_t i = 0; i < count; ++i) {
    std::u16string text = u"IMG-abcdefghijklmnopqrstuvwxyz-";
    for (char c : std::to_string(number(random))) text += static_cast<char16_t>(c);
    texts.push_back(text + pick({u"", u"a", u"A", u".jpg"}, random));
  }
  return texts;
}

// Short random texts over a few letters, digits and a space: all kinds of lengths and ties.
Texts shortRandom(std::size_t count, std::mt19937& random) {
  const std::u16string alphabet = u"aAbZ 019_\u00e9\u4e2d";
  std::uniform_int_distribution<std::size_t> length(0, 24);
  std::uniform_int_distribution<std::size_t> unit(0, alphabet.size() - 1);
  Texts texts;
  for (std::size_t i = 0; i < count; ++i) {
    std::u16string text(length(random), u' ');
    for (char16_t& c : text) c = alphabet[unit(random)];
    texts.push_back(text);
  }
  return texts;
}

// The row order a stable sort by the comparison gives, in view order, as the rows' numbers. The
// comparison is made through TextOrder's keys, each made once, whose order is the comparison's.
std::vector<std::size_t> stableOrder(std::vector<std::size_t> order, const Texts& texts,
                                     bool descending) {
  Texts keys;
  for (const std::u16string& text : texts) keys.push_back(TextOrder::key(text));
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return descending ? keys[b] < keys[a] : keys[a] < keys[b];
  });
  return order;
}

std::vector<std::size_t> viewOrder(const ListView& view) {
  std::vector<std::size_t> order;
  const auto items = view.ListItems();
  for (int32_t k = 1; k <= items->Count(); ++k) {
    const std::u16string number = items->Item(k).SubItems(2);
    order.push_back(std::stoul(std::string(number.begin(), number.end())));
  }
  return order;
}

struct Column {
  const char* name;
  TextsOf textsOf;
};

TEST(RowSorterTest, AClickGivesTheStableOrderOfTheComparison) {
  const Column columns[] = {{"few distinct", fewDistinct},
                            {"long shared prefixes", longSharedPrefixes},
                            {"differ only past the window", differOnlyPastTheWindow},
                            {"short random", shortRandom}};
  // Below and above the comparison sort's limit (256), and above the rows that fit in a cache
  // (32768), where the entries are split in place first.
  const std::size_t sizes[] = {2, 255, 256, 300, 5000, 40000};
  for (const Column& column : columns) {
    for (const std::size_t size : sizes) {
      std::mt19937 random(static_cast<unsigned>(size));
      const Texts texts = column.textsOf(size, random);
      // Column 1 takes the texts; column 2 the row's number. A first sort by a column of a
      // few numbers leaves the rows in an order that is not that of their numbers, so that the
      // ties' order is the position's, not the row's.
      const Texts shuffle = fewDistinct(size, random);
      ListView view;
      std::vector<std::size_t> order;
      for (std::size_t i = 0; i < size; ++i) {
        const ListItem item = view.ListItems()->Add(texts[i]);
        item.setSubItems(1, shuffle[i]);
        const std::string number = std::to_string(i);
        item.setSubItems(2, std::u16string(number.begin(), number.end()));
        order.push_back(i);
      }
      view.setSortKey(1);
      view.setSortOrder(0);
      view.setSorted(true);
      order = stableOrder(order, shuffle, false);
      ASSERT_EQ(viewOrder(view), order);
      for (const int32_t sortOrder : {0, 1, 0}) {
        SCOPED_TRACE(std::string(column.name) + ", " + std::to_string(size) + " rows, " +
                     (sortOrder == 0 ? "ascending" : "descending"));
        view.setSortKey(0);
        view.setSortOrder(sortOrder);
        view.setSorted(true);
        order = stableOrder(order, texts, sortOrder == 1);
        ASSERT_EQ(viewOrder(view), order);
      }
    }
  }
}

}  // namespace
}  // namespace tessaview
