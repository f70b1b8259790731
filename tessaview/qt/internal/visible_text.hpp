#pragma once

// Internal to the Qt widgets: how a text of the system is drawn.

#include <QFont>
#include <QString>
#include <Qt>
#include <string_view>
#include <vector>

namespace tessaview {

// A text as it is drawn in a list: every character visible, so that a name is never cut at, or
// run together by, a character that takes no room. C0 control characters are shown as their
// control pictures (U+2400 + code: a newline as U+240A), DEL as U+2421; C1 controls, the
// bidirectional embeddings, overrides and isolates (U+202A..U+202E, U+2066..U+2069), the line and
// paragraph separators and the spaces and hyphens of no width (U+00AD, U+200B, U+2060, U+FEFF)
// as "\uHHHH"; and the bytes of a file name that are not UTF-8 (the lone surrogates
// U+DC80..U+DCFF) as "\xHH". Everything else, surrogate pairs, joiners and variation selectors
// included, is kept.
QString visibleText(std::u16string_view text);

// Where visibleText put a control picture or a "\xHH" or "\uHHHH" escape: from `start`,
// `length` units of the visible text. A backslash or a control picture that the name itself
// holds is none.
struct EscapeRange {
  qsizetype start;
  qsizetype length;
};
// As visibleText, with the escapes it made appended to escapes in order.
QString visibleText(std::u16string_view text, std::vector<EscapeRange>& escapes);

// The font that escapes and control pictures are drawn in beside a text in font: a face in
// which a backslash is a backslash (a Japanese face draws it as a yen sign) and that reads
// "\xFF" as code, at font's size, weight and slant.
QFont escapeFont(const QFont& font);

// text as it is laid out where the layout runs in direction: in a layout right to left, a text
// that does not begin with a right-to-left letter (a name in Latin letters, an escape, a
// digit) begins with a left-to-right mark, so that it reads in its own order: "\xFF.txt" stays
// "\xFF.txt", not "xFF.txt\". The mark takes no room.
QString inItsOwnOrder(const QString& text, Qt::LayoutDirection direction);

}  // namespace tessaview
