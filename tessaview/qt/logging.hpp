#pragma once

#include <QLoggingCategory>

#include "tessaview/tessaview_qt_export.hpp"

namespace tessaview {

// The logging category "tessaview": a run-time error that no host takes (nothing connected to
// TessaviewWidget::runtimeError) is a warning in it, with its number and message. Filter it as
// any category: QT_LOGGING_RULES="tessaview.warning=false".
TESSAVIEW_QT_EXPORT const QLoggingCategory& tessaviewLog();

}  // namespace tessaview
