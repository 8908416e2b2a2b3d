// Generated least-squares problems for the automatic solver's tests and
// benchmark: gradient operators of grids, random sparse matrices with
// near-dependent or repeated columns, empty columns and zero rows.
#ifndef VANTRA_TESTS_LSQ_LSQ_PROBLEMS_H
#define VANTRA_TESTS_LSQ_LSQ_PROBLEMS_H

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

#include "tests/support/generators.h"
#include "tests/support/triplets.h"

namespace lsq_test {

using vantra_test::Triplets;

// The forward differences of a k x k x k grid along each axis:
// 3 k^2 (k - 1) rows, k^3 columns, two entries (-1, 1) per row. Its null space
// is the constant vector, so the problem is rank-deficient by one.
inline Triplets gradient_3d(int k) {
  Triplets t;
  t.n = k * k * k;
  auto id = [k](int x, int y, int z) { return x + k * (y + k * z); };
  int row = 0;
  for (int axis = 0; axis < 3; ++axis)
    for (int z = 0; z < k; ++z)
      for (int y = 0; y < k; ++y)
        for (int x = 0; x < k; ++x) {
          const int c[3] = {x, y, z};
          if (c[axis] + 1 >= k) continue;
          const int here = id(x, y, z);
          const int next = id(x + (axis == 0), y + (axis == 1), z + (axis == 2));
          t.add(row, here, -1.0);
          t.add(row, next, 1.0);
          ++row;
        }
  t.m = row;
  return t;
}

// Columns in pairs: column 2c is a random sparse column (per_col entries),
// column 2c + 1 is the same plus eps times a few random entries. eps = 0
// repeats the column exactly (rank n / 2); a small eps makes A
// ill-conditioned in a way that no column scaling removes.
inline Triplets paired_columns(int m, int n, int per_col, double eps, unsigned seed) {
  const Triplets base = vantra_test::random_merged_per_column(m, (n + 1) / 2, per_col, seed);
  std::mt19937 gen(seed + 1);
  std::uniform_int_distribution<int> any_row(0, m - 1);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  std::vector<std::vector<std::pair<int, double>>> cols(static_cast<std::size_t>(base.n));
  for (std::size_t e = 0; e < base.nnz(); ++e)
    cols[static_cast<std::size_t>(base.col[e])].emplace_back(base.row[e], base.val[e]);
  Triplets t;
  t.m = m;
  t.n = n;
  for (int c = 0; c < base.n; ++c) {
    for (const auto& e : cols[static_cast<std::size_t>(c)]) t.add(e.first, 2 * c, e.second);
    if (2 * c + 1 >= n) break;
    std::vector<std::pair<int, double>> twin = cols[static_cast<std::size_t>(c)];
    if (eps != 0.0)
      for (int q = 0; q < 2; ++q) twin.emplace_back(any_row(gen), eps * value(gen));
    for (const auto& e : twin) t.add(e.first, 2 * c + 1, e.second);
  }
  return t;
}

// The n x n arrowhead: 2 on the diagonal, 1 in the rest of the first row and
// column. A^T A has only a few distinct eigenvalues, so Krylov methods on the
// normal equations converge in a few steps.
inline Triplets arrowhead(int n) {
  Triplets t;
  t.m = t.n = n;
  for (int i = 0; i < n; ++i) {
    if (i == 0) {
      for (int j = 0; j < n; ++j) t.add(0, j, j == 0 ? 2.0 : 1.0);
    } else {
      t.add(i, 0, 1.0);
      t.add(i, i, 2.0);
    }
  }
  return t;
}

// m x n with two entries per row, one in each half of the columns (row i < n / 2
// holds column i, so no column of the first half is empty), values of either
// sign between 0.5 and 1.5: a random two-colour pattern, well-conditioned for
// m well above n.
inline Triplets random_two_colour(int m, int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> first(0, n / 2 - 1), second(n / 2, n - 1);
  std::uniform_real_distribution<double> value(0.5, 1.5);
  Triplets t;
  t.m = m;
  t.n = n;
  for (int i = 0; i < m; ++i) {
    t.add(i, i < n / 2 ? i : first(gen), value(gen));
    t.add(i, second(gen), -value(gen));
  }
  return t;
}

// The second differences of a line of n points, `copies` times over (row i
// of a copy: -1, 2, -1 in columns i, i + 1, i + 2) and, when eps != 0, eps
// times the identity below them. Banded, so the Cholesky factor of A^T A is
// too, while its condition grows as n^4 / eps^4: column-scaled CGLS needs
// hundreds of steps. Without the identity the null space holds the
// constants and the linear functions (rank n - 2).
inline Triplets second_differences(int n, int copies, double eps) {
  Triplets t;
  t.n = n;
  int row = 0;
  for (int c = 0; c < copies; ++c)
    for (int i = 0; i + 2 < n; ++i, ++row) {
      t.add(row, i, -1.0);
      t.add(row, i + 1, 2.0);
      t.add(row, i + 2, -1.0);
    }
  if (eps != 0.0)
    for (int j = 0; j < n; ++j) t.add(row++, j, eps);
  t.m = row;
  return t;
}

// A Gaussian blur of a line of n points, w wide (row i: exp(-z^2) in columns
// i .. i + w - 1, z from -2 to 2), and eps times the identity below it. CGLS
// gains fast at first and then stalls (the blur's small singular values),
// and rows w long make forming A^T A cost w times A's entries: with w = 16
// the factor is too dear for the first try and made at a later one.
inline Triplets blur(int n, int w, double eps) {
  Triplets t;
  t.n = n;
  int row = 0;
  for (int i = 0; i + w <= n; ++i, ++row)
    for (int k = 0; k < w; ++k) {
      const double z = (k - 0.5 * (w - 1)) / (0.25 * w);
      t.add(row, i + k, std::exp(-z * z));
    }
  for (int j = 0; j < n; ++j) t.add(row++, j, eps);
  t.m = row;
  return t;
}

// A with `every`-th column made empty (its entries dropped).
inline Triplets with_empty_columns(const Triplets& a, int every) {
  Triplets t;
  t.m = a.m;
  t.n = a.n;
  for (std::size_t e = 0; e < a.nnz(); ++e)
    if (a.col[e] % every != 0) t.add(a.row[e], a.col[e], a.val[e]);
  return t;
}

// b = A x_true (consistent) or that plus `noise` times a random vector.
inline std::vector<double> right_hand_side(const Triplets& a, double noise, unsigned seed) {
  std::vector<double> b = vantra_test::multiply(a, vantra_test::random_vector(a.n, seed));
  const std::vector<double> r = vantra_test::random_vector(a.m, seed + 7);
  for (int i = 0; i < a.m; ++i)
    b[static_cast<std::size_t>(i)] += noise * r[static_cast<std::size_t>(i)];
  return b;
}

}  // namespace lsq_test

#endif
