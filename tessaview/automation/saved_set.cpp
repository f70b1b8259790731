#include "tessaview/automation/saved_set.hpp"

#include <cassert>
#include <cstdlib>
#include <limits>
#include <string>

#include "tessaview/automation/automation.hpp"
#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"

namespace tessaview::saved_set {
namespace {

// 2540 HIMETRIC an inch, 1440 twips an inch: exactly 127/72 HIMETRIC a twip.
constexpr int64_t kHimetricPerUnit = 127;
constexpr int64_t kTwipsPerUnit = 72;

bool fitsInt32(int64_t value) {
  return value >= std::numeric_limits<int32_t>::min() &&
         value <= std::numeric_limits<int32_t>::max();
}

// A Tessaview's extent in twips, or fallback when its saved set holds none.
int32_t extentTwips(const FormControl& control, const char16_t* entry, int32_t fallback) {
  const Variant saved = control.properties.ReadProperty(entry, Variant());
  if (saved.isEmpty()) return fallback;
  const int32_t himetric = saved.toInt32();
  if (himetric < 0) {
    throw RuntimeError(error::Overflow, "control \"" + toDisplayUtf8(control.name) + "\": \"" +
                                            toDisplayUtf8(entry) + "\" is negative");
  }
  return twipsFromHimetric(himetric);
}

// The name under which set holds the entry for name, as the file spells it ("font" for "Font"),
// or name itself when the set has no such entry. Costs one pass over the set.
std::u16string storedName(const PropertyBag& set, std::u16string_view name) {
  for (const auto& entry : set.entries()) {
    if (equalsIgnoringCase(entry.first, name)) return entry.first;
  }
  return std::u16string(name);
}

bool isMemberName(const TypeInfo& members, std::u16string_view name) {
  for (const MemberInfo& member : members.members()) {
    if (equalsIgnoringCase(member.name, name)) return true;
  }
  return false;
}

}  // namespace

int64_t roundedQuotient(int64_t numerator, int64_t denominator) {
  assert(denominator > 0);
  const int64_t magnitude = std::llabs(numerator);
  const int64_t rest = magnitude % denominator;
  const int64_t rounded = magnitude / denominator + (rest >= denominator - rest ? 1 : 0);
  return numerator < 0 ? -rounded : rounded;
}

int32_t himetricFromTwips(int32_t twips) {
  const int64_t himetric = roundedQuotient(int64_t{twips} * kHimetricPerUnit, kTwipsPerUnit);
  if (!fitsInt32(himetric)) {
    throw RuntimeError(error::Overflow,
                       std::to_string(twips) + " twips are beyond the HIMETRIC of an extent");
  }
  return static_cast<int32_t>(himetric);
}

int32_t twipsFromHimetric(int32_t himetric) {
  // Never beyond 32 bits: a twip is the larger unit.
  return static_cast<int32_t>(roundedQuotient(int64_t{himetric} * kTwipsPerUnit, kHimetricPerUnit));
}

bool isContainerEntry(std::u16string_view name) {
  return equalsIgnoringCase(name, kExtentXEntry) || equalsIgnoringCase(name, kExtentYEntry);
}

TwipsRect placementOf(const FormControl& control) {
  TwipsRect placement = control.bounds;
  if (!equalsIgnoringCase(control.className, kTessaviewClass)) return placement;
  placement.width = extentTwips(control, kExtentXEntry, placement.width);
  placement.height = extentTwips(control, kExtentYEntry, placement.height);
  return placement;
}

void writeExtents(PropertyBag& savedSet, const TwipsRect& bounds) {
  const int32_t width = himetricFromTwips(bounds.width);
  const int32_t height = himetricFromTwips(bounds.height);
  savedSet.setEntry(kExtentXEntry, Variant(width));
  savedSet.setEntry(kExtentYEntry, Variant(height));
}

PropertyBag merged(const FormControl& placed, const ControlState& control) {
  const PropertyBag& read = placed.properties;
  PropertyBag saved;
  if (control.readWhole) {
    // The container's entries first, as a container keeps them, then the control's own.
    saved.setEntry(storedName(read, kExtentXEntry), {});
    saved.setEntry(storedName(read, kExtentYEntry), {});
    for (const auto& [name, value] : control.written.entries())
      saved.setEntry(storedName(read, name), value);
    for (const auto& [name, value] : read.entries()) {
      if (!isContainerEntry(name) && !isMemberName(control.members, name) &&
          !control.written.contains(name))
        saved.setEntry(name, value);
    }
  } else {
    saved = read;
    for (const std::u16string& name : control.changedSinceRead) {
      if (control.written.contains(name)) {
        saved.setEntry(name, control.written.ReadProperty(name, {}));
      } else {
        saved.WriteProperty(name, Variant(), Variant());  // left out, as its default
      }
    }
  }
  writeExtents(saved, placed.bounds);
  return saved;
}

}  // namespace tessaview::saved_set
