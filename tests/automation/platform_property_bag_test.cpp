// PropertyBag: names without regard to case, order and untouched entries kept, exact types,
// values equal to their default left out, the list view's objects saved as none.

#include <gtest/gtest.h>

#include <string>

#include "tessaview/automation/form_file.hpp"
#include "tessaview/automation/property_bag.hpp"
#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/listview/list_view.hpp"

namespace tessaview {
namespace {

// Exercises the bag of named values that a container keeps for a placed control. setEntry stores a
// value as given, while WriteProperty first compares it with a default and, when they are equal,
// leaves the entry out or removes the one already there. One table of name pairs is run against
// both the bag and the form file's parser, so the two must agree on which names are the same. This
// helper joins the names in stored order, so a single comparison checks order, spelling and
// absence together.
std::string names(const PropertyBag& bag) {
  std::string out;
  for (const auto& [name, value] : bag.entries())
    out += (out.empty() ? "" : ",") + toDisplayUtf8(name);
  return out;
}

// The saved set of a placed control as a container keeps it: extents of its own, then a font.
PropertyBag savedSet(const std::shared_ptr<Font>& font) {
  // The names are in lower case so that the tests can ask for them in another spelling.
  PropertyBag bag;
  bag.setEntry(u"_extentx", Variant(int32_t{10186}));
  bag.setEntry(u"_extenty", Variant(int32_t{7435}));
  bag.setEntry(u"font", Variant(font));
  return bag;
}

TEST(PropertyBagTest, ReadsNamesWithoutRegardToCaseAndGivesTheDefaultOtherwise) {
  const auto font = Font::create(u"Serif", 9.0, 400, 128);
  const PropertyBag bag = savedSet(font);
  // Compared by face and not by pointer, because the bag hands out a copy of the font.
  EXPECT_TRUE(bag.ReadProperty(u"Font", Variant::none()).toFont()->sameAs(*font));
  EXPECT_EQ(bag.ReadProperty(u"_EXTENTX", Variant()), Variant(int32_t{10186}));
  EXPECT_TRUE(bag.contains(u"FONT"));
  EXPECT_FALSE(bag.contains(u"Fon"));
  // The default comes back in its own type: an Int16 stays an Int16.
  const Variant missing = bag.ReadProperty(u"BorderStyle", Variant(int16_t{1}));
  EXPECT_EQ(missing.type(), VariantType::Int16);
  EXPECT_EQ(missing.toInt16(), 1);
}

TEST(PropertyBagTest, WritingReplacesInPlaceAndKeepsEntriesNobodyTouches) {
  const auto ambient = Font::create(u"Sans Serif", 9.0, 400, 0);
  PropertyBag bag = savedSet(Font::create(u"Serif", 9.0, 400, 128));
  const auto chosen = Font::create(u"Mono", 11.0, 700, 0);
  bag.WriteProperty(u"Font", Variant(chosen), Variant(ambient));
  bag.WriteProperty(u"BackColor", Variant(int32_t{255}),
                    Variant(static_cast<int32_t>(0x80000005u)));
  // Font replaced the value in third place, yet the entry keeps its saved spelling, font.
  // BackColor was new, so it went to the end, spelled as written.
  EXPECT_EQ(names(bag), "_extentx,_extenty,font,BackColor");
  EXPECT_TRUE(bag.ReadProperty(u"font", Variant()).toFont()->sameAs(*chosen));
  EXPECT_EQ(bag.entries()[0].second, Variant(int32_t{10186}));
  EXPECT_EQ(bag.entries()[1].second, Variant(int32_t{7435}));
}

// Each value here differs from its default, so each is stored. The default's type must not rub off
// on it: BorderStyle is written as Int32 against an Int16 default and has to read back as Int32.
TEST(PropertyBagTest, StoresEachValueInItsExactType) {
  PropertyBag bag;
  bag.WriteProperty(u"BorderStyle", Variant(int32_t{0}), Variant(int16_t{1}));
  bag.WriteProperty(u"Selected", Variant(true), Variant(int16_t{0}));
  bag.WriteProperty(u"SortKey", Variant(int16_t{3}), Variant(int16_t{0}));
  bag.WriteProperty(u"Width", Variant(0.5f), Variant(0.0f));
  EXPECT_EQ(bag.ReadProperty(u"BorderStyle", Variant()).type(), VariantType::Int32);
  EXPECT_EQ(bag.ReadProperty(u"Selected", Variant()).type(), VariantType::Boolean);
  EXPECT_EQ(bag.ReadProperty(u"SortKey", Variant()).type(), VariantType::Int16);
  EXPECT_EQ(bag.ReadProperty(u"Width", Variant()), Variant(0.5f));
}

// One write into an empty bag; leftOut tells whether WriteProperty has to skip it.
struct DefaultCase {
  const char* name;
  Variant value;
  Variant defaultValue;
  bool leftOut;
};

// Numbers and Booleans are compared by value across types, so Int32 1 equals Int16 1 and False
// equals 0. Text equals only the same text, case included, so "1" is not the number 1. Fonts are
// compared by face and size, not by identity, and none equals only none.
TEST(PropertyBagTest, LeavesOutAValueEqualToItsDefault) {
  const auto ambient = Font::create(u"Sans Serif", 9.0, 400, 0);
  // A clone, because resizing ambient itself would also change the default that the font rows
  // compare against.
  auto larger = ambient->clone();
  larger->setSize(10.0);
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
    // A new bag for each row, so an entry found afterwards can only come from this write.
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
  bag.WriteProperty(u"PATTERN", Variant(u"*.*"), Variant(u"*.*"));
  // The entry was found although the case differed, and its neighbours closed up in their old
  // order.
  EXPECT_EQ(names(bag), "_extentx,_extenty");
  // A reader who passes the same default still gets the value that was written, though nothing is
  // stored.
  EXPECT_EQ(bag.ReadProperty(u"Pattern", Variant(u"*.*")).toText(), u"*.*");
}

// The object is turned into none before it is compared with the default. Against 0 it is therefore
// stored as none, and against none it is left out.
TEST(PropertyBagTest, TheListViewsObjectsAreWrittenAsNone) {
  ListView listView;
  const ListItem row = listView.ListItems()->Add(u"a.txt");
  const Variant objects[] = {
      Variant(row), Variant(listView.ListItems()), Variant(listView.ColumnHeaders()),
      Variant(listView.ColumnHeaders()->Add(u"Name", u"Name", 100.0f, ColumnAlignment::Left))};
  for (const Variant& object : objects) {
    PropertyBag bag;
    bag.WriteProperty(u"Item", object, Variant(int16_t{0}));  // a default that is not none
    EXPECT_TRUE(bag.ReadProperty(u"Item", Variant()).isNone());

    // With an old entry in place, the write has to remove it; merely storing nothing would leave
    // "stale" behind.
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
  // The default has another face and size, so the font is stored and not left out.
  bag.WriteProperty(u"Font", Variant(written), Variant(Font::create(u"Sans", 9.0, 400, 0)));
  written->setSize(30.0);  // after saving: not what was saved

  const auto first = bag.ReadProperty(u"font", Variant()).toFont();
  const auto second = bag.ReadProperty(u"FONT", Variant()).toFont();
  ASSERT_NE(first, nullptr);
  // This compares pointers: two reads give two objects, which the next check finds equal in face.
  EXPECT_NE(first, second);
  EXPECT_TRUE(first->sameAs(*second));
  EXPECT_EQ(first->Size(), 11.0);
  // Resizing one copy must reach neither the second reader nor the bag, so both still report 11.
  first->setSize(20.0);
  EXPECT_EQ(second->Size(), 11.0);
  EXPECT_EQ(bag.ReadProperty(u"Font", Variant()).toFont()->Size(), 11.0);

  const auto fallback = Font::create(u"Mono", 8.0, 400, 0);
  // A default handed back for a missing name is copied as well, so changing the result cannot
  // alter the caller's font.
  const auto given = bag.ReadProperty(u"OtherFont", Variant(fallback)).toFont();
  EXPECT_NE(given, fallback);
  EXPECT_TRUE(given->sameAs(*fallback));
}

// A name as a form file's entry name: code units, so that lone surrogates go in as they are.
std::string nameJson(std::u16string_view name) {
  // Each unit is written as a decimal number: u"Fon" gives {"utf16": [70,111,110]}.
  std::string units;
  for (const char16_t unit : name)
    units += (units.empty() ? "" : ",") + std::to_string(static_cast<unsigned>(unit));
  return R"({"utf16": [)" + units + "]}";
}

// A form whose one control saved `first`, then `second`.
std::string formSaving(std::u16string_view first, std::u16string_view second) {
  // The two entries hold 1 and 2, so the value read back tells which of them was kept.
  return R"({"name": "Form1", "caption": "", "client": {"left": 0, "top": 0, "width": 1, "height": 1},
  "controls": [{"name": "A", "class": "Velmont.Tessaview", "left": 0, "top": 0, "width": 1, "height": 1,
    "properties": [{"name": )" +
         nameJson(first) + R"(, "type": "int32", "value": 1}, {"name": )" + nameJson(second) +
         R"(, "type": "int32", "value": 2}]}]})";
}

// saved goes in first; asked is then looked up, or saved as the second entry. The relation is
// about lower case only, so pairs that merely look or sound alike stay apart.
struct NameCase {
  const char* what;
  std::u16string saved;
  std::u16string asked;
  bool same;  // one name to the bag
};

// Names are the same when each character, lowered by the simple mapping, is the same: no
// folding of one character into several, no final forms, no normalisation.
const NameCase kNameCases[] = {
    {"ASCII letters", u"font", u"FONT", true},
    {"digits and signs", u"_extentx", u"_EXTENTX", true},
    {"a prefix", u"Font", u"Fon", false},
    {"a longer name", u"Font", u"Fonts", false},
    {"Latin-1 letters", u"\u00C9clat", u"\u00E9CLAT", true},
    {"Cyrillic letters", u"\u0428\u0440\u0438\u0444\u0442", u"\u0448\u0420\u0418\u0424\u0422",
     true},
    {"full-width letters", u"\uFF26\uFF2F\uFF2E\uFF34", u"\uFF46\uFF4F\uFF4E\uFF54", true},
    {"the Kelvin sign lowers to k", u"\u212Aey", u"key", true},
    {"sharp s is not SS", u"Stra\u00DFe", u"STRASSE", false},
    {"final sigma is not sigma", u"\u03C2", u"\u03A3", false},
    {"half-width and full-width katakana", u"\uFF8C\uFF6B\uFF9D\uFF84", u"\u30D5\u30A9\u30F3\u30C8",
     false},
    {"letters beyond the BMP", u"\U00010400x", u"\U00010428X", true},
    {"the same lone surrogate", u"a\xDC80", u"A\xDC80", true},
    {"another lone surrogate", u"a\xDC80", u"a\xDC81", false},
    {"a lone high surrogate before a letter",
     u"\xD801"
     u"A",
     u"\xD801"
     u"a",
     true},
};

// Each pair goes through lookup, replacement and removal in one bag. The entries Before and After
// stand on either side, so that a shift in position shows.
TEST(PropertyBagTest, NamesAreTheSameWhenTheirLowerCaseIs) {
  for (const NameCase& c : kNameCases) {
    SCOPED_TRACE(c.what);
    PropertyBag bag;
    bag.setEntry(u"Before", Variant(int32_t{0}));
    bag.setEntry(c.saved, Variant(int32_t{1}));
    bag.setEntry(u"After", Variant(int32_t{3}));
    EXPECT_EQ(bag.contains(c.asked), c.same);
    // The default differs from the stored value in both type and number, so a hit and a miss
    // cannot be confused.
    EXPECT_EQ(bag.ReadProperty(c.asked, Variant(int16_t{-1})),
              c.same ? Variant(int32_t{1}) : Variant(int16_t{-1}));

    // Setting it again replaces the saved entry in its place, under the name first saved.
    bag.setEntry(c.asked, Variant(int32_t{2}));
    // The expected name goes through the same conversion as in names(), so whatever it makes of a
    // lone surrogate appears on both sides.
    const std::string savedName = toDisplayUtf8(c.saved);
    EXPECT_EQ(names(bag), c.same ? "Before," + savedName + ",After"
                                 : "Before," + savedName + ",After," + toDisplayUtf8(c.asked));
    // 2 if asked reached the saved entry, 1 if it went into an entry of its own.
    EXPECT_EQ(bag.ReadProperty(c.saved, {}), Variant(int32_t{c.same ? 2 : 1}));

    // Writing its default removes it, and the entries after it are still found.
    bag.WriteProperty(c.asked, Variant(int32_t{0}), Variant(int16_t{0}));
    // The Int32 0 equals its Int16 default by value, which is why the write removed the entry.
    EXPECT_FALSE(bag.contains(c.asked));
    EXPECT_EQ(bag.contains(c.saved), !c.same);
    // After moved up one place with the removal. Reading it and setting it again, each in another
    // case, must both reach its new position.
    EXPECT_EQ(bag.ReadProperty(u"after", {}), Variant(int32_t{3}));
    bag.setEntry(u"AFTER", Variant(int32_t{4}));
    EXPECT_EQ(names(bag), c.same ? "Before,After" : "Before," + savedName + ",After");
    // Only the value changed to 4; the name is still spelled as it was first saved.
    EXPECT_EQ(bag.entries().back(), (PropertyBag::Entry{u"After", Variant(int32_t{4})}));
  }
}

// The parser must apply the same rule as the bag: a pair that is one name there is refused as a
// repeat, and any other pair is read as two entries.
TEST(PropertyBagTest, AFormSavingOneNameTwiceIsRefusedAndCaseVariantsOfOthersAreKept) {
  for (const NameCase& c : kNameCases) {
    SCOPED_TRACE(c.what);
    FormFile form;
    try {
      // The form is an argument and not a result, so what was read before a refusal is still there
      // to be checked below.
      FormFile::parse(formSaving(c.saved, c.asked), form);
      EXPECT_FALSE(c.same) << "the same name saved twice was read";
    } catch (const RuntimeError& error) {
      EXPECT_TRUE(c.same) << error.what();
      EXPECT_EQ(error.number(), error::InvalidPropertyValue);
    }
    // An assertion that ends the test, because front() below needs a control to be there.
    ASSERT_EQ(form.controls().size(), 1u);
    const PropertyBag& bag = form.controls().front().properties;
    EXPECT_EQ(bag.entries().size(), c.same ? 1u : 2u);
    EXPECT_EQ(bag.ReadProperty(c.saved, {}), Variant(int32_t{1}));
    // For one name the lookup finds the first entry, 1: the repeat was refused and did not
    // overwrite it. Different names keep their own values, 1 and 2.
    EXPECT_EQ(bag.ReadProperty(c.asked, {}), Variant(int32_t{c.same ? 1 : 2}));
  }
}

}  // namespace
}  // namespace tessaview
