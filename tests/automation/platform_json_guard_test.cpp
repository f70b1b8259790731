// The guarded JSON reading under the form file: the document nlohmann's parser builds, or 380
// for nesting too deep, a repeated key, malformed JSON and numbers beyond a double.
#include "tessaview/automation/internal/json_guard.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tessaview/base/runtime_error.hpp"

namespace tessaview {
namespace {

// Feeds the guarded parser documents it must refuse and documents it must accept, with a limit of
// 32 levels throughout. A refusal is judged by its error number and a fragment of its message; an
// accepted document must equal what nlohmann::json::parse builds from the same text, so the plain
// parser is the reference. The two builders make documents exactly at the limit or one level past
// it, from brackets or from keyed objects.
std::string nested(int levels, char open, char close) {
  return std::string(static_cast<std::size_t>(levels), open) +
         std::string(static_cast<std::size_t>(levels), close);
}

// {"a": {"a": ... {} ...}} with `levels` objects.
std::string nestedObjects(int levels) {
  // The innermost object counts as the first level, so the loop wraps levels - 1 times: 3 gives
  // {"a": {"a": {}}}.
  std::string document = "{}";
  for (int level = 1; level < levels; ++level) document = R"({"a": )" + document + "}";
  return document;
}

struct RefusedCase {
  const char* what;
  std::string document;
  const char* inMessage;
};

// Byte positions count from 1: in {} followed by a NUL, the NUL is byte 3, and a document that
// breaks off after 9 bytes fails at byte 10. The rows with a NUL give their length, because a
// string built from a plain literal would end at the NUL.
TEST(JsonGuardTest, RefusesWhatAnUntrustedDocumentMayHoldWith380) {
  const RefusedCase cases[] = {
      {"33 arrays", nested(33, '[', ']'), "nested deeper than 32 levels"},
      {"33 objects", nestedObjects(33), "nested deeper than 32 levels"},
      {"33 levels, mixed", R"({"a": )" + nested(32, '[', ']') + "}", "nested deeper than 32"},
      {"a repeated key", R"({"name": 1, "type": 2, "name": 3})", "repeats the key \"name\""},
      {"a repeated key deep down", R"([{"a": {"b": 1, "b": 1}}])", "repeats the key \"b\""},
      {"malformed", R"({"name": )", "not well-formed JSON (byte 10)"},
      {"a second value", R"({} {})", "not well-formed JSON"},
      {"a NUL after the document", std::string("{}\0", 3), "not well-formed JSON (byte 3)"},
      {"a NUL, then garbage", std::string("[1] \0garbage", 12), "not well-formed JSON (byte 5)"},
      {"a NUL, then a second value", std::string("{}\0{}", 5), "not well-formed JSON (byte 3)"},
      {"garbage after the document", R"({} x)", "not well-formed JSON"},
      {"not UTF-8", "[\"caf\xE9\"]", "not well-formed JSON"},
      {"a number beyond a double", "[1e999]", "beyond the range of a double"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      parseGuardedJson(c.document, 32);
      ADD_FAILURE() << "read";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.number(), error::InvalidPropertyValue);
      EXPECT_NE(std::string(error.what()).find(c.inMessage), std::string::npos) << error.what();
    }
  }
}

// A key repeats only within one object: the third row uses "a" in sibling objects and at two
// depths, and is accepted.
TEST(JsonGuardTest, ReadsWhatItAcceptsAsTheParserDoes) {
  const std::string accepted[] = {
      nested(32, '[', ']'),
      nestedObjects(32),
      R"([{"a": 1}, {"a": 2}, {"b": {"a": 3}, "a": 4}])",
      R"({"n": -1, "u": 18446744073709551615, "f": 0.5, "t": true, "z": null, "s": "é"})",
      " \t\r\n{\"a\": \"\\u0000\"} \t\r\n",  // whitespace around, and a NUL spelled out
  };
  for (const std::string& document : accepted) {
    SCOPED_TRACE(document);
    EXPECT_EQ(parseGuardedJson(document, 32), nlohmann::json::parse(document));
  }
  // Every document of the form file's fuzzing corpus: the same document, or refused with 380.
  for (const auto& entry : std::filesystem::directory_iterator(TESSAVIEW_FORM_CORPUS)) {
    SCOPED_TRACE(entry.path().string());
    // Binary mode keeps line endings untranslated, so the parser gets the bytes on disk.
    std::ifstream file(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << file.rdbuf();
    const std::string document = bytes.str();
    nlohmann::json guarded;
    try {
      guarded = parseGuardedJson(document, 32);
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.number(), error::InvalidPropertyValue);
      continue;
    }
    // The plain parser throws on malformed text, so a malformed document that the guard let
    // through fails the test here.
    EXPECT_EQ(guarded, nlohmann::json::parse(document));
  }
}

}  // namespace
}  // namespace tessaview
