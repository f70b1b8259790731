// The test folders on Windows: the same fixtures through Windows' own calls. A file without the
// owner's write bit is made read-only, the one permission Windows keeps as an attribute.
#include <windows.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include "tessaview/base/text.hpp"
#include "tests/support/temp_folder.hpp"

namespace tessaview::test {
namespace {

// Copies the decoded text unit by unit, which loses nothing because wchar_t has 16 bits on
// Windows; surrogate pairs pass through as two units.
std::wstring wide(const std::string& bytes) {
  const std::u16string text = decodeFileName(bytes);
  return std::wstring(text.begin(), text.end());
}

std::string bytesOf(const std::wstring& text) {
  return encodeFileName(std::u16string(text.begin(), text.end()));
}

[[noreturn]] void fail(const std::string& what) {
  throw std::system_error(static_cast<int>(::GetLastError()), std::system_category(), what);
}

std::string temporaryBase() {
  wchar_t base[MAX_PATH + 1];
  const DWORD length = ::GetTempPathW(MAX_PATH + 1, base);
  if (length == 0) fail("GetTempPathW");
  // The returned length leaves out the terminating zero. Trailing separators are then dropped,
  // because the constructor puts its own backslash before the folder's name.
  std::wstring path(base, length);
  while (!path.empty() && (path.back() == L'\\' || path.back() == L'/')) path.pop_back();
  return bytesOf(path);
}

FILETIME fileTimeOf(std::time_t seconds, long nanoseconds) {
  // A FILETIME counts steps of 100 nanoseconds from 1601, and the added seconds are the span from
  // 1601 to 1970. One second and 250 nanoseconds after 1970 gives 116,444,736,010,000,002 ticks;
  // the last 50 nanoseconds are cut off.
  const int64_t ticks =
      (static_cast<int64_t>(seconds) + 11'644'473'600) * 10'000'000 + nanoseconds / 100;
  FILETIME time;
  // The cast keeps the low 32 bits, and the shift below brings down the high 32.
  time.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks));
  time.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
  return time;
}

}  // namespace

TempFolder::TempFolder() : TempFolder(temporaryBase()) {}

TempFolder::TempFolder(const std::string& base) {
  std::random_device device;
  std::mt19937 random(device());
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = base + "\\tessaview-test-";
    // The size of the array includes the terminating zero, so one is taken off to draw from the 36
    // characters only.
    for (int i = 0; i < 6; ++i) candidate.push_back(kLetters[random() % (sizeof kLetters - 1)]);
    if (::CreateDirectoryW(wide(candidate).c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
    // Only a name already taken is worth another try. Any other error, such as a missing base
    // folder, would come back each time and is thrown at once.
    if (::GetLastError() != ERROR_ALREADY_EXISTS) fail("CreateDirectoryW " + candidate);
  }
  fail("CreateDirectoryW");
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  const std::filesystem::path root(wide(path_));
  // Read-only files and folders are cleared first, so that everything can be removed.
  for (auto it = std::filesystem::recursive_directory_iterator(root, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    ::SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }
  std::filesystem::remove_all(root, ignored);
}

void TempFolder::addFile(const std::string& name, std::int64_t size, std::time_t mtime, mode_t mode,
                         long nanoseconds) const {
  const std::string full = pathOf(name);
  // Opened with normal attributes whatever the mode asks for, so that size and time can be
  // written; read-only is set at the end, after the handle is closed.
  HANDLE file = ::CreateFileW(wide(full).c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES, 0, nullptr,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) fail("create " + full);
  LARGE_INTEGER end;
  end.QuadPart = size;
  // Moves the file pointer to the wanted size and ends the file there, without writing any data. A
  // size of 0 needs neither call, since CREATE_ALWAYS leaves the file empty.
  if (size > 0 && (!::SetFilePointerEx(file, end, nullptr, FILE_BEGIN) || !::SetEndOfFile(file))) {
    ::CloseHandle(file);
    fail("size " + full);
  }
  // The time through the same handle: a fixture of thousands of files opens each once.
  const FILETIME time = fileTimeOf(mtime, nanoseconds);
  // The null leaves the creation time alone, while access and write time both get the value. The
  // result is kept so that the handle is closed before a failure throws.
  const bool timed = ::SetFileTime(file, nullptr, &time, &time);
  ::CloseHandle(file);
  if (!timed) fail("SetFileTime " + full);
  // No archive bit, as a fixture on Linux has none.
  if (!::SetFileAttributesW(wide(full).c_str(),
                            (mode & 0200) == 0 ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL))
    fail("attributes " + full);
}

void TempFolder::addFolder(const std::string& name) const {
  if (!::CreateDirectoryW(wide(pathOf(name)).c_str(), nullptr)) fail("mkdir " + name);
}

void TempFolder::addLink(const std::string& name, const std::string& target) const {
  std::error_code failure;
  // The target is passed on as given, not joined to the test folder, so a relative one is resolved
  // from where the link lies.
  std::filesystem::create_symlink(wide(target), wide(pathOf(name)), failure);
  // The error arrives in the error code here, so it is thrown from there instead of through fail,
  // which asks GetLastError.
  if (failure) throw std::system_error(failure, "symlink " + name);
}

void TempFolder::setTime(const std::string& name, std::time_t mtime, long nanoseconds) const {
  // Windows opens a directory only with the backup flag, so this flag lets the call set the time
  // of folders as well as files.
  HANDLE file = ::CreateFileW(wide(pathOf(name)).c_str(), FILE_WRITE_ATTRIBUTES,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) fail("open " + name);
  const FILETIME time = fileTimeOf(mtime, nanoseconds);
  const bool set = ::SetFileTime(file, nullptr, &time, &time);
  ::CloseHandle(file);
  if (!set) fail("SetFileTime " + name);
}

// The read-only attribute is cleared first because it can block deletion. A name that does not
// exist raises no error.
void TempFolder::remove(const std::string& name) const {
  std::error_code ignored;
  ::SetFileAttributesW(wide(pathOf(name)).c_str(), FILE_ATTRIBUTE_NORMAL);
  std::filesystem::remove_all(std::filesystem::path(wide(pathOf(name))), ignored);
}

ScopedTimeZone::ScopedTimeZone(const char* zone) {
  const char* current = std::getenv("TZ");
  hadPrevious_ = current != nullptr;
  if (hadPrevious_) previous_ = current;
  ::_putenv_s("TZ", zone);
  ::_tzset();
}

// Setting an empty value with _putenv_s removes the variable, which is how a TZ that was unset
// before becomes unset again.
ScopedTimeZone::~ScopedTimeZone() {
  ::_putenv_s("TZ", hadPrevious_ ? previous_.c_str() : "");
  ::_tzset();
}

}  // namespace tessaview::test
