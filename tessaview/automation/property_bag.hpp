#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tessaview/automation/variant.hpp"
#include "tessaview/tessaview_platform_export.hpp"

namespace tessaview {

// A control's saved property set: named values in order. Names match without regard to case;
// entries nobody reads (such as "_extentx") are kept as they are. A font goes in and comes out as
// a copy: no reader shares a font object with another reader, with the writer or with the bag.
// Finding a name costs O(log n) in the number of entries, so reading a set of n is O(n log n).
class TESSAVIEW_PLATFORM_EXPORT PropertyBag {
 public:
  using Entry = std::pair<std::u16string, Variant>;

  // The saved value, or defaultValue when the name is not saved (a font as a copy of its own).
  Variant ReadProperty(std::u16string_view name, const Variant& defaultValue) const;
  // Saves value under name (replacing an entry of the same name in its place). A value equal to
  // its default is left out. An object reference that cannot be saved (a ListItem, ListItems,
  // ColumnHeaders) is written as none.
  void WriteProperty(std::u16string_view name, const Variant& value, const Variant& defaultValue);

  // The entries as stored, in order, for the form file and for tests.
  const std::vector<Entry>& entries() const { return entries_; }
  // Appends or replaces an entry exactly as given, without comparing with a default.
  void setEntry(std::u16string_view name, Variant value);
  bool contains(std::u16string_view name) const;

 private:
  static constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);

  // The place in entries_ of the entry saved under name (ignoring case), or kNotFound.
  std::size_t find(std::u16string_view name) const;
  void erase(std::size_t at);

  std::vector<Entry> entries_;
  // Each entry's name in lower case, to its place in entries_. Two names are the same to the bag
  // exactly when their lower case is (equalsIgnoringCase), so the bag holds each key once. An
  // ordered map, not a hash: a form file chooses the names, and no choice of them makes a
  // look-up cost more than its log n comparisons.
  std::map<std::u16string, std::size_t, std::less<>> index_;
};

}  // namespace tessaview
