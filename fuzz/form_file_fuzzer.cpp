// Any bytes given to the form file reader either load a form or raise one of the reader's
// numbered errors. A loaded form writes a document that reads back to the same form.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tessaview/automation/form_file.hpp"
#include "tessaview/base/runtime_error.hpp"

namespace {

using tessaview::FormFile;
using tessaview::RuntimeError;

[[noreturn]] void fault(const char* what, const std::string& detail) {
  std::fprintf(stderr, "form_file_fuzzer: %s: %s\n", what, detail.c_str());
  std::abort();
}

// The numbers a document can cause: too large, malformed or ill-formed, wrong type, out of range.
bool isReaderError(int number) {
  namespace error = tessaview::error;
  return number == error::OutOfMemory || number == error::InvalidPropertyValue ||
         number == error::TypeMismatch || number == error::Overflow;
}

void requireRoundTrip(const FormFile& form) {
  std::string written;
  try {
    written = form.toJson();
  } catch (const RuntimeError& failure) {
    fault("a form read from a document cannot be written", failure.what());
  }
  FormFile reread;
  try {
    FormFile::parse(written, reread);
  } catch (const RuntimeError& failure) {
    fault("a written document does not read back", std::string(failure.what()) + "\n" + written);
  }
  if (reread.toJson() != written) fault("a written document reads back differently", written);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view document(reinterpret_cast<const char*>(data), size);
  FormFile form;
  try {
    FormFile::parse(document, form);
  } catch (const RuntimeError& failure) {
    if (!isReaderError(failure.number())) fault("unexpected error number", failure.what());
    return 0;
  }
  // Anything else thrown escapes and libFuzzer reports it as a crash.
  requireRoundTrip(form);
  return 0;
}
