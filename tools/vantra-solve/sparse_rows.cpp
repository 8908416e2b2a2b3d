// Compressed rows from triplets (counting sort by row, then by column within a
// row; stable, so repeated positions are summed in file order), and products.
#include "tools/vantra-solve/sparse_rows.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace vantra_solve {

// Builds compressed rows from triplets and provides the products and the norm from which residuals
// are computed. The conversion makes two stable counting sorts, by column and then by row, and a
// last pass merges neighbours with the same position. The indices must lie within p.m and p.n,
// since they address the counters directly without a check. The products likewise rely on the
// caller for vectors of matching length.
SparseRows to_sparse_rows(const Problem& p) {
  SparseRows a;
  a.m = p.m;
  a.n = p.n;
  const std::size_t nz = p.row.size();
  // Stable order by (row, col): sort by column first, then stably by row.
  std::vector<long long> by_col(static_cast<std::size_t>(p.n) + 1, 0);
  // Counting one place higher makes the running sum give start positions: columns 1, 0, 1 with n =
  // 2 count to 0, 1, 2 and sum to 0, 1, 3, so column 0 starts at 0 and column 1 at 1.
  for (std::size_t k = 0; k < nz; ++k) ++by_col[static_cast<std::size_t>(p.col[k]) + 1];
  std::partial_sum(by_col.begin(), by_col.end(), by_col.begin());
  std::vector<std::size_t> order_col(nz);
  for (std::size_t k = 0; k < nz; ++k) order_col[static_cast<std::size_t>(by_col[p.col[k]]++)] = k;
  by_col.clear();
  by_col.shrink_to_fit();

  std::vector<long long> by_row(static_cast<std::size_t>(p.m) + 1, 0);
  for (std::size_t k = 0; k < nz; ++k) ++by_row[static_cast<std::size_t>(p.row[k]) + 1];
  std::partial_sum(by_row.begin(), by_row.end(), by_row.begin());
  std::vector<std::size_t> order(nz);
  // Going through the entries in column order keeps the columns ascending inside each row.
  for (std::size_t t = 0; t < nz; ++t) {
    const std::size_t k = order_col[t];
    order[static_cast<std::size_t>(by_row[p.row[k]]++)] = k;
  }
  order_col.clear();
  order_col.shrink_to_fit();

  a.ptr.assign(static_cast<std::size_t>(p.m) + 1, 0);
  a.col.reserve(nz);
  a.val.reserve(nz);
  std::size_t t = 0;
  for (int i = 0; i < p.m; ++i) {
    while (t < nz && p.row[order[t]] == i) {
      const std::size_t k = order[t++];
      // The size test stops the first entry of a row from merging into the previous row's last one
      // when both have the same column.
      if (static_cast<long long>(a.col.size()) > a.ptr[i] && a.col.back() == p.col[k]) {
        a.val.back() += p.val[k];
      } else {
        a.col.push_back(p.col[k]);
        a.val.push_back(p.val[k]);
      }
    }
    // Set for empty rows too, whose two offsets are then equal.
    a.ptr[static_cast<std::size_t>(i) + 1] = static_cast<long long>(a.col.size());
  }
  return a;
}

std::vector<double> multiply(const SparseRows& a, const std::vector<double>& x) {
  std::vector<double> y(static_cast<std::size_t>(a.m), 0.0);
  for (int i = 0; i < a.m; ++i) {
    double s = 0.0;
    for (long long k = a.ptr[i]; k < a.ptr[i + 1]; ++k) s += a.val[k] * x[a.col[k]];
    y[i] = s;
  }
  return y;
}

std::vector<double> trans_multiply(const SparseRows& a, const std::vector<double>& x) {
  std::vector<double> y(static_cast<std::size_t>(a.n), 0.0);
  // Rows are the only storage, so each one is scattered into y instead of summing down columns.
  for (int i = 0; i < a.m; ++i)
    for (long long k = a.ptr[i]; k < a.ptr[i + 1]; ++k) y[a.col[k]] += a.val[k] * x[i];
  return y;
}

double norm2(const std::vector<double>& v) {
  double scale = 0.0;
  for (double e : v) scale = std::max(scale, std::fabs(e));
  if (!(scale > 0.0) || std::isinf(scale)) {
    // 0, or a vector holding inf/NaN: the plain sum gives the honest answer.
    double s = 0.0;
    for (double e : v) s += e * e;
    return std::sqrt(s);
  }
  double s = 0.0;
  // For 3e200 and 4e200 the plain squares would overflow; scaled they are 0.5625 and 1, giving
  // 4e200 * 1.25 = 5e200.
  for (double e : v) {
    const double q = e / scale;
    s += q * q;
  }
  return scale * std::sqrt(s);
}

}  // namespace vantra_solve
