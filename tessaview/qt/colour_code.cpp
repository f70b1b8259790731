#include "tessaview/qt/colour_code.hpp"

#include <array>

namespace tessaview {
namespace {

struct SystemColourRole {
  QPalette::ColorGroup group;
  QPalette::ColorRole role;
};

constexpr uint32_t kSystemColourFlag = 0x80000000u;

// System colours 0 to 30, in their numbering, as the palette roles that play the same part.
constexpr std::array<std::optional<SystemColourRole>, 31> kSystemColours{{
    SystemColourRole{QPalette::Active, QPalette::Button},             // 0 scroll bar
    SystemColourRole{QPalette::Active, QPalette::Dark},               // 1 desktop
    SystemColourRole{QPalette::Active, QPalette::Highlight},          // 2 active caption
    SystemColourRole{QPalette::Inactive, QPalette::Highlight},        // 3 inactive caption
    SystemColourRole{QPalette::Active, QPalette::Window},             // 4 menu
    SystemColourRole{QPalette::Active, QPalette::Base},               // 5 window background
    SystemColourRole{QPalette::Active, QPalette::Shadow},             // 6 window frame
    SystemColourRole{QPalette::Active, QPalette::WindowText},         // 7 menu text
    SystemColourRole{QPalette::Active, QPalette::Text},               // 8 window text
    SystemColourRole{QPalette::Active, QPalette::HighlightedText},    // 9 caption text
    SystemColourRole{QPalette::Active, QPalette::Window},             // 10 active border
    SystemColourRole{QPalette::Inactive, QPalette::Window},           // 11 inactive border
    SystemColourRole{QPalette::Active, QPalette::Mid},                // 12 application workspace
    SystemColourRole{QPalette::Active, QPalette::Highlight},          // 13 highlight
    SystemColourRole{QPalette::Active, QPalette::HighlightedText},    // 14 highlighted text
    SystemColourRole{QPalette::Active, QPalette::Button},             // 15 button face
    SystemColourRole{QPalette::Active, QPalette::Dark},               // 16 button shadow
    SystemColourRole{QPalette::Disabled, QPalette::Text},             // 17 grey text
    SystemColourRole{QPalette::Active, QPalette::ButtonText},         // 18 button text
    SystemColourRole{QPalette::Inactive, QPalette::HighlightedText},  // 19 inactive caption text
    SystemColourRole{QPalette::Active, QPalette::Light},              // 20 button highlight
    SystemColourRole{QPalette::Active, QPalette::Shadow},             // 21 3-D dark shadow
    SystemColourRole{QPalette::Active, QPalette::Midlight},           // 22 3-D light
    SystemColourRole{QPalette::Active, QPalette::ToolTipText},        // 23 tooltip text
    SystemColourRole{QPalette::Active, QPalette::ToolTipBase},        // 24 tooltip background
    std::nullopt,                                                     // 25 not defined
    SystemColourRole{QPalette::Active, QPalette::Link},               // 26 hot-tracked item
    SystemColourRole{QPalette::Active, QPalette::Highlight},          // 27 active caption gradient
    SystemColourRole{QPalette::Inactive, QPalette::Highlight},  // 28 inactive caption gradient
    SystemColourRole{QPalette::Active, QPalette::Highlight},    // 29 menu highlight
    SystemColourRole{QPalette::Active, QPalette::Window},       // 30 menu bar
}};

}  // namespace

std::optional<QColor> colourFromCode(int32_t code, const QPalette& palette) {
  const auto value = static_cast<uint32_t>(code);
  if ((value & 0xFF000000u) == kSystemColourFlag) {
    const uint32_t number = value & 0x00FFFFFFu;
    if (number >= kSystemColours.size() || !kSystemColours[number]) return std::nullopt;
    return palette.color(kSystemColours[number]->group, kSystemColours[number]->role);
  }
  return QColor(static_cast<int>(value & 0xFFu), static_cast<int>((value >> 8) & 0xFFu),
                static_cast<int>((value >> 16) & 0xFFu));
}

}  // namespace tessaview
