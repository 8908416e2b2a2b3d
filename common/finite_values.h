// The test the commands and the C++ interface put A's values and b to before
// any work: no NaN and no Inf.
#ifndef VANTRA_COMMON_FINITE_VALUES_H
#define VANTRA_COMMON_FINITE_VALUES_H

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace vantra {

// True when every one of values[0 .. count-1] is finite: its exponent bits
// are not all ones (Inf and NaN). The exponent of each value plus one unit
// of it sets the sign bit exactly when the exponent was all ones, so a block
// of 1 024 values is tested with masks, additions and an or, with no early
// exit and no compare: the compiler vectorises it on any x86-64 (SSE2 has no
// 64-bit compare).
inline bool finite_values(const double* values, std::int64_t count) {
  constexpr std::uint64_t kExponent = 0x7ff0000000000000ULL;
  constexpr std::uint64_t kExponentUnit = 0x0010000000000000ULL;
  constexpr std::uint64_t kSign = 0x8000000000000000ULL;
  constexpr std::int64_t kBlock = 1024;
  for (std::int64_t start = 0; start < count; start += kBlock) {
    const std::int64_t end = std::min(count, start + kBlock);
    std::uint64_t bad = 0;
    for (std::int64_t k = start; k < end; ++k) {
      std::uint64_t bits;
      std::memcpy(&bits, &values[k], sizeof bits);
      bad |= (bits & kExponent) + kExponentUnit;
    }
    if ((bad & kSign) != 0) return false;
  }
  return true;
}

}  // namespace vantra

#endif
