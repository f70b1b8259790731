/*
 * Builds font objects, by value or under shared ownership, and compares two of them by their
 * attributes.
 */
#include "tessaview/automation/font.hpp"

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
  // Italic, underline and strikethrough take the constructor's default of false; a caller sets
  // them afterwards.
  return std::make_shared<Font>(std::move(name), sizeInPoints, weight, charset);
}

bool Font::sameAs(const Font& other) const {
  // Every comparison is exact: names differing only in case are unequal, as are weights 700 and
  // 800, though both count as Bold().
  return name_ == other.name_ && size_ == other.size_ && weight_ == other.weight_ &&
         charset_ == other.charset_ && italic_ == other.italic_ && underline_ == other.underline_ &&
         strikethrough_ == other.strikethrough_;
}

}  // namespace tessaview
