#include "tessaview/base/runtime_error.hpp"

#include <cerrno>
#include <system_error>

#include "tessaview/base/internal/windows_error.hpp"

namespace tessaview {

std::string errorMessage(int number) {
  switch (number) {
    case error::InvalidProcedureCall:
      return "Invalid procedure call or argument";
    case error::Overflow:
      return "Overflow";
    case error::OutOfMemory:
      return "Out of memory";
    case error::SubscriptOutOfRange:
      return "Subscript out of range";
    case error::TypeMismatch:
      return "Type mismatch";
    case error::CannotPerformRequestedOperation:
      return "Can't perform requested operation";
    case error::UserInterrupt:
      return "User interrupt occurred";
    case error::InternalError:
      return "Internal error";
    case error::BadFileNameOrNumber:
      return "Bad file name or number";
    case error::FileNotFound:
      return "File not found";
    case error::DeviceIoError:
      return "Device I/O error";
    case error::DiskFull:
      return "Disk full";
    case error::PermissionDenied:
      return "Permission denied";
    case error::PathFileAccessError:
      return "Path/File access error";
    case error::PathNotFound:
      return "Path not found";
    case error::InvalidPropertyValue:
      return "Invalid property value";
    case error::SetNotSupportedAtRunTime:
      return "Set not supported at runtime";
    case error::SetNotSupportedReadOnly:
      return "Set not supported (read-only property)";
    case error::GetNotSupportedAtRunTime:
      return "Get not supported at runtime";
    case error::ObjectDoesNotSupportMember:
      return "Object doesn't support this property or method";
    default:
      return "Application-defined or object-defined error";
  }
}

RuntimeError::RuntimeError(int number)
    : std::runtime_error(errorMessage(number)), number_(number) {}

RuntimeError::RuntimeError(int number, std::string_view detail)
    : std::runtime_error(errorMessage(number) + ": " + std::string(detail)), number_(number) {}

// An empty detail adds no ": ", and an empty cause is stored as null, which cause() and
// fullMessage() test for. Copies of the error share the one cause text.
RuntimeError::RuntimeError(int number, std::string_view detail, std::string_view cause)
    : std::runtime_error(detail.empty() ? errorMessage(number)
                                        : errorMessage(number) + ": " + std::string(detail)),
      number_(number),
      cause_(cause.empty() ? nullptr : std::make_shared<const std::string>(cause)) {}

// ENOSPC with detail "/a" gives what() "Disk full: /a" and puts the system's text for ENOSPC in
// the cause.
RuntimeError RuntimeError::fromErrno(int errnoValue, std::string_view detail) {
  return RuntimeError(errorNumberFromErrno(errnoValue), detail, errnoText(errnoValue));
}

// Without a cause the reference is to a static empty string; otherwise it is valid only while this
// error or a copy of it holds the text.
const std::string& RuntimeError::cause() const noexcept {
  static const std::string none;
  return cause_ ? *cause_ : none;
}

std::string RuntimeError::fullMessage() const {
  if (!cause_) return what();
  return std::string(what()) + " (" + *cause_ + ")";
}

std::string_view RuntimeError::detail() const noexcept {
  const std::string_view whole = what();
  // what() is the message, then ": " and the detail where there is one; no message holds ": ".
  const std::size_t colon = whole.find(": ");
  return colon == std::string_view::npos ? std::string_view() : whole.substr(colon + 2);
}

RuntimeError RuntimeError::at(std::string_view place, std::string_view joiner) const {
  std::string placed(place);
  const std::string_view known = detail();
  if (!known.empty()) placed.append(joiner).append(known);
  return RuntimeError(number_, placed, cause());
}

std::string errnoText(int errnoValue) {
#ifdef TESSAVIEW_WINDOWS
  if (errnoValue >= kWindowsErrorBase) return windowsErrorText(errnoValue - kWindowsErrorBase);
#endif
  return std::generic_category().message(errnoValue);
}

int errorNumberFromErrno(int errnoValue) {
#ifdef TESSAVIEW_WINDOWS
  if (errnoValue >= kWindowsErrorBase)
    return errorNumberFromWindowsError(errnoValue - kWindowsErrorBase);
#endif
  switch (errnoValue) {
    case ENOENT:
    case ENOTDIR:
      return error::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
      return error::PermissionDenied;
    case ENAMETOOLONG:
    case EILSEQ:
    case EINVAL:
      return error::BadFileNameOrNumber;
    case ENOMEM:
      return error::OutOfMemory;
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
      return error::DiskFull;
    case EOVERFLOW:
      return error::Overflow;
    case EIO:
    case ENXIO:
    case ENODEV:
      return error::DeviceIoError;
    case ELOOP:
    case EBUSY:
#ifdef ESTALE
    case ESTALE:
#endif
    default:
      return error::PathFileAccessError;
  }
}

// Takes errno as a value, so callers must read it before another call can overwrite it.
void throwFromErrno(int errnoValue, std::string_view detail) {
  throw RuntimeError::fromErrno(errnoValue, detail);
}

}  // namespace tessaview
