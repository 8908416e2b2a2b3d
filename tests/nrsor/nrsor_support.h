// Test support for the NR-SOR solver: least-squares problem generators, the
// 1-based column and row forms that bagmres_ takes, a call with NaN-filled
// outputs and workspace, residual checks, a dense LAPACK reference and a
// small Matrix Market reader (also used by the benchmark).
#ifndef VANTRA_TESTS_NRSOR_SUPPORT_H
#define VANTRA_TESTS_NRSOR_SUPPORT_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <limits>
#include <numeric>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "nrsor/vantrasor.h"

namespace nrsor_test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A sparse matrix as 0-based (row, column, value) entries; explicit zeros kept.
struct Triplets {
  int m = 0;
  int n = 0;
  std::vector<int> row;
  std::vector<int> col;
  std::vector<double> val;

  void add(int i, int j, double v) {
    row.push_back(i);
    col.push_back(j);
    val.push_back(v);
  }
  std::size_t nnz() const { return val.size(); }
  // Dense column-major copy (duplicates summed).
  std::vector<double> dense() const {
    std::vector<double> a(static_cast<std::size_t>(m) * n, 0.0);
    for (std::size_t k = 0; k < nnz(); ++k)
      a[row[k] + static_cast<std::size_t>(m) * col[k]] += val[k];
    return a;
  }
};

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

inline Forms make_forms(const Triplets& t) {
  Forms f;
  f.m = t.m;
  f.n = t.n;
  f.nnz = static_cast<int>(t.nnz());
  std::vector<std::size_t> order(t.nnz());
  std::iota(order.begin(), order.end(), std::size_t{0});
  // by columns, rows increasing
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return t.col[a] != t.col[b] ? t.col[a] < t.col[b] : t.row[a] < t.row[b];
  });
  f.JP.assign(static_cast<std::size_t>(t.n) + 1, 0);
  for (std::size_t k : order) {
    f.AC.push_back(t.val[k]);
    f.IA.push_back(t.row[k] + 1);
    f.JP[static_cast<std::size_t>(t.col[k]) + 1] += 1;
  }
  f.JP[0] = 1;
  for (int j = 1; j <= t.n; ++j) f.JP[j] += f.JP[j - 1];
  // by rows, columns increasing
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return t.row[a] != t.row[b] ? t.row[a] < t.row[b] : t.col[a] < t.col[b];
  });
  f.IP.assign(static_cast<std::size_t>(t.m) + 1, 0);
  for (std::size_t k : order) {
    f.AR.push_back(t.val[k]);
    f.JA.push_back(t.col[k] + 1);
    f.IP[static_cast<std::size_t>(t.row[k]) + 1] += 1;
  }
  f.IP[0] = 1;
  for (int i = 1; i <= t.m; ++i) f.IP[i] += f.IP[i - 1];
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

// r = b - A x (dense loops over the triplets).
inline std::vector<double> residual(const Triplets& t, const std::vector<double>& b,
                                    const std::vector<double>& x) {
  std::vector<double> r(b);
  for (std::size_t k = 0; k < t.nnz(); ++k) r[t.row[k]] -= t.val[k] * x[t.col[k]];
  return r;
}
inline std::vector<double> transposed_times(const Triplets& t, const std::vector<double>& r) {
  std::vector<double> w(static_cast<std::size_t>(t.n), 0.0);
  for (std::size_t k = 0; k < t.nnz(); ++k) w[t.col[k]] += t.val[k] * r[t.row[k]];
  return w;
}
inline double norm(const std::vector<double>& v) {
  double s = 0.0;
  for (double e : v) s += e * e;
  return std::sqrt(s);
}
// ||A^T (b - A x)||
inline double normal_residual(const Triplets& t, const std::vector<double>& b,
                              const std::vector<double>& x) {
  return norm(transposed_times(t, residual(t, b, x)));
}
inline double relative_difference(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> d(a.size());
  for (std::size_t i = 0; i < a.size(); ++i) d[i] = a[i] - b[i];
  return norm(d) / norm(b);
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
  const double nu = norm(u), nv = norm(v);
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

inline std::vector<double> random_vector(int len, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  std::vector<double> v(static_cast<std::size_t>(len));
  for (double& e : v) e = d(gen);
  return v;
}
inline std::vector<double> times(const Triplets& t, const std::vector<double>& x) {
  std::vector<double> zero(static_cast<std::size_t>(t.m), 0.0);
  std::vector<double> r = residual(t, zero, x);
  for (double& e : r) e = -e;
  return r;
}

// ---------------------------------------------------------- Matrix Market

// Coordinate files (real, integer or pattern; general or symmetric).
inline Triplets read_mm_matrix(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::string line;
  std::getline(in, line);
  const bool pattern = line.find("pattern") != std::string::npos;
  const bool symmetric = line.find("symmetric") != std::string::npos;
  while (std::getline(in, line) && (line.empty() || line[0] == '%')) {
  }
  std::istringstream size(line);
  long long nnz = 0;
  Triplets t;
  size >> t.m >> t.n >> nnz;
  for (long long k = 0; k < nnz; ++k) {
    int i = 0, j = 0;
    double v = 1.0;
    in >> i >> j;
    if (!pattern) in >> v;
    t.add(i - 1, j - 1, v);
    if (symmetric && i != j) t.add(j - 1, i - 1, v);
  }
  if (!in) throw std::runtime_error("truncated " + path);
  return t;
}

// Array files (one column).
inline std::vector<double> read_mm_vector(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::string line;
  while (std::getline(in, line) && (line.empty() || line[0] == '%')) {
  }
  std::istringstream size(line);
  long long rows = 0, cols = 0;
  size >> rows >> cols;
  std::vector<double> v(static_cast<std::size_t>(rows * cols));
  for (double& e : v) in >> e;
  if (!in) throw std::runtime_error("truncated " + path);
  return v;
}

inline bool file_exists(const std::string& path) { return std::ifstream(path).good(); }

}  // namespace nrsor_test

#endif
