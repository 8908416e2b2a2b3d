// The test the commands and the C++ interface put A's values and b to before
// any work: no NaN and no Inf.
#ifndef VANTRA_COMMON_FINITE_VALUES_H
#define VANTRA_COMMON_FINITE_VALUES_H

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vantra {

// True when every one of values[0 .. count-1] is finite: its exponent bits
// are not all ones (Inf and NaN). An integer test with no early exit within
// a block of 1 024 values, so that the compiler vectorises it.
inline bool finite_values(const double* values, std::int64_t count) {
  constexpr std::uint64_t kExponent = 0x7ff0000000000000ULL;
  constexpr std::int64_t kBlock = 1024;
  for (std::int64_t start = 0; start < count; start += kBlock) {
    const std::int64_t end = std::min(count, start + kBlock);
    std::uint64_t bad = 0;
    for (std::int64_t k = start; k < end; ++k) {
      std::uint64_t bits;
      std::memcpy(&bits, &values[k], sizeof bits);
      bad |= static_cast<std::uint64_t>((bits & kExponent) == kExponent);
    }
    if (bad != 0) return false;
  }
  return true;
}

}  // namespace vantra

#endif
