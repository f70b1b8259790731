#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tessaview/tessaview_platform_export.hpp"

namespace tessaview {

// A shared, mutable font object. It is handed out and taken by reference (std::shared_ptr<Font>),
// so a change made through one holder is seen by every other. Each control owns its font: the
// container's ambient font and a property bag hand out copies (clone()), never their own object.
// Whatever shows the font (a list view) listens for changes to it, so that a change made through
// the object ("Font.Size = 20") shows as an assignment of a new font would.
class TESSAVIEW_PLATFORM_EXPORT Font {
 public:
  using ChangeListener = std::function<void()>;
  using ListenerId = uint64_t;

  Font() = default;
  Font(std::u16string name, double sizeInPoints, int16_t weight, int16_t charset,
       bool italic = false, bool underline = false, bool strikethrough = false);
  // A copy has the attributes and none of the listeners: those listen to the original.
  Font(const Font& other) = default;
  // Takes the other font's attributes, keeps its own listeners and tells them.
  Font& operator=(const Font& other);

  static std::shared_ptr<Font> create(std::u16string name, double sizeInPoints, int16_t weight,
                                      int16_t charset);

  const std::u16string& Name() const { return name_; }
  void setName(std::u16string name);
  // The largest size, in points, that the platform's fonts are drawn at.
  static constexpr double kLargestSize = 1638.0;
  // Whether a face can be drawn at points: finite, above zero and at most kLargestSize.
  static bool isDrawableSize(double points);
  double Size() const { return size_; }
  // Raises 380 for a size no face can be drawn at (isDrawableSize), the font unchanged.
  void setSize(double points);
  int16_t Weight() const { return weight_; }
  void setWeight(int16_t weight);
  int16_t Charset() const { return charset_; }
  void setCharset(int16_t charset);
  bool Italic() const { return italic_; }
  void setItalic(bool on);
  bool Underline() const { return underline_; }
  void setUnderline(bool on);
  bool Strikethrough() const { return strikethrough_; }
  void setStrikethrough(bool on);
  bool Bold() const { return weight_ >= 700; }

  // listener runs after each change of an attribute, on the thread that made it, until removed.
  // A listener may add or remove listeners; one removed during a change is not run for it.
  ListenerId addChangeListener(ChangeListener listener);
  void removeChangeListener(ListenerId id);

  std::shared_ptr<Font> clone() const { return std::make_shared<Font>(*this); }
  // Same face, size and style (not the same object).
  bool sameAs(const Font& other) const;

 private:
  // Copying a font copies none of these: a listener belongs to the object it was added to.
  struct Listeners {
    Listeners() = default;
    Listeners(const Listeners&) {}
    Listeners& operator=(const Listeners&) { return *this; }
    std::vector<std::pair<ListenerId, ChangeListener>> entries;
    ListenerId nextId = 1;
  };

  void changed();

  std::u16string name_ = u"Sans Serif";
  double size_ = 9.0;
  int16_t weight_ = 400;
  int16_t charset_ = 0;
  bool italic_ = false;
  bool underline_ = false;
  bool strikethrough_ = false;
  Listeners listeners_;
};

}  // namespace tessaview
