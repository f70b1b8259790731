#pragma once

// Internal to the control: the order a listing adds its rows in. Exported from a shared library
// only so that the benchmarks reach it.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace tessaview {

// The positions of names, greatest name first by UTF-16 code units, a longer name greater than
// its own prefix; names that are equal keep their order. Each name's next eight units after
// those all names share are sorted as a 24-byte key, by radix (O(n) a pass, a pass for each
// byte in which keys differ) or, for fewer than a thousand, by comparison; only names that
// agree in all eight are read further, eight units at a time.
std::vector<int32_t> orderGreatestFirst(std::span<const std::u16string_view> names);

}  // namespace tessaview
