#include "tessaview/qt/internal/visible_text.hpp"

#include <QFontDatabase>
#include <QStringList>

namespace tessaview {
namespace {

constexpr char16_t kControlPictures = 0x2400;
constexpr char16_t kDeletePicture = 0x2421;

bool isEscapedByte(char16_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }
bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
// Characters drawn as nothing that would make a name read as another: the C1 controls; the
// bidirectional embeddings, overrides and isolates, which reorder what follows them
// ("evil<U+202E>txt.exe" would be drawn as "evilexe.txt"); the line and paragraph separators,
// at which the cell's text would break and the name be cut; and the spaces and hyphens of no
// width (U+00AD, U+200B, U+2060, U+FEFF), which would run the name's parts together. The joiners
// and variation selectors that emoji and scripts are made with are kept.
bool isInvisibleFormatting(char16_t unit) {
  switch (unit) {
    case 0x00AD:
    case 0x200B:
    case 0x2028:
    case 0x2029:
    case 0x2060:
    case 0xFEFF:
      return true;
    default:
      return (unit >= 0x80 && unit <= 0x9F) || (unit >= 0x202A && unit <= 0x202E) ||
             (unit >= 0x2066 && unit <= 0x2069);
  }
}

bool needsChange(std::u16string_view text) {
  for (const char16_t unit : text) {
    if (unit < 0x20 || unit == 0x7F || isEscapedByte(unit) || isInvisibleFormatting(unit))
      return true;
  }
  return false;
}

}  // namespace

QString visibleText(std::u16string_view text) {
  std::vector<EscapeRange> escapes;
  return visibleText(text, escapes);
}

QString visibleText(std::u16string_view text, std::vector<EscapeRange>& escapes) {
  // Almost every name has nothing to change: it is copied once.
  if (!needsChange(text))
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
  static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
  QString shown;
  shown.reserve(static_cast<qsizetype>(text.size()) + 8);
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t unit = text[i];
    if (unit < 0x20) {
      escapes.push_back({shown.size(), 1});
      shown += QChar(static_cast<char16_t>(kControlPictures + unit));
    } else if (unit == 0x7F) {
      escapes.push_back({shown.size(), 1});
      shown += QChar(kDeletePicture);
    } else if (isInvisibleFormatting(unit)) {
      escapes.push_back({shown.size(), 6});
      shown += QStringLiteral("\\u");
      for (const unsigned shift : {12u, 8u, 4u, 0u}) shown += QChar(kDigits[(unit >> shift) & 0xF]);
    } else if (isEscapedByte(unit) && (i == 0 || !isHighSurrogate(text[i - 1]))) {
      // The low half of a surrogate pair lies in the same range (U+10080 is U+D800 U+DC80).
      const unsigned byte = unit - 0xDC00u;
      escapes.push_back({shown.size(), 4});
      shown += QStringLiteral("\\x");
      shown += QChar(kDigits[byte >> 4]);
      shown += QChar(kDigits[byte & 0xF]);
    } else {
      shown += QChar(unit);
    }
  }
  return shown;
}

QFont escapeFont(const QFont& font) {
  QFont escape = font;
  // Latin faces that every desktop has one of, then the system's fixed face; a control picture
  // that none of them has comes from the platform's fallback, still at this size.
  QStringList faces = {QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Liberation Mono"),
                       QStringLiteral("Noto Sans Mono"), QStringLiteral("Consolas"),
                       QStringLiteral("Menlo")};
  faces << QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
  escape.setFamilies(faces);
  escape.setStyleHint(QFont::Monospace);
  return escape;
}

QString inItsOwnOrder(const QString& text, Qt::LayoutDirection direction) {
  constexpr char16_t kLeftToRightMark = 0x200E;
  if (direction != Qt::RightToLeft || text.isEmpty() || text.isRightToLeft()) return text;
  return QChar(kLeftToRightMark) + text;
}

}  // namespace tessaview
