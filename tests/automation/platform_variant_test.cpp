// Variant: its conversions, the errors 13 (cannot convert) and 6 (out of range), and exact types.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include "tessaview/automation/variant.hpp"
#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"
#include "tessaview/listview/list_view.hpp"
#include "tests/support/error_number.hpp"

namespace tessaview {
namespace {

using test::errorNumberOf;

// What a conversion gave, as one comparable text: the value, or "error N".
template <typename Result>
std::string outcome(const std::function<Result()>& convert) {
  // The conversion runs inside the try, so a RuntimeError becomes text such as "error 13" and fits
  // the same table column as a value. Any other exception passes through and fails the test.
  try {
    const Result value = convert();
    // The branch is chosen at compile time, so the stream below is not instantiated for UTF-16
    // text, which it cannot print. A bool has its own branch because a stream would print it as 1
    // or 0.
    if constexpr (std::is_same_v<Result, std::u16string>) {
      return toDisplayUtf8(value);
    } else if constexpr (std::is_same_v<Result, bool>) {
      return value ? "true" : "false";
    } else {
      // A stream prints floating values with six significant digits by default, which is enough
      // for the values in these tables.
      std::ostringstream text;
      text << value;
      return text.str();
    }
  } catch (const RuntimeError& failure) {
    return "error " + std::to_string(failure.number());
  }
}

// One row of a conversion table. expected is in the form that outcome() gives: the value as text,
// or "error " and the number.
struct ConversionCase {
  const char* name;
  Variant input;
  const char* expected;
};

// Any font will do: the tables need an object that is neither number nor text, and the later tests
// look only at which object it is.
std::shared_ptr<Font> aFont() { return Font::create(u"Serif", 10.0, 400, 0); }

// Runs every row through convert and compares the texts. EXPECT_EQ lets the remaining rows run
// after a mismatch, and the message names the target and the row.
void checkTable(const char* target, const std::vector<ConversionCase>& cases,
                const std::function<std::string(const Variant&)>& convert) {
  for (const auto& c : cases) {
    EXPECT_EQ(convert(c.input), c.expected) << target << " of " << c.name;
  }
}

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInfinity = std::numeric_limits<float>::infinity();

// Halves go to the even neighbour: 2.5 gives 2, 3.5 gives 4 and -2.5 gives -2. Error 6 means a
// number that does not fit, NaN and infinity included; error 13 means no number at all.
// -2147483648.0f is exactly the lowest Int32, while 2147483648.0f is one past the highest. Text
// may have spaces around it, a sign, a point and an exponent, but hexadecimal, "inf" and "True"
// are refused. Text too large for a double is error 6, whereas text too small for one becomes 0.
TEST(VariantTest, ToInt32) {
  checkTable(
      "toInt32",
      {
          {"empty", Variant(), "0"},
          {"int16", Variant(int16_t{-5}), "-5"},
          {"int32 max", Variant(std::numeric_limits<int32_t>::max()), "2147483647"},
          {"float tie down to even", Variant(2.5f), "2"},
          {"float tie up to even", Variant(3.5f), "4"},
          {"negative tie", Variant(-2.5f), "-2"},
          {"half", Variant(0.5f), "0"},
          {"below a tie", Variant(2.4999f), "2"},
          {"float at the lowest", Variant(-2147483648.0f), "-2147483648"},
          {"float just past the highest", Variant(2147483648.0f), "error 6"},
          {"NaN", Variant(kNaN), "error 6"},
          {"infinity", Variant(kInfinity), "error 6"},
          {"true", Variant(true), "-1"},
          {"false", Variant(false), "0"},
          {"text", Variant(u"42"), "42"},
          {"text with spaces and sign", Variant(u" -7 "), "-7"},
          {"text with a tie", Variant(u"2.5"), "2"},
          {"text with exponent", Variant(u"1e3"), "1000"},
          {"text leading point", Variant(u"+.5e1"), "5"},
          {"text out of range", Variant(u"99999999999"), "error 6"},
          {"text beyond a double", Variant(u"1e400"), "error 6"},
          {"text tiny", Variant(u"1e-400"), "0"},
          {"text of 400 digits", Variant(u"1" + std::u16string(400, u'0')), "error 6"},
          {"text tiny without exponent", Variant(u"0." + std::u16string(400, u'0') + u"1"), "0"},
          {"text large mantissa negative exponent", Variant(u"1000e-2"), "10"},
          {"text not numeric", Variant(u"abc"), "error 13"},
          {"text empty", Variant(u""), "error 13"},
          {"text with trailing letters", Variant(u"12abc"), "error 13"},
          {"text inf", Variant(u"inf"), "error 13"},
          {"text hexadecimal", Variant(u"0x10"), "error 13"},
          {"text sign alone", Variant(u"-"), "error 13"},
          {"text exponent without digits", Variant(u"1e"), "error 13"},
          {"text True", Variant(u"True"), "error 13"},
          {"font", Variant(aFont()), "error 13"},
          {"none", Variant::none(), "error 13"},
          {"object", Variant(std::make_shared<ColumnHeaders>()), "error 13"},
      },
      [](const Variant& v) { return outcome<int32_t>([&] { return v.toInt32(); }); });
}

// What counts is whether the rounded value fits: 32767.5 goes to the even 32768 and is error 6,
// while 32766.5 goes to 32766 and passes. The text -32769 is error 6 and not 13, because it is a
// number, only too low.
TEST(VariantTest, ToInt16) {
  checkTable("toInt16",
             {
                 {"empty", Variant(), "0"},
                 {"int16", Variant(int16_t{-32768}), "-32768"},
                 {"int32 in range", Variant(int32_t{32767}), "32767"},
                 {"int32 above", Variant(int32_t{32768}), "error 6"},
                 {"int32 below", Variant(int32_t{-32769}), "error 6"},
                 {"float tie rounding out of range", Variant(32767.5f), "error 6"},
                 {"float tie staying in range", Variant(32766.5f), "32766"},
                 {"true", Variant(true), "-1"},
                 {"text", Variant(u"-32769"), "error 6"},
                 {"text not numeric", Variant(u"x"), "error 13"},
                 {"font", Variant(aFont()), "error 13"},
             },
             [](const Variant& v) { return outcome<int16_t>([&] { return v.toInt16(); }); });
}

// 1e39 fits a double but not a float, whose largest value is about 3.4e38, so it has to be error 6
// and must not turn into infinity.
TEST(VariantTest, ToSingle) {
  checkTable("toSingle",
             {
                 {"empty", Variant(), "0"},
                 {"int32", Variant(int32_t{-3}), "-3"},
                 {"float", Variant(0.25f), "0.25"},
                 {"true", Variant(true), "-1"},
                 {"text", Variant(u"0.5"), "0.5"},
                 {"text beyond a float", Variant(u"1e39"), "error 6"},
                 {"text not numeric", Variant(u"half"), "error 13"},
                 {"none", Variant::none(), "error 13"},
             },
             [](const Variant& v) { return outcome<float>([&] { return v.toSingle(); }); });
}

// Any value other than zero is true, and nothing is rounded first: 0.25 is true although it would
// round to 0. Text may be True or False in any case with spaces around it, or a number; other
// words and empty text are error 13. Unlike in toInt32, the word True is accepted here.
TEST(VariantTest, ToBoolean) {
  checkTable("toBoolean",
             {
                 {"empty", Variant(), "false"},
                 {"int16 zero", Variant(int16_t{0}), "false"},
                 {"int32 nonzero", Variant(int32_t{5}), "true"},
                 {"float fraction", Variant(0.25f), "true"},
                 {"float zero", Variant(0.0f), "false"},
                 {"bool", Variant(true), "true"},
                 {"text True", Variant(u"True"), "true"},
                 {"text false any case", Variant(u"fALSE"), "false"},
                 {"text with spaces", Variant(u" TRUE "), "true"},
                 {"text zero", Variant(u"0"), "false"},
                 {"text minus one", Variant(u"-1"), "true"},
                 {"text fraction", Variant(u"0.5"), "true"},
                 {"text other word", Variant(u"yes"), "error 13"},
                 {"text empty", Variant(u""), "error 13"},
                 {"font", Variant(aFont()), "error 13"},
                 {"none", Variant::none(), "error 13"},
             },
             [](const Variant& v) { return outcome<bool>([&] { return v.toBoolean(); }); });
}

// A float is written with the few digits that identify it, so 0.1f gives 0.1, and a large one with
// a signed exponent, as in 1E+20. Empty gives empty text, but none is error 13: the two are not
// interchangeable.
TEST(VariantTest, ToText) {
  checkTable("toText",
             {
                 {"empty", Variant(), ""},
                 {"int16", Variant(int16_t{-5}), "-5"},
                 {"int32 lowest", Variant(std::numeric_limits<int32_t>::min()), "-2147483648"},
                 {"float", Variant(1.5f), "1.5"},
                 {"float without binary form", Variant(0.1f), "0.1"},
                 {"float large", Variant(1e20f), "1E+20"},
                 {"true", Variant(true), "True"},
                 {"false", Variant(false), "False"},
                 {"text", Variant(u"\u30D5\u30A1"), "\u30D5\u30A1"},
                 {"font", Variant(aFont()), "error 13"},
                 {"none", Variant::none(), "error 13"},
             },
             [](const Variant& v) { return outcome<std::u16string>([&] { return v.toText(); }); });
}

TEST(VariantTest, ObjectConversionsTakeTheRightObjectOrNone) {
  ListView listView;
  const ListItem row = listView.ListItems()->Add(u"a.txt");
  const auto font = aFont();

  EXPECT_EQ(Variant(font).toFont(), font);  // the very object
  // None converts to a null pointer without an error, since it stands for no object of whichever
  // kind is asked for.
  EXPECT_EQ(Variant::none().toFont(), nullptr);
  EXPECT_EQ(Variant(listView.ListItems()).toListItems(), listView.ListItems());
  EXPECT_EQ(Variant::none().toListItems(), nullptr);
  EXPECT_EQ(Variant(row).toListItem(), row);
  EXPECT_TRUE(Variant::none().toListItem().isNone());

  // Empty is among the wrong ones: it converts to 0, False or empty text, but not to an object. A
  // row or a header collection is refused just like a number, because it is an object of another
  // kind.
  const Variant wrongOnes[] = {Variant(), Variant(int32_t{1}), Variant(u"Serif"), Variant(row),
                               Variant(listView.ColumnHeaders())};
  for (const Variant& wrong : wrongOnes) {
    EXPECT_EQ(errorNumberOf([&] { wrong.toFont(); }), error::TypeMismatch);
  }
  // A row does not pass for the collection that holds it, nor, further down, the collection for a
  // row.
  EXPECT_EQ(errorNumberOf([&] { Variant(row).toListItems(); }), error::TypeMismatch);
  EXPECT_EQ(errorNumberOf([&] { Variant(font).toListItems(); }), error::TypeMismatch);
  EXPECT_EQ(errorNumberOf([&] { Variant(int16_t{0}).toListItems(); }), error::TypeMismatch);
  EXPECT_EQ(errorNumberOf([&] { Variant(listView.ListItems()).toListItem(); }),
            error::TypeMismatch);
  EXPECT_EQ(errorNumberOf([&] { Variant(u"").toListItem(); }), error::TypeMismatch);
  // toObject refuses a font as well as a plain value; a font is reached through toFont.
  EXPECT_EQ(errorNumberOf([&] { Variant(font).toObject(); }), error::TypeMismatch);
  EXPECT_EQ(errorNumberOf([&] { Variant(true).toObject(); }), error::TypeMismatch);
}

// Null pointers of each kind and a default ListItem all end up as the same none, so a single
// isNone() test covers them.
TEST(VariantTest, EveryFormOfNothingIsNone) {
  const Variant nothings[] = {Variant::none(),
                              Variant(std::shared_ptr<Font>()),
                              Variant(ListItem()),
                              Variant(std::shared_ptr<ListItems>()),
                              Variant(std::shared_ptr<ColumnHeaders>()),
                              Variant(std::shared_ptr<ColumnHeader>())};
  for (const Variant& nothing : nothings) {
    EXPECT_TRUE(nothing.isNone());
    // The type is Object even when the null pointer was a font's, so a none does not tell which
    // kind it was made from.
    EXPECT_EQ(nothing.type(), VariantType::Object);
    EXPECT_EQ(nothing, Variant::none());
  }
  EXPECT_FALSE(Variant().isNone());  // empty is no reference at all
  EXPECT_EQ(Variant().type(), VariantType::Empty);
}

// Equality needs the same type as well as the same value. It is stricter than the comparison with
// a default in PropertyBag::WriteProperty, where Int16 1 and Int32 1 count as equal and a cloned
// font equals its original.
TEST(VariantTest, EqualityKeepsTypesApartAndObjectsByIdentity) {
  const auto font = aFont();
  EXPECT_EQ(Variant(int16_t{1}).type(), VariantType::Int16);
  EXPECT_EQ(Variant(int32_t{1}).type(), VariantType::Int32);
  EXPECT_NE(Variant(int16_t{1}), Variant(int32_t{1}));
  // True converts to -1, yet the Boolean and the number remain different values.
  EXPECT_NE(Variant(true), Variant(int16_t{-1}));
  // A literal and a std::u16string make the same text value; the next line shows that case counts.
  EXPECT_EQ(Variant(u"Path"), Variant(std::u16string(u"Path")));
  EXPECT_NE(Variant(u"Path"), Variant(u"path"));
  EXPECT_EQ(Variant(font), Variant(font));
  EXPECT_NE(Variant(font), Variant(font->clone()));  // the same face is not the same object
}

}  // namespace
}  // namespace tessaview
