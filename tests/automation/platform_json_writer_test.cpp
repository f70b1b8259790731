// The JSON writer under the form file: numbers in their shortest spelling that reads back
// exactly, strings escaped only where JSON requires it, and the two spacings.
#include "tessaview/automation/internal/json_writer.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

namespace tessaview {
namespace {

// Compares the writer's output with exact spellings and reads it back through nlohmann's parser,
// so that a spelling has to be both short and lossless. Numbers are compared by bit pattern, since
// 0.0 == -0.0 would hide a lost sign. Tables pin chosen spellings, and random bit patterns then
// cover the rest of the range. The last test runs one sequence of writer calls under both
// spacings.
double readBack(const std::string& spelled) { return nlohmann::json::parse(spelled).get<double>(); }

// An exponent is used only where it saves characters: 1000 becomes 1e3, but 100 stays, as 1e2 is
// no shorter. The digits before the exponent are then a whole number: 15e-5 takes five characters
// where 1.5e-4 takes six.
TEST(JsonWriterTest, ADoubleGetsItsShortestSpellingAndReadsBackExactly) {
  const struct {
    double value;
    const char* spelled;
  } kCases[] = {
      {0.0, "0"},
      {-0.0, "-0.0"},  // "-0" reads as the integer 0
      {9.0, "9"},
      {100.0, "100"},
      {1000.0, "1e3"},
      {-2.5, "-2.5"},
      {0.1, "0.1"},
      {9.75, "9.75"},
      {123456.789, "123456.789"},
      {1e-5, "1e-5"},
      {0.00015, "15e-5"},
      {1.5e10, "15e9"},
      {1e300, "1e300"},
      {5e-324, "5e-324"},
      {DBL_MAX, "17976931348623157e292"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.spelled);
    EXPECT_EQ(shortestJsonNumber(c.value), c.spelled);
    const double read = readBack(c.spelled);
    EXPECT_EQ(std::bit_cast<uint64_t>(read), std::bit_cast<uint64_t>(c.value));
  }
}

TEST(JsonWriterTest, EveryFloatReadAsADoubleConvertsBackToItself) {
  const struct {
    float value;
    const char* spelled;
  } kCases[] = {
      {0.1f, "0.1"},
      {9.75f, "9.75"},
      {-0.0f, "-0.0"},
      {16777216.0f, "16777216"},
      {FLT_MAX, "34028235e31"},
      {1e-45f, "1e-45"},  // the smallest subnormal
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.spelled);
    EXPECT_EQ(shortestJsonNumber(c.value), c.spelled);
  }
  // And a spread of bit patterns, subnormals and the largest exponents included.
  std::mt19937 random(20261222);
  for (int i = 0; i < 200'000; ++i) {
    // One draw supplies all 32 bits of a float. About 1 in 256 is an infinity or NaN, which JSON
    // cannot spell, so those are skipped.
    const float value = std::bit_cast<float>(static_cast<uint32_t>(random()));
    if (!std::isfinite(value)) continue;
    const std::string spelled = shortestJsonNumber(value);
    ASSERT_EQ(std::bit_cast<uint32_t>(static_cast<float>(readBack(spelled))),
              std::bit_cast<uint32_t>(value))
        << spelled;
  }
}

TEST(JsonWriterTest, RandomDoublesReadBackExactly) {
  // The fixed seed makes each run draw the same values, so a failure can be repeated.
  std::mt19937_64 random(20261222);
  for (int i = 0; i < 200'000; ++i) {
    const double value = std::bit_cast<double>(static_cast<uint64_t>(random()));
    if (!std::isfinite(value)) continue;
    const std::string spelled = shortestJsonNumber(value);
    ASSERT_EQ(std::bit_cast<uint64_t>(readBack(spelled)), std::bit_cast<uint64_t>(value))
        << spelled;
  }
}

TEST(JsonWriterTest, AStringEscapesOnlyWhatJsonRequires) {
  const struct {
    const char* what;
    std::string utf8;
    const char* spelled;
  } kCases[] = {
      {"plain", "*.exe;*.txt", R"("*.exe;*.txt")"},
      {"quote and backslash", R"(a"b\c)", R"("a\"b\\c")"},
      {"short escapes", "\b\f\n\r\t", R"("\b\f\n\r\t")"},
      {"other controls", std::string("\x01\x1f\0", 3), R"("\u0001\u001f\u0000")"},
      {"DEL, slash and letters beyond ASCII as themselves", "\x7f/\xC3\xA9\xF0\x9F\x98\x80",
       "\"\x7f/\xC3\xA9\xF0\x9F\x98\x80\""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    JsonWriter out(JsonWriter::Spacing::Compact);
    out.string(c.utf8);
    EXPECT_EQ(out.text(), c.spelled);
    // stringLength counts the quotes and escapes too: a"b\c has 5 characters and is written in 9.
    EXPECT_EQ(JsonWriter::stringLength(c.utf8), out.text().size());
    EXPECT_EQ(nlohmann::json::parse(out.text()).get<std::string>(), c.utf8);
  }
}

TEST(JsonWriterTest, ReadableSpacingBreaksLinesWhereAskedAndCompactSpacingNowhere) {
  const auto write = [](JsonWriter::Spacing spacing) {
    JsonWriter out(spacing);
    out.beginObject();
    out.key("name");
    out.string("Form1");
    out.key("on");
    out.boolean(true);
    // The caller writes no commas. The one after true is placed before this line break, and the
    // argument is the number of spaces that start the new line.
    out.breakLine(1);
    out.key("list");
    out.beginArray();
    for (int i = 1; i <= 2; ++i) {
      out.breakLine(2);
      out.integer(i);
    }
    out.endArray();
    out.breakLine(1);
    out.key("empty");
    out.beginArray();
    out.endArray();
    out.endObject();
    return out.take();
  };
  EXPECT_EQ(write(JsonWriter::Spacing::Readable),
            "{\"name\": \"Form1\", \"on\": true,\n \"list\": [\n  1,\n  2],\n \"empty\": []}");
  EXPECT_EQ(write(JsonWriter::Spacing::Compact),
            R"({"name":"Form1","on":true,"list":[1,2],"empty":[]})");
}

}  // namespace
}  // namespace tessaview
