#pragma once

#include <ctime>

// Internal: the local date and time of a moment under the rules that the system's time zone
// applied at that moment (not today's offset): localtime_r where there is one, and on Windows
// the zone's rules for the moment's year.

namespace tessaview {

// False where the system's calendar does not reach the moment.
bool localTimeOf(std::time_t moment, std::tm& parts);

}  // namespace tessaview
