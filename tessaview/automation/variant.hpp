#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "tessaview/base/font.hpp"
#include "tessaview/listview/column_headers.hpp"
#include "tessaview/listview/list_item.hpp"
#include "tessaview/listview/list_items.hpp"
#include "tessaview/tessaview_platform_export.hpp"

namespace tessaview {

// An object reference a Variant can hold. "None" is the empty reference (std::monostate).
using ObjectRef = std::variant<std::monostate, ListItem, std::shared_ptr<ListItems>,
                               std::shared_ptr<ColumnHeaders>, std::shared_ptr<ColumnHeader>>;

enum class VariantType { Empty, Int16, Int32, Single, Boolean, Text, Font, Object };

// A value of the automation layer and the property bag: empty, a 16-bit or 32-bit integer, a
// 32-bit float, a Boolean, a text, a font object or an object reference. Values keep their exact
// type: an int16 never silently becomes an int32.
class TESSAVIEW_PLATFORM_EXPORT Variant {
 public:
  Variant() = default;  // empty
  Variant(int16_t value);
  Variant(int32_t value);
  Variant(float value);
  Variant(bool value);
  Variant(std::u16string value);
  Variant(const char16_t* value);
  Variant(std::shared_ptr<tessaview::Font> font);
  Variant(ListItem item);
  Variant(std::shared_ptr<tessaview::ListItems> items);
  Variant(std::shared_ptr<tessaview::ColumnHeaders> headers);
  Variant(std::shared_ptr<ColumnHeader> header);
  static Variant none();  // an object reference to nothing

  VariantType type() const;
  bool isEmpty() const { return type() == VariantType::Empty; }
  bool isNone() const;  // an object reference to nothing

  // Conversions. A value that cannot convert raises 13; an integer out of range raises 6.
  int16_t toInt16() const;
  int32_t toInt32() const;
  float toSingle() const;
  bool toBoolean() const;
  std::u16string toText() const;
  std::shared_ptr<tessaview::Font> toFont() const;            // none gives nullptr
  std::shared_ptr<tessaview::ListItems> toListItems() const;  // none gives nullptr
  ListItem toListItem() const;                                // none gives a none ListItem
  const ObjectRef& toObject() const;                          // 13 unless an object reference

  // Same type and value; objects and fonts by identity.
  friend bool operator==(const Variant& a, const Variant& b);

 private:
  using Storage = std::variant<std::monostate, int16_t, int32_t, float, bool, std::u16string,
                               std::shared_ptr<tessaview::Font>, ObjectRef>;
  Storage value_;
};

// The friend above, declared here too so that a shared build exports it.
TESSAVIEW_PLATFORM_EXPORT bool operator==(const Variant& a, const Variant& b);

}  // namespace tessaview
