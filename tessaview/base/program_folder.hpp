#pragma once

#include <string>

#include "tessaview/tessaview_platform_export.hpp"

namespace tessaview {

// The folder of the running program, from the kernel's link to its executable, decoded from
// its exact bytes. Raises the errno's error when the link cannot be read.
TESSAVIEW_PLATFORM_EXPORT std::u16string folderOfRunningProgram();

}  // namespace tessaview
