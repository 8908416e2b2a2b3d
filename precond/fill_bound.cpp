// Default fill bound of the RIF and Greville constructions and the exponent
// that normalises the scale of C (rules in fill_bound.h).
#include "precond/fill_bound.h"

#include <algorithm>
#include <cmath>

namespace vantra {

int effective_maxfill(int maxfill, int n, std::int64_t nnz) {
  if (n <= 0) return std::max(maxfill, 1);
  if (maxfill > 0) return std::min(maxfill, n);
  if (n <= kUnboundedColumns) return n;
  const double u = static_cast<double>(kUnboundedColumns);
  const double falling = std::floor(u * u * u / (static_cast<double>(n) * n));
  const std::int64_t per_column = (nnz + n - 1) / n;
  double p = std::max<double>(kFillFloor, static_cast<double>(kFillPerEntry) * per_column);
  p = std::max(p, falling);
  return static_cast<int>(std::min<double>(p, n));
}

int normalising_exponent(double max_norm) {
  if (!(max_norm > 0.0) || !std::isfinite(max_norm)) return 0;
  return -std::ilogb(max_norm);
}

}  // namespace vantra
