// The file-name codec in both directions. The input is read twice: as the bytes of a file name,
// which must decode and encode back to the same bytes, and as UTF-16 code units, which must either
// encode to bytes that decode back to the same text or be refused with error 52.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "tessaview/base/runtime_error.hpp"
#include "tessaview/base/text.hpp"

namespace {

using tessaview::RuntimeError;

[[noreturn]] void fault(const char* what) {
  std::fprintf(stderr, "file_name_codec_fuzzer: %s\n", what);
  std::abort();
}

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool isLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }
bool isByteEscape(char16_t unit) { return unit >= 0xDC80 && unit <= 0xDCFF; }

// Calls onLone for each surrogate of text that is not half of a pair.
template <typename OnLone>
void forEachLoneSurrogate(std::u16string_view text, OnLone onLone) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (isHighSurrogate(text[i]) && i + 1 < text.size() && isLowSurrogate(text[i + 1])) {
      ++i;
    } else if (isHighSurrogate(text[i]) || isLowSurrogate(text[i])) {
      onLone(text[i]);
    }
  }
}

bool hasLoneSurrogate(std::u16string_view text) {
  bool found = false;
  forEachLoneSurrogate(text, [&](char16_t) { found = true; });
  return found;
}

void checkBytes(std::string_view bytes) {
  const std::u16string text = tessaview::decodeFileName(bytes);
  // Surrogates come only in pairs or as the escapes U+DC80..U+DCFF of single bytes.
  forEachLoneSurrogate(text, [](char16_t lone) {
    if (!isByteEscape(lone)) fault("a lone surrogate other than a byte escape decoded");
  });
  std::string encoded;
  try {
    encoded = tessaview::encodeFileName(text);
  } catch (const RuntimeError&) {
    fault("a decoded name is refused by the encoder");
  }
  if (encoded != bytes) fault("decode then encode changed the bytes");
  // What a terminal is given is UTF-8 without a single escaped byte.
  if (hasLoneSurrogate(tessaview::decodeFileName(tessaview::toDisplayUtf8(text))))
    fault("display text is not UTF-8");
}

void checkText(std::u16string_view text) {
  std::string encoded;
  try {
    encoded = tessaview::encodeFileName(text);
  } catch (const RuntimeError& refusal) {
    if (refusal.number() != tessaview::error::BadFileNameOrNumber)
      fault("refused with a number other than 52");
    // Only lone surrogates can make a text that no bytes decode to.
    if (!hasLoneSurrogate(text)) fault("a text of whole characters was refused");
    return;
  }
  if (tessaview::decodeFileName(encoded) != text)
    fault("an accepted text does not decode back to itself");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  checkBytes(std::string_view(reinterpret_cast<const char*>(data), size));
  std::u16string units(size / 2, u'\0');
  if (!units.empty()) std::memcpy(units.data(), data, units.size() * sizeof(char16_t));
  checkText(units);
  return 0;
}
