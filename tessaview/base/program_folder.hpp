#pragma once

#include <string>

#include "tessaview/tessaview_platform_export.hpp"

namespace tessaview {

// The folder of the running program, decoded from its exact bytes: from the kernel's link to its
// executable (/proc/self/exe), or where /proc is not there from the path the program was
// started by, resolved against the current folder (right while the program has not changed
// its folder). Raises the errno's error (76 "Path not found" without either).
TESSAVIEW_PLATFORM_EXPORT std::u16string folderOfRunningProgram();

}  // namespace tessaview
