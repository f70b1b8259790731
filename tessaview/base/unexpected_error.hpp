#pragma once

#include <exception>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/tessaview_platform_export.hpp"

namespace tessaview {

// The numbered error for an exception that no caller expected: a RuntimeError keeps its number,
// running out of memory is 7 "Out of memory", anything else 51 "Internal error" with its
// what() as the detail. Allocates nothing for the first two.
TESSAVIEW_PLATFORM_EXPORT RuntimeError unexpectedError(std::exception_ptr failure) noexcept;

// Makes std::terminate, the end of an exception that nothing caught (one thrown where no
// exception may go, or past main), write "<prefix><number>: <message>\n" to standard error and
// end the program with status 1, instead of aborting. `prefix` is kept as given
// ("tessaview-list: error "); the message is the error number's text alone.
TESSAVIEW_PLATFORM_EXPORT void endWithNumberedErrorOnTerminate(const char* prefix) noexcept;

}  // namespace tessaview
