#pragma once

#include <QFont>
#include <memory>

#include "tessaview/base/font.hpp"
#include "tessaview/tessaview_qt_export.hpp"

namespace tessaview {

// The QFont that draws a font object: face, size in points, weight, italic, underline and
// strikeout. The character set has no Qt counterpart; the face's substitution covers it.
TESSAVIEW_QT_EXPORT QFont toQFont(const Font& font);
// A new font object with the face, size and style of a QFont (character set 0).
TESSAVIEW_QT_EXPORT std::shared_ptr<Font> fontFromQFont(const QFont& font);

// Faces that forms name but this system does not install are drawn in an installed face of the
// same kind: the Japanese proportional gothic "ＭＳ Ｐゴシック" in "IPAPGothic". Call once, before
// the first font is resolved.
TESSAVIEW_QT_EXPORT void registerFontSubstitutions();

}  // namespace tessaview
