// Test support for the NR-SOR solver on top of the shared test support:
// least-squares problem generators, the 1-based column and row forms that
// bagmres_ takes, a call with NaN-filled outputs and workspace, and residual
// checks (also used by the benchmark).
#ifndef VANTRA_TESTS_NRSOR_SUPPORT_H
#define VANTRA_TESTS_NRSOR_SUPPORT_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <random>
#include <vector>

#include "nrsor/vantrasor.h"
#include "tests/support/generators.h"
#include "tests/support/triplets.h"

namespace nrsor_test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using vantra_test::norm2;
using vantra_test::random_vector;
using vantra_test::rel_diff;
using vantra_test::trans_multiply;
using vantra_test::Triplets;

// A by columns and by rows, 1-based, as bagmres_ takes it.
struct Forms {
  int m = 0;
  int n = 0;
  int nnz = 0;
  std::vector<double> AC;
  std::vector<int> IA;
  std::vector<int> JP;
  std::vector<double> AR;
  std::vector<int> JA;
  std::vector<int> IP;
};

inline std::vector<int> one_based(std::vector<int> v) {
  for (int& e : v) ++e;
  return v;
}

inline Forms make_forms(const Triplets& t) {
  Forms f;
  f.m = t.m;
  f.n = t.n;
  f.nnz = static_cast<int>(t.nnz());
  // by columns, rows increasing; by rows, columns increasing
  const vantra_test::Compressed c = vantra_test::compress_columns(t.sorted_by_columns());
  const vantra_test::Compressed r = vantra_test::compress_rows(t.sorted_by_rows());
  f.AC = c.val;
  f.IA = one_based(c.index);
  f.JP = one_based(c.ptr);
  f.AR = r.val;
  f.JA = one_based(r.index);
  f.IP = one_based(r.ptr);
  // keep data() valid for empty matrices
  if (f.AC.empty()) {
    f.AC.push_back(kNaN);
    f.IA.push_back(1);
    f.AR.push_back(kNaN);
    f.JA.push_back(1);
  }
  return f;
}

constexpr int kDefaultMaxit = std::numeric_limits<int>::min();

struct Options {
  int nin = 1;
  int maxit = kDefaultMaxit;  // min(m, n)
  double tol = 1e-6;
  double omega = 1.0;
  double tinner = 0.0;
  double touter = 0.0;
  int nnz_override = -1;  // >= 0: pass this as nnz
};

// Everything bagmres_ returns. Outputs start as NaN (flag and iter as a
// sentinel) so that an entry the routine does not write shows.
struct Outcome {
  static constexpr int kUnset = -12345;
  std::vector<double> x;
  std::vector<double> resnorm;
  int iter = kUnset;
  int flag = kUnset;
  double tinner = 0.0;
  double touter = 0.0;
  int maxit = 0;
};

inline Outcome run_bagmres(const Forms& f, const std::vector<double>& b, Options o = {}) {
  Outcome out;
  const int maxit = o.maxit == kDefaultMaxit ? std::min(f.m, f.n) : o.maxit;
  const std::size_t k = static_cast<std::size_t>(std::max(maxit, 1));
  const std::size_t m = static_cast<std::size_t>(f.m);
  const std::size_t n = static_cast<std::size_t>(f.n);
  out.maxit = maxit;
  out.x.assign(n, kNaN);
  out.resnorm.assign(k, kNaN);
  out.tinner = o.tinner;
  out.touter = o.touter;
  std::vector<double> H((k + 1) * k, kNaN), V(n * (k + 1), kNaN), dinv(n, kNaN), cs(k, kNaN),
      g(k + 1, kNaN), r(m, kNaN), sn(k, kNaN), w(n, kNaN), y(k, kNaN);
  const int nnz = o.nnz_override >= 0 ? o.nnz_override : f.nnz;
  bagmres_(&f.m, &f.n, &nnz, f.AC.data(), f.IA.data(), f.JP.data(), f.AR.data(), f.JA.data(),
           f.IP.data(), b.data(), &o.nin, &maxit, &o.tol, &o.omega, out.x.data(),
           out.resnorm.data(), &out.iter, &out.flag, &out.tinner, &out.touter, H.data(), V.data(),
           dinv.data(), cs.data(), g.data(), r.data(), sn.data(), w.data(), y.data());
  return out;
}

