#include "tessaview/automation/variant.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <system_error>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"

namespace tessaview {
namespace {

[[noreturn]] void typeMismatch() { throw RuntimeError(error::TypeMismatch); }
[[noreturn]] void overflow() { throw RuntimeError(error::Overflow); }

// Rounds to the nearest integer, a tie to the even one, whatever the floating-point
// environment's rounding mode happens to be.
double roundHalfToEven(double value) {
  const double lower = std::floor(value);
  const double fraction = value - lower;
  if (fraction < 0.5) return lower;
  if (fraction > 0.5) return lower + 1.0;
  return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

template <typename Integer>
Integer integerFromDouble(double value) {
  if (!std::isfinite(value)) overflow();
  const double rounded = roundHalfToEven(value);
  if (rounded < static_cast<double>(std::numeric_limits<Integer>::min()) ||
      rounded > static_cast<double>(std::numeric_limits<Integer>::max())) {
    overflow();
  }
  return static_cast<Integer>(rounded);
}

bool isDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

// The ASCII form of a decimal number text: optional sign, digits with an optional fraction (at
// least one digit in all), optional exponent. Nothing when the text is not such a number, so that
// "inf", "nan", hexadecimal and other forms the C library would take are refused.
std::optional<std::string> decimalNumberText(std::u16string_view text) {
  std::size_t at = 0;
  std::string ascii;
  auto takeDigits = [&] {
    std::size_t count = 0;
    while (at < text.size() && isDigit(text[at])) {
      ascii.push_back(static_cast<char>(text[at++]));
      ++count;
    }
    return count;
  };
  if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
    if (text[at] == u'-') ascii.push_back('-');
    ++at;
  }
  std::size_t digits = takeDigits();
  if (at < text.size() && text[at] == u'.') {
    ascii.push_back('.');
    ++at;
    digits += takeDigits();
  }
  if (digits == 0) return std::nullopt;
  if (at < text.size() && (text[at] == u'e' || text[at] == u'E')) {
    ascii.push_back('e');
    ++at;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
      ascii.push_back(static_cast<char>(text[at++]));
    }
    if (takeDigits() == 0) return std::nullopt;
  }
  if (at != text.size()) return std::nullopt;
  return ascii;
}

// Whether a number text from decimalNumberText is at least 1 in magnitude: the power of ten of its
// first nonzero digit, plus its exponent, is not negative.
bool atLeastOne(std::string_view ascii) {
  const auto exponentAt = ascii.find('e');
  const std::string_view mantissa = ascii.substr(0, exponentAt);
  long long exponent = 0;
  if (exponentAt != std::string_view::npos) {
    std::string_view digits = ascii.substr(exponentAt + 1);
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
      digits.remove_prefix(1);
    for (const char digit : digits)
      exponent = std::min(exponent * 10 + (digit - '0'), 1'000'000'000LL);
    if (negative) exponent = -exponent;
  }
  const auto point = std::min(mantissa.find('.'), mantissa.size());
  const auto first = mantissa.find_first_of("123456789");
  if (first == std::string_view::npos) return false;  // zero
  const long long power = first < point ? static_cast<long long>(point - first) - 1
                                        : -static_cast<long long>(first - point);
  return power + exponent >= 0;
}

// The value of a numeric text (spaces around it allowed); nothing when it is not numeric.
// Raises 6 for a number beyond the range of a double.
std::optional<double> numberFromText(std::u16string_view text) {
  const auto ascii = decimalNumberText(trimSpaces(text));
  if (!ascii) return std::nullopt;
  double value = 0.0;
  const auto [end, status] = std::from_chars(ascii->data(), ascii->data() + ascii->size(), value);
  if (status == std::errc::result_out_of_range) {
    // Underflow towards zero is a small number, not an overflow.
    if (!atLeastOne(*ascii)) return 0.0;
    overflow();
  }
  if (status != std::errc{} || end != ascii->data() + ascii->size()) return std::nullopt;
  return value;
}

// The value of a number, Boolean (true is -1), numeric text or empty (0), as a double; raises 13
// for anything else.
template <typename Storage>
double numericValue(const Storage& value) {
  if (std::holds_alternative<std::monostate>(value)) return 0.0;
  if (const auto* v = std::get_if<int16_t>(&value)) return *v;
  if (const auto* v = std::get_if<int32_t>(&value)) return *v;
  if (const auto* v = std::get_if<float>(&value)) return *v;
  if (const auto* v = std::get_if<bool>(&value)) return *v ? -1.0 : 0.0;
  if (const auto* v = std::get_if<std::u16string>(&value)) {
    if (const auto number = numberFromText(*v)) return *number;
  }
  typeMismatch();
}

// Shortest text that reads back as the same float: "1.5", "0.1", "1E+20".
std::u16string singleText(float value) {
  if (std::isnan(value)) return u"NaN";
  if (std::isinf(value)) return value > 0 ? u"Infinity" : u"-Infinity";
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  std::u16string text;
  for (const char* at = buffer; at != result.ptr; ++at) {
    text.push_back(*at == 'e' ? u'E' : static_cast<char16_t>(*at));
  }
  return text;
}

}  // namespace

// A null font or collection pointer and a ListItem that refers to no row are all "none", so that
// isNone() and the conversions see one form of nothing.
Variant::Variant(int16_t value) : value_(value) {}
Variant::Variant(int32_t value) : value_(value) {}
Variant::Variant(float value) : value_(value) {}
Variant::Variant(bool value) : value_(value) {}
Variant::Variant(std::u16string value) : value_(std::move(value)) {}
Variant::Variant(const char16_t* value) : value_(std::u16string(value)) {}

Variant::Variant(std::shared_ptr<tessaview::Font> font) {
  if (font) {
    value_ = std::move(font);
  } else {
    value_ = ObjectRef{};
  }
}

Variant::Variant(ListItem item) {
  if (item.isNone()) {
    value_ = ObjectRef{};
  } else {
    value_ = ObjectRef{std::move(item)};
  }
}

Variant::Variant(std::shared_ptr<tessaview::ListItems> items) {
  if (items) {
    value_ = ObjectRef{std::move(items)};
  } else {
    value_ = ObjectRef{};
  }
}

Variant::Variant(std::shared_ptr<tessaview::ColumnHeaders> headers) {
  if (headers) {
    value_ = ObjectRef{std::move(headers)};
  } else {
    value_ = ObjectRef{};
  }
}

Variant::Variant(std::shared_ptr<ColumnHeader> header) {
  if (header) {
    value_ = ObjectRef{std::move(header)};
  } else {
    value_ = ObjectRef{};
  }
}

Variant Variant::none() {
  Variant result;
  result.value_ = ObjectRef{};
  return result;
}

VariantType Variant::type() const {
  switch (value_.index()) {
    case 0:
      return VariantType::Empty;
    case 1:
      return VariantType::Int16;
    case 2:
      return VariantType::Int32;
    case 3:
      return VariantType::Single;
    case 4:
      return VariantType::Boolean;
    case 5:
      return VariantType::Text;
    case 6:
      return VariantType::Font;
    default:
      return VariantType::Object;
  }
}

bool Variant::isNone() const {
  const auto* object = std::get_if<ObjectRef>(&value_);
  return object != nullptr && std::holds_alternative<std::monostate>(*object);
}

int16_t Variant::toInt16() const {
  if (const auto* v = std::get_if<int16_t>(&value_)) return *v;
  return integerFromDouble<int16_t>(numericValue(value_));
}

int32_t Variant::toInt32() const {
  if (const auto* v = std::get_if<int32_t>(&value_)) return *v;
  return integerFromDouble<int32_t>(numericValue(value_));
}

float Variant::toSingle() const {
  if (const auto* v = std::get_if<float>(&value_)) return *v;
  const double value = numericValue(value_);
  if (std::fabs(value) > static_cast<double>(std::numeric_limits<float>::max())) overflow();
  return static_cast<float>(value);
}

bool Variant::toBoolean() const {
  if (const auto* v = std::get_if<bool>(&value_)) return *v;
  if (const auto* text = std::get_if<std::u16string>(&value_)) {
    const auto word = trimSpaces(*text);
    if (equalsIgnoringCase(word, u"True")) return true;
    if (equalsIgnoringCase(word, u"False")) return false;
  }
  if (const auto* v = std::get_if<float>(&value_)) return *v != 0.0f;  // NaN is nonzero
  return numericValue(value_) != 0.0;
}

std::u16string Variant::toText() const {
  if (std::holds_alternative<std::monostate>(value_)) return {};
  if (const auto* v = std::get_if<int16_t>(&value_)) return decimalText(*v);
  if (const auto* v = std::get_if<int32_t>(&value_)) return decimalText(*v);
  if (const auto* v = std::get_if<float>(&value_)) return singleText(*v);
  if (const auto* v = std::get_if<bool>(&value_)) return *v ? u"True" : u"False";
  if (const auto* v = std::get_if<std::u16string>(&value_)) return *v;
  typeMismatch();
}

std::shared_ptr<tessaview::Font> Variant::toFont() const {
  if (const auto* font = std::get_if<std::shared_ptr<tessaview::Font>>(&value_)) return *font;
  if (isNone()) return nullptr;
  typeMismatch();
}

std::shared_ptr<tessaview::ListItems> Variant::toListItems() const {
  if (isNone()) return nullptr;
  if (const auto* object = std::get_if<ObjectRef>(&value_)) {
    if (const auto* items = std::get_if<std::shared_ptr<tessaview::ListItems>>(object))
      return *items;
  }
  typeMismatch();
}

ListItem Variant::toListItem() const {
  if (isNone()) return ListItem{};
  if (const auto* object = std::get_if<ObjectRef>(&value_)) {
    if (const auto* item = std::get_if<ListItem>(object)) return *item;
  }
  typeMismatch();
}

const ObjectRef& Variant::toObject() const {
  if (const auto* object = std::get_if<ObjectRef>(&value_)) return *object;
  typeMismatch();
}

bool operator==(const Variant& a, const Variant& b) { return a.value_ == b.value_; }

}  // namespace tessaview
