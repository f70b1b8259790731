#include "tessaview/base/unexpected_error.hpp"

#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <string_view>

namespace tessaview {
namespace {

const char* terminatePrefix = "error ";

// Writes what it can of text to standard error; nothing more can be done about a failed write.
void writeToStandardError(std::string_view text) noexcept {
  while (!text.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, text.data(), text.size());
    if (written <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(written));
  }
}

// The number and its message without allocating: the heap may be what ran out.
int numberOf(std::exception_ptr failure) noexcept {
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const RuntimeError& error) {
    return error.number();
  } catch (const std::bad_alloc&) {
    return error::OutOfMemory;
  } catch (...) {
  }
  return error::InternalError;
}

const char* messageOf(int number) noexcept {
  switch (number) {
    case error::OutOfMemory:
      return "Out of memory";
    case error::InternalError:
      return "Internal error";
    default:
      return nullptr;
  }
}

[[noreturn]] void endWithNumberedError() noexcept {
  const int number = numberOf(std::current_exception());
  char text[16];
  const char* const end = std::to_chars(std::begin(text), std::end(text), number).ptr;
  writeToStandardError(terminatePrefix);
  writeToStandardError(std::string_view(text, static_cast<std::size_t>(end - text)));
  writeToStandardError(": ");
  const char* message = messageOf(number);
  if (message == nullptr) {
    // A numbered error of the system's own: its message allocates, which may fail in turn.
    try {
      const std::string known = errorMessage(number);
      writeToStandardError(known);
    } catch (...) {
      writeToStandardError("Application-defined or object-defined error");
    }
  } else {
    writeToStandardError(message);
  }
  writeToStandardError("\n");
  // What standard output holds is left unwritten: the program did not finish.
  std::_Exit(1);
}

}  // namespace

RuntimeError unexpectedError(std::exception_ptr failure) noexcept {
  // Making the error's message may run out of memory in turn: the terminate handler, where one
  // is installed, then reports that.
  try {
    if (failure) std::rethrow_exception(failure);
  } catch (const RuntimeError& error) {
    return error;
  } catch (const std::bad_alloc&) {
    return RuntimeError(error::OutOfMemory);
  } catch (const std::exception& error) {
    return RuntimeError(error::InternalError, error.what());
  } catch (...) {
  }
  return RuntimeError(error::InternalError);
}

void endWithNumberedErrorOnTerminate(const char* prefix) noexcept {
  terminatePrefix = prefix;
  std::set_terminate(endWithNumberedError);
}

}  // namespace tessaview
