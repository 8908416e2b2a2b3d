// Refusal of values no solve can use: NaN or Inf in A or b, NaN tolerances.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "common/vantra_i18n.h"
#include "gateway/vantragate.h"
#include "host/host_api.h"

namespace {

// True when every one of values[0 .. count-1] is finite: its exponent bits
// are not all ones (Inf and NaN). An integer test with no early exit within
// a block of 1 024 values, so that the compiler vectorises it.
bool all_finite(const double* values, long long count) {
  constexpr std::uint64_t kExponent = 0x7ff0000000000000ULL;
  constexpr long long kBlock = 1024;
  for (long long start = 0; start < count; start += kBlock) {
    const long long end = std::min(count, start + kBlock);
    std::uint64_t bad = 0;
    for (long long k = start; k < end; ++k) {
      std::uint64_t bits;
      std::memcpy(&bits, &values[k], sizeof bits);
      bad |= static_cast<std::uint64_t>((bits & kExponent) == kExponent);
    }
    if (bad != 0) return false;
  }
  return true;
}

}  // namespace

int vantra_checkFiniteValues(char* fname, int pos, const double* values, long long count) {
  if (!all_finite(values, count)) {
    host::Scierror(204, _("%s: Wrong value for input argument #%d: Must not contain NaN or Inf.\n"),
                   fname, pos);
    return 0;
  }
  return 1;
}

int vantra_checkNotNaN(char* fname, int pos, double value) {
  if (std::isnan(value)) {
    host::Scierror(204, _("%s: Wrong value for input argument #%d: a number is expected, not NaN.\n"),
                   fname, pos);
    return 0;
  }
  return 1;
}
