/*
 * Defines tessaviewLog(), whose category object is built on its first call.
 */
#include "tessaview/qt/logging.hpp"

namespace tessaview {

Q_LOGGING_CATEGORY(tessaviewLog, "tessaview")

}  // namespace tessaview
