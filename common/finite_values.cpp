// The NaN/Inf test of a command's input, on threads for a long one.
#include "common/finite_values.h"

#include <algorithm>
#include <cstring>

#include "common/team_placement.h"
#include "common/vantra_threads.h"

namespace vantra {
namespace {

constexpr std::int64_t kBlock = 1024;

// True when values[start .. end) holds no Inf and no NaN.
bool finite_range(const double* values, std::int64_t start, std::int64_t end) {
  constexpr std::uint64_t kExponent = 0x7ff0000000000000ULL;
  constexpr std::uint64_t kExponentUnit = 0x0010000000000000ULL;
  constexpr std::uint64_t kSign = 0x8000000000000000ULL;
  for (std::int64_t from = start; from < end; from += kBlock) {
    const std::int64_t to = std::min(end, from + kBlock);
    std::uint64_t bad = 0;
    for (std::int64_t k = from; k < to; ++k) {
      std::uint64_t bits;
      std::memcpy(&bits, &values[k], sizeof bits);
      bad |= (bits & kExponent) + kExponentUnit;
    }
    if ((bad & kSign) != 0) return false;
  }
  return true;
}

}  // namespace

bool finite_values(const double* values, std::int64_t count) {
  const int t = threads_for(count, kInputValuesPerThread);
  if (t <= 1) return finite_range(values, 0, count);
  // Parts of whole blocks, one a thread.
  const std::int64_t blocks = (count + kBlock - 1) / kBlock;
  bool finite = true;
  place_team(t);
#pragma omp parallel for num_threads(t) schedule(static) reduction(&& : finite)
  for (int part = 0; part < t; ++part) {
    const std::int64_t start = blocks * part / t * kBlock;
    const std::int64_t end = std::min(count, blocks * (part + 1) / t * kBlock);
    finite = finite_range(values, start, end) && finite;
  }
  return finite;
}

}  // namespace vantra
