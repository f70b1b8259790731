#include "tessaview/automation/internal/json_guard.hpp"

#include <set>
#include <string>
#include <vector>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"

namespace tessaview {
namespace {

using Json = nlohmann::json;

// The document builder, with the checks made on the way: every event goes on to nlohmann's own
// builder once it has passed them.
class GuardedBuilder {
 public:
  GuardedBuilder(Json& result, int maxNesting) : builder_(result), maxNesting_(maxNesting) {}

  bool null() { return builder_.null(); }
  bool boolean(bool value) { return builder_.boolean(value); }
  bool number_integer(Json::number_integer_t value) { return builder_.number_integer(value); }
  bool number_unsigned(Json::number_unsigned_t value) { return builder_.number_unsigned(value); }
  bool number_float(Json::number_float_t value, const Json::string_t& text) {
    return builder_.number_float(value, text);
  }
  bool string(Json::string_t& value) { return builder_.string(value); }
  bool binary(Json::binary_t& value) { return builder_.binary(value); }

  bool start_object(std::size_t size) {
    open();
    keysOfOpenObjects_.emplace_back();
    return builder_.start_object(size);
  }
  bool key(Json::string_t& key) {
    if (!keysOfOpenObjects_.back().insert(key).second) {
      throw RuntimeError(error::InvalidPropertyValue,
                         "form document repeats the key \"" + toDisplayUtf8(fromUtf8(key)) + "\"");
    }
    return builder_.key(key);
  }
  bool end_object() {
    keysOfOpenObjects_.pop_back();
    --depth_;
    return builder_.end_object();
  }
  bool start_array(std::size_t size) {
    open();
    return builder_.start_array(size);
  }
  bool end_array() {
    --depth_;
    return builder_.end_array();
  }

  template <typename Exception>
  bool parse_error(std::size_t position, const std::string& lastToken, const Exception& error) {
    return builder_.parse_error(position, lastToken, error);  // throws it
  }

 private:
  // depth_ counts the objects and arrays around the one starting here.
  void open() {
    if (depth_ >= maxNesting_) {
      throw RuntimeError(error::InvalidPropertyValue, "form document nested deeper than " +
                                                          std::to_string(maxNesting_) + " levels");
    }
    ++depth_;
  }

  nlohmann::detail::json_sax_dom_parser<Json> builder_;
  int maxNesting_;
  int depth_ = 0;
  std::vector<std::set<std::string>> keysOfOpenObjects_;
};

}  // namespace

Json parseGuardedJson(std::string_view document, int maxNesting) {
  // nlohmann's lexer takes a NUL byte for the end of the input and ignores whatever follows it.
  // No JSON document holds one (a string spells it \u0000), so the first one is where the
  // document stops being JSON, just as anything else after the document would be.
  if (const auto nul = document.find('\0'); nul != std::string_view::npos) {
    throw RuntimeError(error::InvalidPropertyValue, "form document is not well-formed JSON (byte " +
                                                        std::to_string(nul + 1) + ")");
  }
  Json result;
  GuardedBuilder builder(result, maxNesting);
  try {
    Json::sax_parse(document.begin(), document.end(), &builder);
  } catch (const Json::parse_error& malformed) {
    throw RuntimeError(error::InvalidPropertyValue, "form document is not well-formed JSON (byte " +
                                                        std::to_string(malformed.byte) + ")");
  } catch (const Json::out_of_range&) {
    throw RuntimeError(error::InvalidPropertyValue,
                       "form document holds a number beyond the range of a double");
  } catch (const Json::exception&) {
    throw RuntimeError(error::InvalidPropertyValue, "form document cannot be read");
  }
  return result;
}

}  // namespace tessaview
