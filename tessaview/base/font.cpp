#include "tessaview/base/font.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "tessaview/base/runtime_error.hpp"

namespace tessaview {

Font::Font(std::u16string name, double sizeInPoints, int16_t weight, int16_t charset, bool italic,
           bool underline, bool strikethrough)
    : name_(std::move(name)),
      size_(sizeInPoints),
      weight_(weight),
      charset_(charset),
      italic_(italic),
      underline_(underline),
      strikethrough_(strikethrough) {}

std::shared_ptr<Font> Font::create(std::u16string name, double sizeInPoints, int16_t weight,
                                   int16_t charset) {
  return std::make_shared<Font>(std::move(name), sizeInPoints, weight, charset);
}

Font& Font::operator=(const Font& other) {
  if (this == &other) return *this;
  name_ = other.name_;
  size_ = other.size_;
  weight_ = other.weight_;
  charset_ = other.charset_;
  italic_ = other.italic_;
  underline_ = other.underline_;
  strikethrough_ = other.strikethrough_;
  changed();
  return *this;
}

void Font::setName(std::u16string name) {
  name_ = std::move(name);
  changed();
}

bool Font::isDrawableSize(double points) {
  return std::isfinite(points) && points > 0.0 && points <= kLargestSize;
}

void Font::setSize(double points) {
  if (!isDrawableSize(points)) {
    char shortest[32];
    const auto written = std::to_chars(shortest, shortest + sizeof shortest, points);
    throw RuntimeError(error::InvalidPropertyValue,
                       "font size " + std::string(shortest, written.ptr) +
                           " pt: a face is drawn at more than 0 and at most 1638 pt");
  }
  size_ = points;
  changed();
}

void Font::setWeight(int16_t weight) {
  weight_ = weight;
  changed();
}

void Font::setCharset(int16_t charset) {
  charset_ = charset;
  changed();
}

void Font::setItalic(bool on) {
  italic_ = on;
  changed();
}

void Font::setUnderline(bool on) {
  underline_ = on;
  changed();
}

void Font::setStrikethrough(bool on) {
  strikethrough_ = on;
  changed();
}

Font::ListenerId Font::addChangeListener(ChangeListener listener) {
  const ListenerId id = listeners_.nextId++;
  listeners_.entries.emplace_back(id, std::move(listener));
  return id;
}

void Font::removeChangeListener(ListenerId id) {
  std::erase_if(listeners_.entries, [id](const auto& entry) { return entry.first == id; });
}

void Font::changed() {
  if (listeners_.entries.empty()) return;
  // By id, looked up anew before each call: a listener may add or remove listeners, itself
  // included, and the one it removed must not run on a list view that is gone.
  std::vector<ListenerId> ids;
  ids.reserve(listeners_.entries.size());
  for (const auto& entry : listeners_.entries) ids.push_back(entry.first);
  for (const ListenerId id : ids) {
    const auto found = std::find_if(listeners_.entries.begin(), listeners_.entries.end(),
                                    [id](const auto& entry) { return entry.first == id; });
    if (found == listeners_.entries.end()) continue;
    const ChangeListener listener = found->second;  // the call may remove it from the list
    listener();
  }
}

bool Font::sameAs(const Font& other) const {
  return name_ == other.name_ && size_ == other.size_ && weight_ == other.weight_ &&
         charset_ == other.charset_ && italic_ == other.italic_ && underline_ == other.underline_ &&
         strikethrough_ == other.strikethrough_;
}

}  // namespace tessaview
