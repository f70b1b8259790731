#pragma once

// Colour codes as forms store them (0x00BBGGRR, or a system colour), turned into Qt colours.

#include <QColor>
#include <QPalette>
#include <cstdint>
#include <optional>

#include "tessaview/tessaview_qt_export.hpp"

namespace tessaview {

// The colour a colour code stands for. 0x80000000 + n is system colour n, taken from the
// palette's role for it (5, the window background, is Base; 8, the window text, is Text); any
// other value is 0x00BBGGRR (its high byte ignored). A system colour number the platform does not
// define gives nothing, so the caller keeps its own colour.
TESSAVIEW_QT_EXPORT std::optional<QColor> colourFromCode(int32_t code, const QPalette& palette);

}  // namespace tessaview
