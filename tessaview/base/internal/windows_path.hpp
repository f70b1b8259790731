#pragma once

#ifdef TESSAVIEW_WINDOWS

#include <string>
#include <string_view>

// Internal: paths as Windows' calls take them. The system's texts are the names' bytes (see
// decodeFileName: on Windows a lone surrogate's three-byte form is the unit itself), so every
// UTF-16 name, an unpaired surrogate included, goes to the system and back exactly.

namespace tessaview {

// The UTF-16 of a path's or name's bytes.
std::wstring wideOf(std::string_view bytes);
// The bytes of a name the system gave.
std::string bytesOfWide(std::wstring_view wide);
void appendBytesOfWide(std::wstring_view wide, std::string& out);

// The full path that Windows' calls take for the bytes of a path: relative and drive-relative
// paths ("C:name") resolved as the system resolves them, "/" made "\", and past MAX_PATH the
// "\\?\" (or "\\?\UNC\") form that has no such limit. A device name ("NUL", "C:\folder\CON")
// becomes the device's own path ("\\.\NUL"). "" is the current folder. Raises 52 for a NUL.
std::wstring systemPathOf(const std::string& pathBytes);

// Whether a full path from systemPathOf names a device ("\\.\NUL", "\\.\COM1") rather than a
// file.
bool isDevicePath(std::wstring_view systemPath);

}  // namespace tessaview

#endif
