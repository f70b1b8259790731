// The saved-set policy: HIMETRIC and twips, where a control's extents place it, and the set a
// save writes from the set read and what the control writes now.

#include "tessaview/automation/saved_set.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "tessaview/automation/automation.hpp"
#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tests/support/error_number.hpp"

namespace tessaview {
namespace {

using test::errorNumberOf;

constexpr int32_t kMostTwips = std::numeric_limits<int32_t>::max();

// The set as "name=value" entries, in order (numbers and texts only).
std::string describe(const PropertyBag& bag) {
  std::string text;
  for (const auto& [name, value] : bag.entries()) {
    if (!text.empty()) text += ' ';
    text += toDisplayUtf8(name) + '=';
    text += value.type() == VariantType::Text ? toDisplayUtf8(value.toText())
                                              : std::to_string(value.toInt32());
  }
  return text;
}

PropertyBag bagOf(std::initializer_list<std::pair<const char16_t*, Variant>> entries) {
  PropertyBag bag;
  for (const auto& [name, value] : entries) bag.setEntry(name, value);
  return bag;
}

const TypeInfo& members() {
  static const TypeInfo info(u"Test.Control",
                             {{1, u"Path", 3, u"String", u"", {}},
                              {2, u"Pattern", 3, u"String", u"", {}},
                              {3, u"BorderStyle", 3, u"Integer", u"", {}}},
                             {});
  return info;
}

FormControl tessaview(TwipsRect bounds, PropertyBag savedSet) {
  return {u"Tessaview1", saved_set::kTessaviewClass, bounds, std::move(savedSet)};
}

TEST(SavedSetTest, HimetricAndTwipsRoundTripAndRoundToTheNearestUnit) {
  EXPECT_EQ(saved_set::himetricFromTwips(5775), 10186);  // 10186.46
  EXPECT_EQ(saved_set::himetricFromTwips(4215), 7435);   // 7435.42
  EXPECT_EQ(saved_set::himetricFromTwips(36), 64);       // 63.5, away from zero
  EXPECT_EQ(saved_set::himetricFromTwips(-36), -64);
  EXPECT_EQ(saved_set::twipsFromHimetric(10186), 5775);  // 5774.74
  // The longest extent in twips, and the longest length in twips that an extent holds.
  EXPECT_EQ(saved_set::twipsFromHimetric(kMostTwips), 1'217'471'044);  // 1217471043.97
  EXPECT_EQ(saved_set::himetricFromTwips(1'217'471'044), kMostTwips);  // 2147483647.06
  EXPECT_EQ(errorNumberOf([] { saved_set::himetricFromTwips(1'217'471'045); }), error::Overflow);
  for (int32_t twips = -20'000; twips <= 20'000; ++twips) {
    ASSERT_EQ(saved_set::twipsFromHimetric(saved_set::himetricFromTwips(twips)), twips);
  }
}

TEST(SavedSetTest, ATessaviewIsPlacedByItsExtentsAndOtherClassesByTheirBounds) {
  const TwipsRect bounds{2400, 360, 5775, 4215};
  EXPECT_EQ(saved_set::placementOf(tessaview(bounds, {})), bounds);
  EXPECT_EQ(saved_set::placementOf(tessaview(
                bounds, bagOf({{u"_EXTENTX", Variant(int32_t{5318})}, {u"other", Variant(1)}}))),
            (TwipsRect{2400, 360, 3015, 4215}));
  FormControl other = tessaview(bounds, bagOf({{u"_extentx", Variant(int32_t{5318})}}));
  other.className = u"DirectoryListBox";
  EXPECT_EQ(saved_set::placementOf(other), bounds);

  EXPECT_EQ(errorNumberOf([&] {
              saved_set::placementOf(tessaview(bounds, bagOf({{u"_extenty", Variant(-1)}})));
            }),
            error::Overflow);
  EXPECT_EQ(errorNumberOf([&] {
              saved_set::placementOf(tessaview(bounds, bagOf({{u"_extentx", Variant(u"wide")}})));
            }),
            error::TypeMismatch);
}

TEST(SavedSetTest, AWholeReadSavesTheExtentsThenTheControlsEntriesThenTheUnknownOnes) {
  // As the file spells them, in the file's order; the control writes Pattern, then Path.
  const FormControl placed =
      tessaview({0, 0, 3015, 2400}, bagOf({{u"path", Variant(u"/old")},
                                           {u"Colour", Variant(u"kept")},
                                           {u"_ExtentY", Variant(int32_t{1})},
                                           {u"BorderStyle", Variant(int32_t{0})},
                                           {u"_extentx", Variant(int32_t{2})}}));
  const PropertyBag written = bagOf({{u"Pattern", Variant(u"*.txt")}, {u"Path", Variant(u"/new")}});
  const PropertyBag saved = saved_set::merged(placed, {written, members(), /*readWhole=*/true, {}});
  // BorderStyle is a member the control no longer writes (its default): it goes.
  EXPECT_EQ(describe(saved), "_extentx=5318 _ExtentY=4233 Pattern=*.txt path=/new Colour=kept");
}

TEST(SavedSetTest, APartReadKeepsTheSetAsReadAndTakesOnlyTheChangedProperties) {
  const FormControl placed =
      tessaview({0, 0, 3015, 2400}, bagOf({{u"BorderStyle", Variant(u"thick")},
                                           {u"Pattern", Variant(u"*.txt")},
                                           {u"Path", Variant(u"/kept")}}));
  const PropertyBag written =
      bagOf({{u"Pattern", Variant(u"*.exe")}, {u"Path", Variant(u"/changed-unnoticed")}});
  const std::vector<std::u16string> changed{u"Pattern", u"BorderStyle"};
  const PropertyBag saved =
      saved_set::merged(placed, {written, members(), /*readWhole=*/false, changed});
  // BorderStyle changed to its default, which is not written: it goes.
  EXPECT_EQ(describe(saved), "Pattern=*.exe Path=/kept _extentx=5318 _extenty=4233");
}

TEST(SavedSetTest, BoundsWhoseExtentsDoNotFitAreOverflow) {
  const FormControl placed = tessaview({0, 0, 1'217'471'045, 10}, {});
  EXPECT_EQ(errorNumberOf([&] {
              saved_set::merged(placed, {{}, members(), true, {}});
            }),
            error::Overflow);
}

}  // namespace
}  // namespace tessaview
