#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"

namespace tessaview {
namespace {

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::u16string text;
};

// Strict UTF-8: every byte of an invalid sequence becomes U+DC00 + byte.
const DecodeCase kDecodeCases[] = {
    {"ascii", "readme.txt", u"readme.txt"},
    {"two_byte", "caf\xC3\xA9", u"caf\u00E9"},
    {"three_byte", "\xE3\x83\x95\xE3\x82\xA1", u"\u30D5\u30A1"},
    {"four_byte", "\xF0\x9F\x98\x80", u"\U0001F600"},
    {"lone_continuation", "a\x80z", u"a\xDC80z"},
    {"overlong_slash", "\xC0\xAF", u"\xDCC0\xDCAF"},
    {"overlong_three_byte", "\xE0\x80\xAF", u"\xDCE0\xDC80\xDCAF"},
    {"encoded_surrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
    {"above_max", "\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},
    {"truncated", "ab\xE3\x83", u"ab\xDCE3\xDC83"},
    {"latin1", "\xE9t\xE9", u"\xDCE9t\xDCE9"},
    {"ff_byte", "\xFF", u"\xDCFF"},
};

class DecodeTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTest, DecodesStrictlyAndRoundTrips) {
  const DecodeCase& c = GetParam();
#ifdef TESSAVIEW_WINDOWS
  if (std::string_view(c.name) == "encoded_surrogate") {
    // Windows' names are UTF-16 with any unit: the three-byte form is the lone unit itself.
    EXPECT_EQ(decodeFileName(c.bytes), u"\xD800");
    EXPECT_EQ(encodeFileName(u"\xD800"), c.bytes);
    return;
  }
#endif
  EXPECT_EQ(decodeFileName(c.bytes), c.text);
  EXPECT_EQ(encodeFileName(c.text), c.bytes);
}

INSTANTIATE_TEST_SUITE_P(Names, DecodeTest, testing::ValuesIn(kDecodeCases),
                         [](const auto& test_case) { return std::string(test_case.param.name); });

TEST(TextTest, EveryByteRoundTrips) {
  for (int byte = 1; byte < 256; ++byte) {
    const std::string name = "x" + std::string(1, static_cast<char>(byte)) + "y";
    EXPECT_EQ(encodeFileName(decodeFileName(name)), name) << byte;
  }
}

TEST(TextTest, EncodeRefusesTextsThatDoNotComeBack) {
#ifdef TESSAVIEW_WINDOWS
  GTEST_SKIP() << "Windows: every UTF-16 text is a possible name (TextTest.WindowsNamesOfAnyUnits)";
#endif
  const std::u16string refused[] = {
      u"\xDC10",        // a lone surrogate that is no escaped byte
      u"a\xD800",       // a lone high surrogate
      u"\xDCC3\xDCA9",  // escaped bytes that form valid UTF-8 (U+00E9)
  };
  for (const auto& text : refused) {
    try {
      encodeFileName(text);
      ADD_FAILURE() << "accepted";
    } catch (const RuntimeError& failure) {
      EXPECT_EQ(failure.number(), error::BadFileNameOrNumber);
    }
  }
}

#ifdef TESSAVIEW_WINDOWS
// Windows' names are UTF-16 with any unit, an unpaired surrogate included: each comes back from
// its bytes exactly.
TEST(TextTest, WindowsNamesOfAnyUnitsComeBackExactly) {
  const std::u16string names[] = {
      u"\xDC10", u"a\xD800", u"\xDCC3\xDCA9", u"\xDC80", u"x\xDBFFy\xDC00", u"\xD83D\xDE00",
  };
  for (const auto& name : names) EXPECT_EQ(decodeFileName(encodeFileName(name)), name);
}
#endif

TEST(TextTest, LowerCaseAndTrim) {
  EXPECT_EQ(lowerCase(u"README.TXT"), u"readme.txt");
  EXPECT_EQ(lowerCase(u"\u00C9T\u00C9"), u"\u00E9t\u00E9");
  EXPECT_EQ(lowerCase(u"\xDCC9"), u"\xDCC9");
  EXPECT_EQ(trimSpaces(u"   123  "), u"123");
  EXPECT_EQ(trimSpaces(u"    "), u"");
  EXPECT_TRUE(equalsIgnoringCase(u"Font", u"font"));
  EXPECT_FALSE(equalsIgnoringCase(u"Font", u"fonts"));
}

// Letters beyond the BMP are surrogate pairs, lowered as the one character they are.
TEST(TextTest, LowerCaseBeyondTheBasicMultilingualPlane) {
  struct Case {
    std::u16string text;
    std::u16string lowered;
  };
  const Case cases[] = {
      {u"\U00010400", u"\U00010428"},                      // Deseret
      {u"A\U000104B0.TXT", u"a\U000104D8.txt"},            // Osage, among ASCII
      {u"\U0001E900\U0001E922", u"\U0001E922\U0001E922"},  // Adlam, upper and lower
      {u"\U0001F600", u"\U0001F600"},                      // no case
      {u"\xD801", u"\xD801"},                              // a lone high surrogate stays
      {u"\xDC00\xD801", u"\xDC00\xD801"},                  // halves in the wrong order stay
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lowerCase(c.text), c.lowered) << toDisplayUtf8(c.text);
    EXPECT_TRUE(equalsIgnoringCase(c.text, c.lowered)) << toDisplayUtf8(c.text);
  }
  EXPECT_FALSE(equalsIgnoringCase(u"\U00010400", u"\U00010429"));
  EXPECT_FALSE(equalsIgnoringCase(u"\U00010400", u"\xD801"));
}

// Written into a buffer of the caller's, the lossless form is the same bytes and stays within
// the room it asks for, also for the texts that take the most bytes a unit.
TEST(TextTest, WriteLosslessUtf8StaysWithinItsRoom) {
  const std::u16string texts[] = {
      u"",
      u"plain ascii, longer than one group of units",
      u"\xDCFF\xDC80\xDCC0",         // bytes that are not UTF-8: \xNN, four bytes each
      u"\t\n\\\t",                   // two bytes each
      u"\U0001F600\U0001F600",       // pairs: four bytes for two units
      u"\u30D5\u30A1\uFFFF",         // three bytes each
      u"\xD800\xDBFF\xDFFF",         // lone surrogates: U+FFFD, three bytes each
      u"\xD800\xDC80x\xDC80\xD800",  // a pair whose low half is in the escaped range
  };
  for (const std::u16string& text : texts) {
    const std::size_t room = kLosslessUtf8BytesPerUnit * text.size();
    std::string buffer(room + 8, '#');
    char* const end = writeLosslessUtf8(text, buffer.data());
    ASSERT_LE(end, buffer.data() + room) << toDisplayUtf8(text);
    EXPECT_EQ(std::string(buffer.data(), end), losslessUtf8(text)) << toDisplayUtf8(text);
    EXPECT_EQ(buffer.substr(room), std::string(8, '#'));
  }
  EXPECT_EQ(losslessUtf8(u"\xDCFF\xDC80\xDCC0"), "\\xff\\x80\\xc0");
}

// Plain ASCII is tested four units at a time: every unit, at each place in such a group among
// plain neighbours, is escaped as it is on its own.
TEST(TextTest, EveryUnitIsEscapedTheSameInsideARunOfPlainAscii) {
  const std::u16string plain = u"abcdefgh";
  for (unsigned value = 0; value <= 0xFFFF; ++value) {
    const std::u16string unit(1, static_cast<char16_t>(value));
    const std::string lossless = losslessUtf8(unit);
    const std::string terminal = terminalUtf8(unit);
    for (std::size_t before = 0; before < 4; ++before) {
      const std::u16string text = plain.substr(0, before) + unit + plain.substr(before);
      const std::string head = toDisplayUtf8(plain.substr(0, before));
      const std::string tail = toDisplayUtf8(plain.substr(before));
      ASSERT_EQ(losslessUtf8(text), head + lossless + tail) << std::hex << value << " " << before;
      ASSERT_EQ(terminalUtf8(text), head + terminal + tail) << std::hex << value << " " << before;
    }
  }
}

TEST(TextTest, DecimalText) {
  EXPECT_EQ(decimalText(0), u"0");
  EXPECT_EQ(decimalText(3221225472LL), u"3221225472");
  EXPECT_EQ(decimalText(-42), u"-42");
  EXPECT_EQ(decimalText(INT64_MIN), u"-9223372036854775808");
}

TEST(TextTest, ErrnoMapsToTheTable) {
  EXPECT_EQ(errorNumberFromErrno(ENOENT), error::PathNotFound);
  EXPECT_EQ(errorNumberFromErrno(EACCES), error::PermissionDenied);
  EXPECT_EQ(errorNumberFromErrno(EIO), error::DeviceIoError);
  EXPECT_EQ(errorNumberFromErrno(ENOSPC), error::DiskFull);
#ifdef EDQUOT
  EXPECT_EQ(errorNumberFromErrno(EDQUOT), error::DiskFull);
#endif
  EXPECT_STREQ(RuntimeError(61).what(), "Disk full");
}

TEST(TextTest, AnErrnosErrorKeepsItsMessageAndCarriesTheSystemsCause) {
  const RuntimeError loop = RuntimeError::fromErrno(ELOOP, "/srv/loop");
  EXPECT_EQ(loop.number(), error::PathFileAccessError);
  EXPECT_STREQ(loop.what(), "Path/File access error: /srv/loop");
#ifdef TESSAVIEW_WINDOWS
  // The C library's own words: Windows' has none for ELOOP.
  EXPECT_EQ(loop.cause(), errnoText(ELOOP));
#else
  EXPECT_EQ(loop.cause(), "Too many levels of symbolic links");
  EXPECT_EQ(loop.fullMessage(),
            "Path/File access error: /srv/loop (Too many levels of symbolic links)");
#endif
  const RuntimeError copy = loop;  // what a host keeps to report later
  EXPECT_EQ(copy.cause(), loop.cause());

  const RuntimeError own(error::InvalidPropertyValue, "form");
  EXPECT_EQ(own.cause(), "");
  EXPECT_EQ(own.fullMessage(), "Invalid property value: form");
  EXPECT_STREQ(RuntimeError::fromErrno(ENOENT).what(), "Path not found");
  EXPECT_STREQ(RuntimeError(76).what(), "Path not found");
  EXPECT_STREQ(RuntimeError(70, "x").what(), "Permission denied: x");
}

}  // namespace
}  // namespace tessaview
