// PropertyBag: names without regard to case, order and untouched entries kept, exact types,
// values equal to their default left out, the list view's objects saved as none.

#include <gtest/gtest.h>

#include <string>

#include "tessaview/automation/property_bag.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/listview/list_view.hpp"

namespace tessaview {
namespace {

// Joins the names in stored order and spelling, so one string comparison checks order, case and
// the absence of extra entries.
std::string names(const PropertyBag& bag) {
  std::string out;
  for (const auto& [name, value] : bag.entries())
    out += (out.empty() ? "" : ",") + toDisplayUtf8(name);
  return out;
}

// The saved set of a placed control as a container keeps it: extents of its own, then a font.
PropertyBag savedSet(const std::shared_ptr<Font>& font) {
  PropertyBag bag;
  // setEntry takes no default to compare with, so the entry is stored whatever its value. The
  // lower-case names let the tests look them up in another case.
  bag.setEntry(u"_extentx", Variant(int32_t{10186}));
  bag.setEntry(u"_extenty", Variant(int32_t{7435}));
  bag.setEntry(u"font", Variant(font));
  return bag;
}

TEST(PropertyBagTest, ReadsNamesWithoutRegardToCaseAndGivesTheDefaultOtherwise) {
  const auto font = Font::create(u"Serif", 9.0, 400, 128);
  const PropertyBag bag = savedSet(font);
  // sameAs compares what the fonts describe. Comparing the pointers would fail, because the bag
  // hands out a copy.
  EXPECT_TRUE(bag.ReadProperty(u"Font", Variant::none()).toFont()->sameAs(*font));
  EXPECT_EQ(bag.ReadProperty(u"_EXTENTX", Variant()), Variant(int32_t{10186}));
  EXPECT_TRUE(bag.contains(u"FONT"));
  EXPECT_FALSE(bag.contains(u"Fon"));
  // The default comes back with its own type: an Int16 default is not widened on the way through.
  const Variant missing = bag.ReadProperty(u"BorderStyle", Variant(int16_t{1}));
  EXPECT_EQ(missing.type(), VariantType::Int16);
  EXPECT_EQ(missing.toInt16(), 1);
}

TEST(PropertyBagTest, WritingReplacesInPlaceAndKeepsEntriesNobodyTouches) {
  const auto ambient = Font::create(u"Sans Serif", 9.0, 400, 0);
  PropertyBag bag = savedSet(Font::create(u"Serif", 9.0, 400, 128));
  const auto chosen = Font::create(u"Mono", 11.0, 700, 0);
  // "Font" finds the saved "font": the value changes, but the entry keeps its position and its
  // saved spelling.
  bag.WriteProperty(u"Font", Variant(chosen), Variant(ambient));
  // The name is new and 255 differs from the default, so this entry is appended at the end.
  bag.WriteProperty(u"BackColor", Variant(int32_t{255}),
                    Variant(static_cast<int32_t>(0x80000005u)));
  EXPECT_EQ(names(bag), "_extentx,_extenty,font,BackColor");
  EXPECT_TRUE(bag.ReadProperty(u"font", Variant()).toFont()->sameAs(*chosen));
  EXPECT_EQ(bag.entries()[0].second, Variant(int32_t{10186}));
  EXPECT_EQ(bag.entries()[1].second, Variant(int32_t{7435}));
}

TEST(PropertyBagTest, StoresEachValueInItsExactType) {
  PropertyBag bag;
  // The type kept is the value's, not the default's: an Int32 0 written against an Int16 1 is read
  // back as Int32.
  bag.WriteProperty(u"BorderStyle", Variant(int32_t{0}), Variant(int16_t{1}));
  bag.WriteProperty(u"Selected", Variant(true), Variant(int16_t{0}));
  bag.WriteProperty(u"SortKey", Variant(int16_t{3}), Variant(int16_t{0}));
  // 0.5 has an exact binary form, so the equality check below needs no tolerance.
  bag.WriteProperty(u"Width", Variant(0.5f), Variant(0.0f));
  EXPECT_EQ(bag.ReadProperty(u"BorderStyle", Variant()).type(), VariantType::Int32);
  EXPECT_EQ(bag.ReadProperty(u"Selected", Variant()).type(), VariantType::Boolean);
  EXPECT_EQ(bag.ReadProperty(u"SortKey", Variant()).type(), VariantType::Int16);
  EXPECT_EQ(bag.ReadProperty(u"Width", Variant()), Variant(0.5f));
}

struct DefaultCase {
  const char* name;
  Variant value;
  Variant defaultValue;
  // True when the write must leave no entry in an empty bag.
  bool leftOut;
};

TEST(PropertyBagTest, LeavesOutAValueEqualToItsDefault) {
  const auto ambient = Font::create(u"Sans Serif", 9.0, 400, 0);
  // A clone, so that the new size does not reach the ambient font the rows compare against.
  auto larger = ambient->clone();
  larger->setSize(10.0);
  // Numbers and booleans compare by value across types, so Int32 1 equals Int16 1 and false equals
  // 0. Text is compared exactly and never as a number: "1" against 1 is stored, and so is "a"
  // against "A". Fonts compare by content, so a clone counts as equal.
  const DefaultCase cases[] = {
      {"int32 against its int16 default", Variant(int32_t{1}), Variant(int16_t{1}), true},
      {"int16 against an int32 default", Variant(int16_t{-1}), Variant(int32_t{-1}), true},
      {"other int32", Variant(int32_t{0}), Variant(int16_t{1}), false},
      {"false against 0", Variant(false), Variant(int16_t{0}), true},
      {"true against 0", Variant(true), Variant(int16_t{0}), false},
      {"colour", Variant(static_cast<int32_t>(0x80000005u)),
       Variant(static_cast<int32_t>(0x80000005u)), true},
      {"another system colour", Variant(static_cast<int32_t>(0x80000005u)),
       Variant(static_cast<int32_t>(0x80000008u)), false},
      {"same text", Variant(u"*.*"), Variant(u"*.*"), true},
      {"text differing in case", Variant(u"a"), Variant(u"A"), false},
      {"numeric text against a number", Variant(u"1"), Variant(int16_t{1}), false},
      {"font with the same face", Variant(ambient->clone()), Variant(ambient), true},
      {"font of another size", Variant(larger), Variant(ambient), false},
      {"none against none", Variant::none(), Variant::none(), true},
      {"font against none", Variant(ambient), Variant::none(), false},
      {"none against a font", Variant::none(), Variant(ambient), false},
  };
  for (const DefaultCase& c : cases) {
    // A new bag for each row, so that contains() answers for this row's write alone.
    PropertyBag bag;
    bag.WriteProperty(u"Entry", c.value, c.defaultValue);
    EXPECT_EQ(!bag.contains(u"Entry"), c.leftOut) << c.name;
  }
}

TEST(PropertyBagTest, WritingTheDefaultOverASavedEntryRemovesIt) {
  PropertyBag bag;
  bag.setEntry(u"_extentx", Variant(int32_t{10186}));
  bag.setEntry(u"Pattern", Variant(u"*.txt"));
  bag.setEntry(u"_extenty", Variant(int32_t{7435}));
  // Skipping the write would not be enough: the saved "*.txt" would stay and be read back in place
  // of the "*.*" just written. The entry has to go, and its neighbours close up in their old
  // order.
  bag.WriteProperty(u"PATTERN", Variant(u"*.*"), Variant(u"*.*"));
  EXPECT_EQ(names(bag), "_extentx,_extenty");
  // With the entry gone, the reader gets the default it passes in, which is the value that was
  // written.
  EXPECT_EQ(bag.ReadProperty(u"Pattern", Variant(u"*.*")).toText(), u"*.*");
}

TEST(PropertyBagTest, TheListViewsObjectsAreWrittenAsNone) {
  ListView listView;
  const ListItem row = listView.ListItems()->Add(u"a.txt");
  const Variant objects[] = {
      Variant(row), Variant(listView.ListItems()), Variant(listView.ColumnHeaders()),
      Variant(listView.ColumnHeaders()->Add(u"Name", u"Name", 100.0f, ColumnAlignment::Left))};
  for (const Variant& object : objects) {
    PropertyBag bag;
    // None differs from the default 0, so an entry is stored, and it holds none instead of the
    // object.
    bag.WriteProperty(u"Item", object, Variant(int16_t{0}));  // a default that is not none
    EXPECT_TRUE(bag.ReadProperty(u"Item", Variant()).isNone());

    // Seeds an entry that the next write has to remove. Without it, the check could not tell a
    // removal from a write that did nothing.
    bag.setEntry(u"SelectedItem", Variant(u"stale"));
    bag.WriteProperty(u"SelectedItem", object, Variant::none());  // none equals its default
    EXPECT_FALSE(bag.contains(u"SelectedItem"));
  }
}

// A bag hands out and keeps font objects of their own: no reader shares one with another reader,
// with the writer or with the bag.
TEST(PropertyBagTest, FontsGoInAndOutAsCopiesOfTheirOwn) {
  auto written = Font::create(u"Serif", 11.0, 400, 0);
  PropertyBag bag;
  // The default differs in face and size, so the font really is stored.
  bag.WriteProperty(u"Font", Variant(written), Variant(Font::create(u"Sans", 9.0, 400, 0)));
  // Had the bag kept the writer's pointer, the reads below would give size 30 instead of 11.
  written->setSize(30.0);  // after saving: not what was saved

  const auto first = bag.ReadProperty(u"font", Variant()).toFont();
  const auto second = bag.ReadProperty(u"FONT", Variant()).toFont();
  // ASSERT, because the lines below dereference the pointer.
  ASSERT_NE(first, nullptr);
  // Compares the pointers: two reads of one entry must give two objects, equal only in content.
  EXPECT_NE(first, second);
  EXPECT_TRUE(first->sameAs(*second));
  EXPECT_EQ(first->Size(), 11.0);
  // Changes one reader's copy to 20. The second reader's copy and a fresh read from the bag must
  // both still say 11.
  first->setSize(20.0);
  EXPECT_EQ(second->Size(), 11.0);
  EXPECT_EQ(bag.ReadProperty(u"Font", Variant()).toFont()->Size(), 11.0);

  const auto fallback = Font::create(u"Mono", 8.0, 400, 0);
  const auto given = bag.ReadProperty(u"OtherFont", Variant(fallback)).toFont();
  // A default handed back for a missing name is copied too, so a caller that changes the result
  // leaves its own fallback font as it was.
  EXPECT_NE(given, fallback);
  EXPECT_TRUE(given->sameAs(*fallback));
}

}  // namespace
}  // namespace tessaview
