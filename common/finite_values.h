// The test the commands and the C++ interface put A's values and b to before
// any work: no NaN and no Inf.
#ifndef VANTRA_COMMON_FINITE_VALUES_H
#define VANTRA_COMMON_FINITE_VALUES_H

#include <cstdint>

namespace vantra {

// True when every one of values[0 .. count-1] is finite: its exponent bits
// are not all ones (Inf and NaN). The exponent of each value plus one unit
// of it sets the sign bit exactly when the exponent was all ones, so a block
// of 1 024 values is tested with masks, additions and an or, with no early
// exit and no compare: the compiler vectorises it on any x86-64 (SSE2 has no
// 64-bit compare). A long input (kInputValuesPerThread) is tested on the
// kernels' threads; the answer is the same.
bool finite_values(const double* values, std::int64_t count);

}  // namespace vantra

#endif
