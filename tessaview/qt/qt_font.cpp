#include "tessaview/qt/qt_font.hpp"

#include <algorithm>

namespace tessaview {

QFont toQFont(const Font& font) {
  QFont result(QString::fromStdU16String(font.Name()));
  // Qt rejects a point size of zero or less, so such a font keeps Qt's default size.
  if (font.Size() > 0) result.setPointSizeF(font.Size());
  // Font weights and Qt 6 weights share the 1 to 1000 scale (400 normal, 700 bold).
  result.setWeight(static_cast<QFont::Weight>(std::clamp<int>(font.Weight(), 1, 1000)));
  result.setItalic(font.Italic());
  result.setUnderline(font.Underline());
  result.setStrikeOut(font.Strikethrough());
  return result;
}

std::shared_ptr<Font> fontFromQFont(const QFont& font) {
  // A QFont sized in pixels reports -1 points, so one set to 12 pixels becomes 9 points.
  const double points = font.pointSizeF() > 0 ? font.pointSizeF() : 9.0;
  return std::make_shared<Font>(font.family().toStdU16String(), points,
                                static_cast<int16_t>(font.weight()), int16_t{0}, font.italic(),
                                font.underline(), font.strikeOut());
}

void registerFontSubstitutions() {
  // Qt keeps this table for the whole process; a QFont's family() still returns the requested
  // name.
  QFont::insertSubstitution(QStringLiteral(u"ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic"));
}

}  // namespace tessaview