// 3 x 4 with column 3 (1-based) empty; columns 1, 2 and 4 are not zero.
inline Triplets third_column_empty() {
  Triplets t;
  t.m = 3;
  t.n = 4;
  t.add(0, 0, 1.0);
  t.add(1, 0, 2.0);
  t.add(1, 1, -1.0);
  t.add(2, 3, 4.0);
  return t;
}

// r = b - A x (dense loops over the triplets).
inline std::vector<double> residual(const Triplets& t, const std::vector<double>& b,
                                    const std::vector<double>& x) {
  std::vector<double> r(b);
  for (std::size_t k = 0; k < t.nnz(); ++k) r[t.row[k]] -= t.val[k] * x[t.col[k]];
  return r;
}
// ||A^T (b - A x)||
inline double normal_residual(const Triplets& t, const std::vector<double>& b,
                              const std::vector<double>& x) {
  return norm2(trans_multiply(t, residual(t, b, x)));
}

// ---------------------------------------------------------------- generators

// Tall (m > n) or square, full column rank: a diagonal block with entries in
// [1, 2] stacked on sparse random rows of the given density.
inline Triplets tall_full_rank(int m, int n, double density, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_real_distribution<double> p(0.0, 1.0);
  Triplets t;
  t.m = m;
  t.n = n;
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      if (i == j)
        t.add(i, j, 1.0 + static_cast<double>(j) / n);
      else if (i >= n && p(gen) < density)
        t.add(i, j, u(gen));
    }
  }
  return t;
}

// Wide (m < n), full row rank, no empty column: [diag(1..2) | sparse random].
inline Triplets wide_full_rank(int m, int n, double density, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::uniform_real_distribution<double> p(0.0, 1.0);
  Triplets t;
  t.m = m;
  t.n = n;
  std::vector<bool> filled(static_cast<std::size_t>(n), false);
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      if (i == j)
        t.add(i, j, 1.0 + static_cast<double>(i) / m);
      else if (j >= m && p(gen) < density) {
        t.add(i, j, u(gen));
        filled[static_cast<std::size_t>(j)] = true;
      }
    }
  }
  // no empty column
  for (int j = m; j < n; ++j)
    if (!filled[static_cast<std::size_t>(j)]) t.add(j % m, j, 0.5);
  return t;
}

// A = U(:, 1:n) diag(sigma) V^T with Householder reflectors U = I - 2 u u^T,
// V = I - 2 v v^T (unit u, v): singular values known exactly; stored dense.
inline Triplets known_singular_values(int m, const std::vector<double>& sigma, unsigned seed) {
  const int n = static_cast<int>(sigma.size());
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  std::vector<double> u(static_cast<std::size_t>(m)), v(static_cast<std::size_t>(n));
  for (double& e : u) e = d(gen);
  for (double& e : v) e = d(gen);
  const double nu = norm2(u), nv = norm2(v);
  for (double& e : u) e /= nu;
  for (double& e : v) e /= nv;
  Triplets t;
  t.m = m;
  t.n = n;
  for (int i = 0; i < m; ++i) {
    for (int j = 0; j < n; ++j) {
      // sum_l U(i,l) sigma_l V(j,l)
      double s = 0.0;
      for (int l = 0; l < n; ++l) {
        const double uil = (i == l ? 1.0 : 0.0) - 2.0 * u[i] * u[l];
        const double vjl = (j == l ? 1.0 : 0.0) - 2.0 * v[j] * v[l];
        s += uil * sigma[l] * vjl;
      }
      t.add(i, j, s);
    }
  }
  return t;
}

inline std::vector<double> times(const Triplets& t, const std::vector<double>& x) {
  std::vector<double> zero(static_cast<std::size_t>(t.m), 0.0);
  std::vector<double> r = residual(t, zero, x);
  for (double& e : r) e = -e;
  return r;
}

}  // namespace nrsor_test

#endif
