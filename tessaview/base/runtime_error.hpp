#pragma once

#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "tessaview/tessaview_platform_export.hpp"

namespace tessaview {

// The numbered run-time errors of the platform. Every failure of the system is one of these,
// carried by RuntimeError; nothing else is thrown on purpose.
namespace error {
inline constexpr int InvalidProcedureCall = 5;
inline constexpr int Overflow = 6;
inline constexpr int OutOfMemory = 7;
inline constexpr int SubscriptOutOfRange = 9;
inline constexpr int TypeMismatch = 13;
// The control is busy with a listing and refuses a call that would start or change another.
inline constexpr int CannotPerformRequestedOperation = 17;
// The user stopped a listing (Esc, or the window closed while it ran).
inline constexpr int UserInterrupt = 18;
// An error of the program itself, which no input should cause.
inline constexpr int InternalError = 51;
inline constexpr int BadFileNameOrNumber = 52;
inline constexpr int FileNotFound = 53;
inline constexpr int DeviceIoError = 57;
inline constexpr int DiskFull = 61;
inline constexpr int PermissionDenied = 70;
inline constexpr int PathFileAccessError = 75;
inline constexpr int PathNotFound = 76;
inline constexpr int InvalidPropertyValue = 380;
inline constexpr int SetNotSupportedAtRunTime = 382;
inline constexpr int SetNotSupportedReadOnly = 383;
inline constexpr int GetNotSupportedAtRunTime = 393;
inline constexpr int ObjectDoesNotSupportMember = 438;
}  // namespace error

// The platform's message for an error number ("Path not found" for 76).
TESSAVIEW_PLATFORM_EXPORT std::string errorMessage(int number);

class TESSAVIEW_PLATFORM_EXPORT RuntimeError : public std::runtime_error {
 public:
  // what() is the platform's message alone.
  explicit RuntimeError(int number);
  // what() is the platform's message, ": ", then the detail (the entry or file concerned).
  RuntimeError(int number, std::string_view detail);
  // As above, with the system's own words for what failed (the errno's text, such as "Too many
  // levels of symbolic links"). The cause stays apart from what(), so the message of a numbered
  // error reads the same on every system.
  RuntimeError(int number, std::string_view detail, std::string_view cause);
  // The run-time error for an errno value: its number, the detail, and the errno's text as cause.
  static RuntimeError fromErrno(int errnoValue, std::string_view detail = {});

  int number() const noexcept { return number_; }
  // The system's cause, or "" where the error has none of its own (a malformed document).
  const std::string& cause() const noexcept;
  // What a host shows: what(), then the cause in parentheses where there is one.
  std::string fullMessage() const;
  // The detail: what() after the message and ": ", or "" where there is none.
  std::string_view detail() const noexcept;
  // The same error with the place it arose in front of its detail, joined by joiner: "entry
  // \"Path\"" gives "Type mismatch: entry \"Path\"", or "...: entry \"Path\": detail".
  RuntimeError at(std::string_view place, std::string_view joiner = ": ") const;

 private:
  int number_;
  // Shared, so that copying the exception cannot throw.
  std::shared_ptr<const std::string> cause_;
};

// The one place where errno values become run-time error numbers.
TESSAVIEW_PLATFORM_EXPORT int errorNumberFromErrno(int errnoValue);
// The system's text for an errno value ("No such file or directory").
TESSAVIEW_PLATFORM_EXPORT std::string errnoText(int errnoValue);
// Throws the run-time error for errnoValue, its text as the cause; detail names what was being
// accessed.
[[noreturn]] TESSAVIEW_PLATFORM_EXPORT void throwFromErrno(int errnoValue,
                                                           std::string_view detail = {});

// Runs work and gives back what it returns; memory running out in it (std::bad_alloc) raises
// error 7 with the detail, which names what was being done. The one place where running out of
// memory becomes a numbered error.
template <typename Work>
decltype(auto) outOfMemoryAsError(std::string_view detail, Work&& work) {
  try {
    return std::forward<Work>(work)();
  } catch (const std::bad_alloc&) {
    throw RuntimeError(error::OutOfMemory, detail);
  }
}

}  // namespace tessaview
