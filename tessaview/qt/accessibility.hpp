#pragma once

#include <QAccessible>

#include "tessaview/tessaview_qt_export.hpp"

class QWidget;

namespace tessaview {

// Accessible roles for widgets whose class gives them none that fits (a plain QWidget is a
// "filler" to assistive technologies): a widget given a role here is told with it, under its
// accessible name. The form window is a frame (QAccessible::Window), the control's site and
// TessaviewWidget a panel (QAccessible::Grouping).
TESSAVIEW_QT_EXPORT void setAccessibleRole(QWidget& widget, QAccessible::Role role);
// The interfaces above, and the list view widget's as a table of files; set up once, by the
// widgets that need them.
TESSAVIEW_QT_EXPORT void installAccessibleInterfaces();

}  // namespace tessaview
