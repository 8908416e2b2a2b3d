// Small least-squares fixtures for the GMRES tests: dense <-> sparse builders,
// a Matrix Market reader, residual criteria recomputed from x, and a dense
// reference solution from LAPACK's QR/LQ least-squares driver.
#ifndef VANTRA_TESTS_SOLVERS_LSQ_FIXTURES_H
#define VANTRA_TESTS_SOLVERS_LSQ_FIXTURES_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "mv/mv.h"
#include "sparse/vantramat.h"

extern "C" void dgels_(const char* trans, const int* m, const int* n, const int* nrhs, double* a,
                       const int* lda, double* b, const int* ldb, double* work, const int* lwork,
                       int* info);

namespace lsq {

// A sparse matrix as 0-based triplets, ordered by row then column.
struct Triplets {
  int rows = 0;
  int cols = 0;
  std::vector<int> ri, ci;
  std::vector<double> v;

  // Dense column-major copy.
  std::vector<double> dense() const {
    std::vector<double> d(static_cast<std::size_t>(rows) * cols, 0.0);
    for (std::size_t k = 0; k < v.size(); ++k)
      d[static_cast<std::size_t>(ci[k]) * rows + ri[k]] += v[k];
    return d;
  }
  Triplets transpose() const {
    Triplets t;
    t.rows = cols;
    t.cols = rows;
    std::vector<std::size_t> order(v.size());
    for (std::size_t k = 0; k < order.size(); ++k) order[k] = k;
    std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
      return ci[a] != ci[b] ? ci[a] < ci[b] : ri[a] < ri[b];
    });
    for (std::size_t k : order) {
      t.ri.push_back(ci[k]);
      t.ci.push_back(ri[k]);
      t.v.push_back(v[k]);
    }
    return t;
  }
  // Compressed rows (entries are already row-ordered).
  CompRow_Mat_double comprow() const {
    std::vector<int> ptr(rows + 1, 0);
    for (int r : ri) ptr[r + 1] += 1;
    for (int i = 0; i < rows; ++i) ptr[i + 1] += ptr[i];
    return CompRow_Mat_double(rows, cols, static_cast<int>(v.size()), v.data(), ptr.data(),
                              ci.data(), 0);
  }
};

// Triplets of a dense column-major m x n array, zeros not stored.
inline Triplets from_dense(int m, int n, const std::vector<double>& d) {
  Triplets t;
  t.rows = m;
  t.cols = n;
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) {
      const double a = d[static_cast<std::size_t>(j) * m + i];
      if (a != 0.0) {
        t.ri.push_back(i);
        t.ci.push_back(j);
        t.v.push_back(a);
      }
    }
  return t;
}

// Matrix Market coordinate file (real, integer or pattern; general), or an
// array file (real general) returned as an m x n dense column-major block in
// `dense_out`. Returns false when the file cannot be read.
inline bool read_matrix_market(const std::string& path, Triplets* sparse_out,
                               std::vector<double>* dense_out = nullptr) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  std::getline(in, line);
  const bool coordinate = line.find("coordinate") != std::string::npos;
  const bool pattern = line.find("pattern") != std::string::npos;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '%') break;
  std::istringstream size(line);
  int m = 0, n = 0;
  long long nnz = 0;
  size >> m >> n;
  if (coordinate) {
    size >> nnz;
    struct E {
      int i, j;
      double v;
    };
    std::vector<E> e;
    e.reserve(static_cast<std::size_t>(nnz));
    for (long long k = 0; k < nnz; ++k) {
      int i = 0, j = 0;
      double v = 1.0;
      in >> i >> j;
      if (!pattern) in >> v;
      e.push_back({i - 1, j - 1, v});
    }
    std::stable_sort(e.begin(), e.end(),
                     [](const E& a, const E& b) { return a.i != b.i ? a.i < b.i : a.j < b.j; });
    sparse_out->rows = m;
    sparse_out->cols = n;
    for (const E& x : e) {
      sparse_out->ri.push_back(x.i);
      sparse_out->ci.push_back(x.j);
      sparse_out->v.push_back(x.v);
    }
    return static_cast<bool>(in) || in.eof();
  }
  if (dense_out == nullptr) return false;
  dense_out->assign(static_cast<std::size_t>(m) * n, 0.0);
  for (auto& v : *dense_out) in >> v;
  return true;
}

inline MV_Vector_double to_mv(const std::vector<double>& v) {
  return MV_Vector_double(v.data(), static_cast<int>(v.size()));
}
inline std::vector<double> to_std(const MV_Vector_double& v) {
  return std::vector<double>(v.data(), v.data() + v.size());
}

inline double norm2(const std::vector<double>& v) {
  double s = 0.0;
  for (double a : v) s += a * a;
  return std::sqrt(s);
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
  std::vector<double> r = dense_mult(t.rows, t.cols, d, x);
  for (int i = 0; i < t.rows; ++i) r[i] = b[i] - r[i];
  double nb = norm2(b);
  double nab = norm2(dense_trans_mult(t.rows, t.cols, d, b));
  if (nb == 0.0) nb = 1.0;
  if (nab == 0.0) nab = 1.0;
  return {norm2(r) / nb, norm2(dense_trans_mult(t.rows, t.cols, d, r)) / nab};
}

// Least-squares solution (m >= n) or minimum-norm solution (m < n) of a full
// rank problem by LAPACK dgels.
inline std::vector<double> dense_reference(const Triplets& t, const std::vector<double>& b) {
  const int m = t.rows, n = t.cols, nrhs = 1;
  std::vector<double> a = t.dense();
  const int ldb = m > n ? m : n;
  std::vector<double> rhs(ldb, 0.0);
  for (int i = 0; i < m; ++i) rhs[i] = b[i];
  int info = 0, lwork = -1;
  double query = 0.0;
  dgels_("N", &m, &n, &nrhs, a.data(), &m, rhs.data(), &ldb, &query, &lwork, &info);
  lwork = static_cast<int>(query);
  std::vector<double> work(lwork > 1 ? lwork : 1);
  dgels_("N", &m, &n, &nrhs, a.data(), &m, rhs.data(), &ldb, work.data(), &lwork, &info);
  rhs.resize(n);
  return rhs;
}

// Sparse random m x n matrix (about `per_row` entries per row plus a strong
// diagonal band so that it has full rank) from a fixed seed.
inline Triplets random_sparse(int m, int n, int per_row, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  std::uniform_int_distribution<int> col(0, n - 1);
  std::vector<double> d(static_cast<std::size_t>(m) * n, 0.0);
  for (int i = 0; i < m; ++i) {
    for (int k = 0; k < per_row; ++k) d[static_cast<std::size_t>(col(gen)) * m + i] = val(gen);
    if (i < n) d[static_cast<std::size_t>(i) * m + i] = 4.0 + val(gen);
  }
  for (int j = m; j < n; ++j) d[static_cast<std::size_t>(j) * m + (j % m)] += 4.0 + val(gen);
  return from_dense(m, n, d);
}

inline std::vector<double> random_vector(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  std::vector<double> v(n);
  for (double& a : v) a = val(gen);
  return v;
}

inline double rel_diff(const std::vector<double>& x, const std::vector<double>& y) {
  std::vector<double> d(x.size());
  for (std::size_t i = 0; i < x.size(); ++i) d[i] = x[i] - y[i];
  const double ny = norm2(y);
  return norm2(d) / (ny == 0.0 ? 1.0 : ny);
}

}  // namespace lsq

#endif
