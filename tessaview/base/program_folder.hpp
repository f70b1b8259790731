#pragma once

#include <string>

namespace tessaview {

// The folder of the running program, from the kernel's link to its executable, decoded from
// its exact bytes. Raises the errno's error when the link cannot be read.
std::u16string folderOfRunningProgram();

}  // namespace tessaview
