#pragma once

#ifdef TESSAVIEW_WINDOWS

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// The tool's standard streams and arguments on Windows. Its output is UTF-8 everywhere: where a
// stream is a console it is shown through WriteConsoleW as UTF-16, and where it is a pipe or a
// file the UTF-8 bytes go out as they are (no "\r\n" for "\n", no code page).

namespace tessaview {

// The program's arguments as the bytes of their texts (UTF-8; a lone surrogate in its
// three-byte form), from the UTF-16 command line rather than the code page's.
std::vector<std::string> windowsArguments();

// Puts the standard streams in binary mode and consoles in UTF-8, once at start.
void prepareWindowsStreams();

// Writes `utf8` to `stream` through WriteConsoleW when the stream is a console: true once
// written, false when the stream is no console (the caller writes the bytes). A failed console
// write sets errno.
bool writeToConsole(std::FILE* stream, std::string_view utf8, bool& failed);

}  // namespace tessaview

#endif
