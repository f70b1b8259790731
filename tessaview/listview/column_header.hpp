#pragma once

#include <cstdint>
#include <string>

#include "tessaview/tessaview_platform_export.hpp"

namespace tessaview {

class ColumnHeaders;

enum class ColumnAlignment : int32_t { Left = 0, Right = 1, Center = 2 };

// One column of a ListView: its key, caption (Text), width in HIMETRIC (hundredths of a
// millimetre) and alignment. Held by std::shared_ptr; the collection hands out its own objects.
class TESSAVIEW_PLATFORM_EXPORT ColumnHeader {
 public:
  ColumnHeader(std::u16string key, std::u16string text, float widthHimetric,
               ColumnAlignment alignment);

  const std::u16string& Key() const { return key_; }
  const std::u16string& Text() const { return text_; }
  void setText(std::u16string text);
  float Width() const { return widthHimetric_; }
  void setWidth(float widthHimetric);
  // Width in pixels at 96 dots per inch, rounded to the nearest pixel.
  int widthPixelsAt96Dpi() const;
  ColumnAlignment Alignment() const { return alignment_; }
  void setAlignment(ColumnAlignment alignment);

 private:
  friend class ColumnHeaders;
  // Tells the collection holding this header that it changed.
  void changed() const;

  // The collection this header is in; none once removed or when the collection is gone.
  const ColumnHeaders* owner_ = nullptr;
  std::u16string key_;
  std::u16string text_;
  float widthHimetric_;
  ColumnAlignment alignment_;
};

}  // namespace tessaview
