#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "tessaview/tessaview_platform_export.hpp"

namespace tessaview {

// A shared, mutable font object. It is handed out and taken by reference (std::shared_ptr<Font>),
// so a change made through one holder is seen by every other. Each control owns its font: the
// container's ambient font and a property bag hand out copies (clone()), never their own object.
class TESSAVIEW_PLATFORM_EXPORT Font {
 public:
  Font() = default;
  Font(std::u16string name, double sizeInPoints, int16_t weight, int16_t charset,
       bool italic = false, bool underline = false, bool strikethrough = false);

  static std::shared_ptr<Font> create(std::u16string name, double sizeInPoints, int16_t weight,
                                      int16_t charset);

  const std::u16string& Name() const { return name_; }
  void setName(std::u16string name) { name_ = std::move(name); }
  double Size() const { return size_; }
  void setSize(double points) { size_ = points; }
  int16_t Weight() const { return weight_; }
  void setWeight(int16_t weight) { weight_ = weight; }
  int16_t Charset() const { return charset_; }
  void setCharset(int16_t charset) { charset_ = charset; }
  bool Italic() const { return italic_; }
  void setItalic(bool on) { italic_ = on; }
  bool Underline() const { return underline_; }
  void setUnderline(bool on) { underline_ = on; }
  bool Strikethrough() const { return strikethrough_; }
  void setStrikethrough(bool on) { strikethrough_ = on; }
  bool Bold() const { return weight_ >= 700; }

  std::shared_ptr<Font> clone() const { return std::make_shared<Font>(*this); }
  // Same face, size and style (not the same object).
  bool sameAs(const Font& other) const;

 private:
  std::u16string name_ = u"Sans Serif";
  double size_ = 9.0;
  int16_t weight_ = 400;
  int16_t charset_ = 0;
  bool italic_ = false;
  bool underline_ = false;
  bool strikethrough_ = false;
};

}  // namespace tessaview
