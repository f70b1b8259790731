#pragma once
// Internal: a JSON writer whose documents are never longer than any other spelling of the same
// values, so that what was read within a size limit can always be written back within it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessaview {

// Writes one JSON document, value by value. Each value is spelled as briefly as JSON allows: a
// string escapes only what JSON requires (quotes, backslashes and control characters) and keeps
// every other character as UTF-8, and a number is the shortest spelling that reads back exactly.
// Readable spacing puts a space after each ':' and ',' and honours breakLine(); compact spacing
// writes neither, so its document is no longer than any other spelling of its values.
class JsonWriter {
 public:
  enum class Spacing { Readable, Compact };

  explicit JsonWriter(Spacing spacing) : spacing_(spacing) {}

  void beginObject();
  void endObject();
  void beginArray();
  void endArray();
  // The key of the object member whose value comes next.
  void key(std::string_view utf8);

  void string(std::string_view utf8);  // well-formed UTF-8
  void integer(int64_t value);
  void number(double value);  // finite
  void number(float value);   // finite; read back as a double, it converts to the same float
  void boolean(bool value);

  // In readable spacing, the next key or value starts a new line indented by indent spaces.
  void breakLine(int indent);

  const std::string& text() const { return text_; }
  std::string take() { return std::move(text_); }

  // The length string() gives utf8, quotes included.
  static std::size_t stringLength(std::string_view utf8);

 private:
  void openContainer(char bracket);
  void closeContainer(char bracket);
  void beforeValue();
  void appendEscaped(std::string_view utf8);

  Spacing spacing_;
  std::string text_;
  std::vector<bool> firstInContainer_;  // one per open object or array
  bool afterKey_ = false;
  int pendingIndent_ = -1;  // the indent of a requested line break, or -1
};

// The shortest JSON spelling of a finite number that reads back as the same double ("9", "0.1",
// "1e-5", "15e9"), and "-0.0" for negative zero, which "-0" would not keep.
std::string shortestJsonNumber(double value);
// The same for a float that a reader takes as a double and converts to float.
std::string shortestJsonNumber(float value);

}  // namespace tessaview
