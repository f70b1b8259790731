#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tessaview/automation/form_file.hpp"
#include "tessaview/automation/property_bag.hpp"
#include "tessaview/tessaview_platform_export.hpp"

namespace tessaview {

class TypeInfo;

// How a form keeps a Tessaview's saved set: the container's own entries beside the control's, the
// place they give the control, and the set a save writes. One policy for every host that saves
// a form: the form host and its designer, and the command-line tool.
namespace saved_set {

// The class of the file-list control in a form file.
inline constexpr char16_t kTessaviewClass[] = u"Velmont.Tessaview";

// The container's own entries in a Tessaview's saved set: its width and height in HIMETRIC
// (hundredths of a millimetre). The control itself never reads or writes them.
inline constexpr char16_t kExtentXEntry[] = u"_extentx";
inline constexpr char16_t kExtentYEntry[] = u"_extenty";

inline constexpr int64_t kTwipsPerInch = 1440;

// numerator / denominator (above 0) to the nearest integer, a half away from zero, as
// std::lround does; in integers, so that it is exact over the whole range of a form's products
// (a length of 32 bits times a resolution or a ratio of 32 bits, at most 2^62 in magnitude).
TESSAVIEW_PLATFORM_EXPORT int64_t roundedQuotient(int64_t numerator, int64_t denominator);

// HIMETRIC of a length in twips, and back, each to the nearest unit (a half away from zero):
// 5775 twips are 10186.46 HIMETRIC, saved as 10186 and read back as 5775 twips. A HIMETRIC
// unit is the finer, so every length in twips comes back exactly. 6 when the HIMETRIC length
// does not fit 32 bits.
TESSAVIEW_PLATFORM_EXPORT int32_t himetricFromTwips(int32_t twips);
TESSAVIEW_PLATFORM_EXPORT int32_t twipsFromHimetric(int32_t himetric);

// Whether an entry is one of the container's own (the extents), ignoring case.
TESSAVIEW_PLATFORM_EXPORT bool isContainerEntry(std::u16string_view name);

// Where a control goes, in twips: its bounds, with a Tessaview's width and height from the
// extents its saved set holds. An extent that is not a number raises 13, a negative one 6.
TESSAVIEW_PLATFORM_EXPORT TwipsRect placementOf(const FormControl& control);

// Writes the extents of a Tessaview of that size (in twips) into its saved set (6 when they do
// not fit; the set is then unchanged).
TESSAVIEW_PLATFORM_EXPORT void writeExtents(PropertyBag& savedSet, const TwipsRect& bounds);

// What a control gives to the set its form saves.
struct ControlState {
  // What UserControl_WriteProperties wrote into an empty set.
  const PropertyBag& written;
  // The control's members: an entry under one of their names is the control's own.
  const TypeInfo& members;
  // Whether the control read the whole of the set it was created from. A read that stopped at a
  // bad entry left the entries after it unread, and a save must not drop them.
  bool readWhole;
  // The names of the change notices the control sent since it read its set, in order.
  std::span<const std::u16string> changedSinceRead;
};

// The saved set of a control placed at placed.bounds, created from placed.properties:
// - read whole: the container's extents first, then the control's entries in the order it
//   writes them, each under the name the file already spells it with (an unchanged form saves
//   as it was read), then the entries that neither the container nor the control knows, as
//   they were read;
// - read in part: the set as read, with only the properties changed since taking the control's
//   value (or going, where it is the default);
// and in both the extents of placed.bounds (6 when they do not fit).
TESSAVIEW_PLATFORM_EXPORT PropertyBag merged(const FormControl& placed,
                                             const ControlState& control);

}  // namespace saved_set
}  // namespace tessaview
