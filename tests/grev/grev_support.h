// Fixtures of the Greville tests and benchmarks: sparse matrices from
// triplets, fixed-seed random matrices, Matrix Market files, and the dense
// minimum-norm least-squares reference (LAPACK dgelsd).
#ifndef VANTRA_TESTS_GREV_GREV_SUPPORT_H
#define VANTRA_TESTS_GREV_GREV_SUPPORT_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "sparse/compcol_double.h"

extern "C" void dgelsd_(const int* m, const int* n, const int* nrhs, double* a, const int* lda,
                        double* b, const int* ldb, double* s, const double* rcond, int* rank,
                        double* work, const int* lwork, int* iwork, int* info);

namespace grev_test {

// A sparse matrix as 0-based triplets (duplicates allowed, any order).
struct Triplets {
  int m = 0, n = 0;
  std::vector<int> r, c;
  std::vector<double> v;

  void add(int i, int j, double x) {
    r.push_back(i);
    c.push_back(j);
    v.push_back(x);
  }
  // Compressed columns, entries of each column in triplet order.
  CompCol_Mat_double colmat() const {
    std::vector<int> ptr(static_cast<std::size_t>(n) + 1, 0);
    for (int j : c) ptr[j + 1]++;
    for (int j = 0; j < n; ++j) ptr[j + 1] += ptr[j];
    std::vector<int> cur(ptr.begin(), ptr.end() - 1), ri(v.size());
    std::vector<double> val(v.size());
    for (std::size_t k = 0; k < v.size(); ++k) {
      const int q = cur[c[k]]++;
      ri[q] = r[k];
      val[q] = v[k];
    }
    static const double no_value = 0.0;
    static const int no_index = 0;
    return CompCol_Mat_double(m, n, static_cast<int>(v.size()), val.empty() ? &no_value : val.data(),
                              ri.empty() ? &no_index : ri.data(), ptr.data(), 0);
  }
  // Column-major dense copy (duplicates summed).
  std::vector<double> dense() const {
    std::vector<double> a(static_cast<std::size_t>(m) * n, 0.0);
    for (std::size_t k = 0; k < v.size(); ++k) a[static_cast<std::size_t>(c[k]) * m + r[k]] += v[k];
    return a;
  }
  Triplets transposed() const {
    Triplets t;
    t.m = n;
    t.n = m;
    t.r = c;
    t.c = r;
    t.v = v;
    return t;
  }
};

// m x n with about `per_col` entries per column at random rows, values in
// [-1, 1]; every column gets at least one entry.
inline Triplets random_sparse(int m, int n, int per_col, std::uint32_t seed) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> row(0, m - 1);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  Triplets t;
  t.m = m;
  t.n = n;
  for (int j = 0; j < n; ++j) {
    std::vector<int> rows;
    for (int k = 0; k < per_col; ++k) rows.push_back(row(gen));
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int i : rows) t.add(i, j, val(gen));
  }
  return t;
}

// Matrix Market coordinate file (real, integer or pattern; general). Returns
// false when the file cannot be read.
inline bool read_matrix_market(const std::string& path, Triplets* t) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  if (!std::getline(in, line)) return false;
  const bool pattern = line.find("pattern") != std::string::npos;
  if (line.find("coordinate") == std::string::npos) return false;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '%') break;
  std::istringstream head(line);
  long long nz = 0;
  head >> t->m >> t->n >> nz;
  t->r.clear();
  t->c.clear();
  t->v.clear();
  for (long long k = 0; k < nz; ++k) {
    int i = 0, j = 0;
    double x = 1.0;
    if (!(in >> i >> j)) return false;
    if (!pattern && !(in >> x)) return false;
    t->add(i - 1, j - 1, x);
  }
  return true;
}

// Dense array file (m x 1) of Matrix Market.
inline bool read_matrix_market_vector(const std::string& path, std::vector<double>* b) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line))
    if (!line.empty() && line[0] != '%') break;
  std::istringstream head(line);
  int m = 0, n = 0;
  head >> m >> n;
  b->assign(static_cast<std::size_t>(m) * n, 0.0);
  for (double& x : *b)
    if (!(in >> x)) return false;
  return true;
}

// Minimum-norm solution of min ||b - A x|| (singular values below
// rcond * s_max count as zero); empty on a LAPACK failure.
inline std::vector<double> min_norm_solution(const Triplets& t, const std::vector<double>& b,
                                             double rcond) {
  std::vector<double> a = t.dense();
  const int m = t.m, n = t.n, one = 1, ld = std::max(1, std::max(m, n));
  std::vector<double> rhs(static_cast<std::size_t>(ld), 0.0);
  std::copy(b.begin(), b.end(), rhs.begin());
  std::vector<double> s(static_cast<std::size_t>(std::max(1, std::min(m, n))));
  int rank = 0, info = 0, lwork = -1;
  double query = 0.0;
  int iquery = 0;
  const int lda = std::max(1, m);
  dgelsd_(&m, &n, &one, a.data(), &lda, rhs.data(), &ld, s.data(), &rcond, &rank, &query, &lwork,
          &iquery, &info);
  if (info != 0) return {};
  lwork = static_cast<int>(query);
  std::vector<double> work(static_cast<std::size_t>(lwork));
  std::vector<int> iwork(static_cast<std::size_t>(std::max(1, iquery)));
  dgelsd_(&m, &n, &one, a.data(), &lda, rhs.data(), &ld, s.data(), &rcond, &rank, work.data(),
          &lwork, iwork.data(), &info);
  if (info != 0) return {};
  rhs.resize(static_cast<std::size_t>(n));
  return rhs;
}

inline double norm2(const std::vector<double>& x) {
  double s = 0.0;
  for (double v : x) s += v * v;
  return std::sqrt(s);
}

}  // namespace grev_test

#endif
