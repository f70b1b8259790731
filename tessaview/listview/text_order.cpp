#include "tessaview/listview/text_order.hpp"

#include <cstdint>

#include "tessaview/base/text.hpp"

namespace tessaview {

namespace {

constexpr char16_t kDigitRunMarker = u'0';
constexpr char16_t kLongCountEscape = 0xFFFF;

bool isAsciiDigit(char16_t unit) { return unit >= u'0' && unit <= u'9'; }

bool isHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

// Feeds the key units of text to sink.put, one at a time; the one encoder behind every key form.
// The sink travels by value and comes back, so a sink writing bytes keeps its pointer in a
// register instead of reloading it after every byte it writes.
template <typename Sink>
Sink encodeKey(std::u16string_view text, Sink sink) {
  const std::size_t size = text.size();
  std::size_t i = 0;
  while (i < size) {
    const char16_t unit = text[i];
    if (unit < 0x80 && !isAsciiDigit(unit)) {
      sink.put((unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + 32) : unit);
      ++i;
      continue;
    }
    if (unit >= 0x80) {
      if (!isHighSurrogate(unit)) {
        sink.put(lowerCaseUnit(unit));
        ++i;
        continue;
      }
      // A character beyond the BMP is lowered as a whole; both units of its pair go in.
      char16_t lowered[2];
      i += lowerCaseAt(text, i, lowered);
      sink.put(lowered[0]);
      if (lowered[1] != 0) sink.put(lowered[1]);
      continue;
    }
    std::size_t end = i;
    while (end < size && isAsciiDigit(text[end])) ++end;
    std::size_t significant = i;
    while (significant < end && text[significant] == u'0') ++significant;
    // Texts are far shorter than 2^32 units; a longer run would only order among its own kind.
    const auto count = static_cast<uint32_t>(end - significant);
    sink.put(kDigitRunMarker);
    if (count < kLongCountEscape) {
      sink.put(static_cast<char16_t>(count));
    } else {
      sink.put(kLongCountEscape);
      sink.put(static_cast<char16_t>(count >> 16));
      sink.put(static_cast<char16_t>(count & 0xFFFF));
    }
    sink.putDigits(text.substr(significant, end - significant));
    i = end;
  }
  return sink;
}

struct UnitSink {
  std::u16string* key;
  void put(char16_t unit) { key->push_back(unit); }
  void putDigits(std::u16string_view digits) { key->append(digits); }
};

// Each unit u as the UTF-8 form of u + 1: order kept, no zero byte. The digits of a run go two
// to a byte (1 + 10 * first + second, or 1 + 10 * last for an odd one out): runs are compared
// digit by digit only against runs of the same count, whose digits pack into the same bytes, so
// the order is kept and a key of numbers is about half as long.
struct ByteSink {
  unsigned char* out;
  void put(char16_t unit) {
    const uint32_t value = uint32_t{unit} + 1;
    if (value < 0x80) {
      *out++ = static_cast<unsigned char>(value);
    } else if (value < 0x800) {
      *out++ = static_cast<unsigned char>(0xC0 | (value >> 6));
      *out++ = static_cast<unsigned char>(0x80 | (value & 0x3F));
    } else if (value < 0x10000) {
      *out++ = static_cast<unsigned char>(0xE0 | (value >> 12));
      *out++ = static_cast<unsigned char>(0x80 | ((value >> 6) & 0x3F));
      *out++ = static_cast<unsigned char>(0x80 | (value & 0x3F));
    } else {
      *out++ = static_cast<unsigned char>(0xF0 | (value >> 18));
      *out++ = static_cast<unsigned char>(0x80 | ((value >> 12) & 0x3F));
      *out++ = static_cast<unsigned char>(0x80 | ((value >> 6) & 0x3F));
      *out++ = static_cast<unsigned char>(0x80 | (value & 0x3F));
    }
  }
  void putDigits(std::u16string_view digits) {
    std::size_t d = 0;
    for (; d + 1 < digits.size(); d += 2) {
      *out++ = static_cast<unsigned char>(1 + 10 * (digits[d] - u'0') + (digits[d + 1] - u'0'));
    }
    if (d < digits.size()) *out++ = static_cast<unsigned char>(1 + 10 * (digits[d] - u'0'));
  }
};

}  // namespace

void TextOrder::appendKey(std::u16string_view text, std::u16string& key) {
  encodeKey(text, UnitSink{&key});
}

std::u16string TextOrder::key(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size() + 4);
  appendKey(text, out);
  return out;
}

void TextOrder::appendKeyBytes(std::u16string_view text, std::string& keyBytes) {
  const std::size_t start = keyBytes.size();
  keyBytes.resize(start + maxKeyBytes(text.size()));
  auto* begin = reinterpret_cast<unsigned char*>(keyBytes.data());
  keyBytes.resize(static_cast<std::size_t>(writeKeyBytes(text, begin + start) - begin));
}

// At most 4 bytes a text unit: a unit outside a digit run is one key unit of 1 to 4 bytes, and a
// run of k digits is a marker, a count of 1 to 12 bytes and at most k digits, never over 4k.
unsigned char* TextOrder::writeKeyBytes(std::u16string_view text, unsigned char* out) {
  return encodeKey(text, ByteSink{out}).out;
}

int TextOrder::compare(std::u16string_view a, std::u16string_view b) {
  // Buffers kept between calls: comparing allocates nothing once they have grown.
  thread_local std::u16string keyA;
  thread_local std::u16string keyB;
  keyA.clear();
  keyB.clear();
  appendKey(a, keyA);
  appendKey(b, keyB);
  return keyA.compare(keyB);
}

}  // namespace tessaview
