#include "tessaview/automation/property_bag.hpp"

#include <cassert>
#include <optional>

#include "tessaview/base/text.hpp"

namespace tessaview {
namespace {

// Numbers and Booleans compare by value across their types (true is -1), so that a value written
// as a 32-bit integer or a Boolean matches a default given as a 16-bit integer.
std::optional<double> comparableNumber(const Variant& value) {
  // As doubles, which hold every 32-bit integer exactly: system colours differ in the low bits.
  switch (value.type()) {
    case VariantType::Int16:
      return value.toInt16();
    case VariantType::Int32:
      return value.toInt32();
    case VariantType::Single:
      return value.toSingle();
    case VariantType::Boolean:
      return value.toBoolean() ? -1.0 : 0.0;
    default:
      return std::nullopt;
  }
}

bool equalsDefault(const Variant& value, const Variant& defaultValue) {
  const auto number = comparableNumber(value);
  const auto defaultNumber = comparableNumber(defaultValue);
  if (number && defaultNumber) return *number == *defaultNumber;
  if (value.type() == VariantType::Font && defaultValue.type() == VariantType::Font) {
    return value.toFont()->sameAs(*defaultValue.toFont());
  }
  return value == defaultValue;  // texts by content, none equals none, empty equals empty
}

// The list view's objects live only as long as the list view: a saved set cannot hold them.
Variant saveable(const Variant& value) {
  if (value.type() == VariantType::Object) return Variant::none();
  return value;
}

// A font value as a font object of its own; every other value as it is (texts and numbers are
// values already, and the list view's objects are shared on purpose).
Variant ownCopy(const Variant& value) {
  if (value.type() == VariantType::Font) return Variant(value.toFont()->clone());
  return value;
}

}  // namespace

Variant PropertyBag::ReadProperty(std::u16string_view name, const Variant& defaultValue) const {
  const std::size_t at = find(name);
  return ownCopy(at == kNotFound ? defaultValue : entries_[at].second);
}

void PropertyBag::WriteProperty(std::u16string_view name, const Variant& value,
                                const Variant& defaultValue) {
  const Variant saved = saveable(value);
  if (!equalsDefault(saved, defaultValue)) {
    setEntry(name, ownCopy(saved));  // later changes to the writer's font are not saved ones
    return;
  }
  // Left out: an entry saved earlier must go too, or reading would give the old value.
  if (const std::size_t at = find(name); at != kNotFound) erase(at);
}

void PropertyBag::setEntry(std::u16string_view name, Variant value) {
  const auto [place, added] = index_.try_emplace(lowerCase(name), entries_.size());
  if (!added) {
    // In its place, under the name as first saved.
    entries_[place->second].second = std::move(value);
    return;
  }
  entries_.emplace_back(std::u16string(name), std::move(value));
}

bool PropertyBag::contains(std::u16string_view name) const { return find(name) != kNotFound; }

std::size_t PropertyBag::find(std::u16string_view name) const {
  const auto found = index_.find(lowerCase(name));
  if (found == index_.end()) return kNotFound;
  // The lowered texts are equal exactly when the names are equal ignoring case: lowering maps
  // each character to one character, and the units of the lowered text split back into those
  // characters in one way only.
  assert(equalsIgnoringCase(entries_[found->second].first, name));
  return found->second;
}

void PropertyBag::erase(std::size_t at) {
  index_.erase(lowerCase(entries_[at].first));
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
  // The entries after it moved up one place. O(n), paid only when a default replaces an entry.
  for (auto& [key, place] : index_) {
    if (place > at) --place;
  }
}

}  // namespace tessaview
