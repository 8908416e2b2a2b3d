// Least-squares helpers of the GMRES tests on top of the shared test support:
// MV vector conversions, dense products and the residual criteria recomputed
// from x.
#ifndef VANTRA_TESTS_SOLVERS_LSQ_FIXTURES_H
#define VANTRA_TESTS_SOLVERS_LSQ_FIXTURES_H

#include <cstddef>
#include <vector>

#include "mv/mv.h"
#include "tests/support/generators.h"
#include "tests/support/triplets.h"

namespace lsq {

using vantra_test::norm2;
using vantra_test::rel_diff;
using vantra_test::Triplets;

inline MV_Vector_double to_mv(const std::vector<double>& v) {
  return MV_Vector_double(v.data(), static_cast<int>(v.size()));
}
inline std::vector<double> to_std(const MV_Vector_double& v) {
  return std::vector<double>(v.data(), v.data() + v.size());
}

// y = A x and y = A^T x on a dense column-major m x n array (plain loops).
inline std::vector<double> dense_mult(int m, int n, const std::vector<double>& a,
                                      const std::vector<double>& x) {
  std::vector<double> y(m, 0.0);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < m; ++i) y[i] += a[static_cast<std::size_t>(j) * m + i] * x[j];
  return y;
}
inline std::vector<double> dense_trans_mult(int m, int n, const std::vector<double>& a,
                                            const std::vector<double>& y) {
  std::vector<double> x(n, 0.0);
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < m; ++i) x[j] += a[static_cast<std::size_t>(j) * m + i] * y[i];
  return x;
}

// ||b - A x|| / ||b|| and ||A^T (b - A x)|| / ||A^T b|| (denominator 1 when 0).
struct Criteria {
  double residual;
  double normal;
};
inline Criteria criteria(const Triplets& t, const std::vector<double>& x,
                         const std::vector<double>& b) {
  const std::vector<double> d = t.dense();
  std::vector<double> r = dense_mult(t.m, t.n, d, x);
  for (int i = 0; i < t.m; ++i) r[i] = b[i] - r[i];
  double nb = norm2(b);
  double nab = norm2(dense_trans_mult(t.m, t.n, d, b));
  if (nb == 0.0) nb = 1.0;
  if (nab == 0.0) nab = 1.0;
  return {norm2(r) / nb, norm2(dense_trans_mult(t.m, t.n, d, r)) / nab};
}

// The suites' fixed-seed problems: full rank, entries row by row.
inline Triplets random_sparse(int m, int n, int per_row, unsigned seed) {
  return vantra_test::random_full_rank_by_rows(m, n, per_row, seed);
}
using vantra_test::random_vector;

}  // namespace lsq

#endif
