#include "tessaview/automation/internal/json_writer.hpp"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstring>
#include <system_error>

namespace tessaview {
namespace {

// The spellings to_chars gives for the shortest digits: fixed ("1000", "0.001") and scientific
// ("1.5e+10"). JSON also takes an exponent without its '+' and leading zeros, and a mantissa
// without its point ("15e9"), which is shorter still for large and small numbers.
template <typename Number>
std::string shortestSpelling(Number value) {
  char fixed[400];  // the longest, -2^-1074 in full, takes 327 characters
  const auto fixedEnd = std::to_chars(fixed, fixed + sizeof fixed, value, std::chars_format::fixed);
  assert(fixedEnd.ec == std::errc());
  std::string best(fixed, fixedEnd.ptr);

  char scientific[64];
  const auto end = std::to_chars(scientific, scientific + sizeof scientific, value,
                                 std::chars_format::scientific);
  assert(end.ec == std::errc());
  const std::string_view spelled(scientific, static_cast<std::size_t>(end.ptr - scientific));
  const std::size_t e = spelled.find('e');
  const std::string_view mantissa = spelled.substr(0, e);
  int exponent = 0;
  std::from_chars(spelled.data() + e + (spelled[e + 1] == '+' ? 2 : 1),
                  spelled.data() + spelled.size(), exponent);

  std::string digits;  // the sign and the significant digits, without the point
  for (const char c : mantissa) {
    if (c != '.') digits.push_back(c);
  }
  const std::size_t point = mantissa.find('.');
  const int fraction =
      point == std::string_view::npos ? 0 : static_cast<int>(mantissa.size() - point - 1);
  const auto withExponent = [](std::string_view base, int power) {
    return power == 0 ? std::string(base) : std::string(base) + "e" + std::to_string(power);
  };
  for (const std::string& candidate :
       {withExponent(digits, exponent - fraction), withExponent(mantissa, exponent)}) {
    if (candidate.size() < best.size()) best = candidate;
  }
  return best;
}

}  // namespace

std::string shortestJsonNumber(double value) {
  assert(std::isfinite(value));
  if (value == 0.0) return std::signbit(value) ? "-0.0" : "0";
  return shortestSpelling(value);
}

std::string shortestJsonNumber(float value) {
  assert(std::isfinite(value));
  if (value == 0.0f) return std::signbit(value) ? "-0.0" : "0";
  std::string spelled = shortestSpelling(value);
  // The shortest digits of the float read as a double may, rarely, convert to its neighbour:
  // then the double's own digits are written, which always convert back.
  double read = 0.0;
  std::from_chars(spelled.data(), spelled.data() + spelled.size(), read);
  if (static_cast<float>(read) != value) spelled = shortestSpelling(static_cast<double>(value));
  return spelled;
}

void JsonWriter::beforeValue() {
  if (afterKey_) {
    afterKey_ = false;
    return;
  }
  if (!firstInContainer_.empty()) {
    if (!firstInContainer_.back()) text_ += spacing_ == Spacing::Readable ? ", " : ",";
    firstInContainer_.back() = false;
  }
  if (pendingIndent_ >= 0) {
    if (spacing_ == Spacing::Readable) {
      // The space after the comma gives way to the line break.
      if (!text_.empty() && text_.back() == ' ') text_.pop_back();
      text_ += '\n';
      text_.append(static_cast<std::size_t>(pendingIndent_), ' ');
    }
    pendingIndent_ = -1;
  }
}

void JsonWriter::beginObject() { openContainer('{'); }
void JsonWriter::endObject() { closeContainer('}'); }
void JsonWriter::beginArray() { openContainer('['); }
void JsonWriter::endArray() { closeContainer(']'); }

void JsonWriter::openContainer(char bracket) {
  beforeValue();
  text_ += bracket;
  firstInContainer_.push_back(true);
}

void JsonWriter::closeContainer(char bracket) {
  assert(!firstInContainer_.empty() && !afterKey_);
  firstInContainer_.pop_back();
  pendingIndent_ = -1;
  text_ += bracket;
}

void JsonWriter::key(std::string_view utf8) {
  beforeValue();
  appendEscaped(utf8);
  text_ += spacing_ == Spacing::Readable ? ": " : ":";
  afterKey_ = true;
}

void JsonWriter::string(std::string_view utf8) {
  beforeValue();
  appendEscaped(utf8);
}

void JsonWriter::integer(int64_t value) {
  beforeValue();
  text_ += std::to_string(value);
}

void JsonWriter::number(double value) {
  beforeValue();
  text_ += shortestJsonNumber(value);
}

void JsonWriter::number(float value) {
  beforeValue();
  text_ += shortestJsonNumber(value);
}

void JsonWriter::boolean(bool value) {
  beforeValue();
  text_ += value ? "true" : "false";
}

void JsonWriter::breakLine(int indent) { pendingIndent_ = indent; }

namespace {

// The escape JSON requires for a byte, or nullptr for a byte written as itself.
const char* shortEscape(unsigned char byte) {
  switch (byte) {
    case '"':
      return "\\\"";
    case '\\':
      return "\\\\";
    case '\b':
      return "\\b";
    case '\f':
      return "\\f";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\t':
      return "\\t";
    default:
      return nullptr;
  }
}

}  // namespace

void JsonWriter::appendEscaped(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789abcdef";
  text_ += '"';
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (const char* escape = shortEscape(byte)) {
      text_ += escape;
    } else if (byte < 0x20) {
      text_ += "\\u00";
      text_ += kHex[byte >> 4];
      text_ += kHex[byte & 0xF];
    } else {
      text_ += c;
    }
  }
  text_ += '"';
}

std::size_t JsonWriter::stringLength(std::string_view utf8) {
  std::size_t length = 2;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (const char* escape = shortEscape(byte)) {
      length += std::strlen(escape);
    } else {
      length += byte < 0x20 ? 6 : 1;
    }
  }
  return length;
}

}  // namespace tessaview
