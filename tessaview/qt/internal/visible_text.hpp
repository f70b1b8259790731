#pragma once

// Internal to the Qt widgets: how a text of the system is drawn.

#include <QString>
#include <string_view>

namespace tessaview {

// A text as it is drawn in a list: every character visible, so that a name is never cut at, or
// run together by, a character that takes no room. C0 control characters are shown as their
// control pictures (U+2400 + code: a newline as U+240A), DEL as U+2421, and the bytes of a file
// name that are not UTF-8 (the lone surrogates U+DC80..U+DCFF) as "\xHH". Everything else,
// surrogate pairs included, is kept.
QString visibleText(std::u16string_view text);

}  // namespace tessaview
