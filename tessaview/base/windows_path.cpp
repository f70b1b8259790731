/*
 * Carries paths between file-name bytes and Windows wide strings, by way of the UTF-16 that
 * decodeFileName and encodeFileName share. Outbound, systemPathOf widens a path and makes it
 * absolute, prefixing it only when it is long. Inbound, bytesOfWide gathers its result through
 * appendBytesOfWide.
 */
#include <windows.h>

#include <string>

#include "tessaview/base/internal/windows_error.hpp"
#include "tessaview/base/internal/windows_path.hpp"
#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"

namespace tessaview {
namespace {

// Below this the plain form serves every call (CreateDirectoryW's own limit is MAX_PATH less a
// short name).
constexpr std::size_t kLongPathFrom = MAX_PATH - 12;

}  // namespace

std::wstring wideOf(std::string_view bytes) {
  const std::u16string text = decodeFileName(bytes);
  return std::wstring(text.begin(), text.end());
}

void appendBytesOfWide(std::wstring_view wide, std::string& out) {
  bool ascii = true;
  for (const wchar_t unit : wide) ascii = ascii && unit < 0x80;
  if (ascii) {
    for (const wchar_t unit : wide) out.push_back(static_cast<char>(unit));
    return;
  }
  const std::u16string text(wide.begin(), wide.end());
  // A throw from encodeFileName leaves out as it was.
  out += encodeFileName(text);
}

std::string bytesOfWide(std::wstring_view wide) {
  std::string out;
  appendBytesOfWide(wide, out);
  return out;
}

bool isDevicePath(std::wstring_view systemPath) { return systemPath.starts_with(L"\\\\.\\"); }

std::wstring systemPathOf(const std::string& pathBytes) {
  // The call below reads up to the first NUL, so the path would be cut to another name.
  if (pathBytes.find('\0') != std::string::npos)
    throw RuntimeError(error::BadFileNameOrNumber, "NUL in a path");
  const std::wstring given = pathBytes.empty() ? std::wstring(L".") : wideOf(pathBytes);
  // Already the system's own full form: taken as it stands.
  if (given.starts_with(L"\\\\?\\")) return given;
  std::wstring full(given.size() + MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetFullPathNameW(given.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0)
      throwFromWindowsError(::GetLastError(), toDisplayUtf8(decodeFileName(pathBytes)));
    // On success the length excludes the terminator; otherwise it is the size needed, and the call
    // repeats.
    if (length < full.size()) {
      full.resize(length);
      break;
    }
    full.resize(length + 1);
  }
  if (full.size() < kLongPathFrom || isDevicePath(full)) return full;
  // Device paths also start with two backslashes, so they must return first. \\server\share
  // becomes \\?\UNC\server\share.
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

}  // namespace tessaview
