// Test fixtures for the RIF suites: Matrix Market files of the shared corpus
// read into compressed columns, random sparse matrices from fixed seeds, and
// conversions to the library's matrix classes and to host variables.
#ifndef VANTRA_TESTS_RIF_RIF_DATA_H
#define VANTRA_TESTS_RIF_RIF_DATA_H

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host/sim/host_sim.h"
#include "sparse/compcol_double.h"
#include "sparse/comprow_double.h"
#include "tests/rif/rif_oracle.h"

namespace rif_data {

using rif_oracle::Csc;

// Compressed columns from triplets; within a column the triplet order is kept.
inline Csc from_triplets(int m, int n, const std::vector<int>& ri, const std::vector<int>& ci,
                         const std::vector<double>& v) {
  Csc A;
  A.m = m;
  A.n = n;
  A.ptr.assign(n + 1, 0);
  for (int c : ci) ++A.ptr[c + 1];
  for (int j = 0; j < n; ++j) A.ptr[j + 1] += A.ptr[j];
  std::vector<int> cur(A.ptr.begin(), A.ptr.end() - 1);
  A.row.resize(v.size());
  A.val.resize(v.size());
  for (std::size_t t = 0; t < v.size(); ++t) {
    const int p = cur[ci[t]]++;
    A.row[p] = ri[t];
    A.val[p] = v[t];
  }
  return A;
}

// A^T in compressed columns: counting sort by row (columns ascending per row).
inline Csc transpose(const Csc& A) {
  std::vector<int> ri, ci;
  std::vector<double> v;
  for (int j = 0; j < A.n; ++j)
    for (int p = A.ptr[j]; p < A.ptr[j + 1]; ++p) {
      ri.push_back(j);
      ci.push_back(A.row[p]);
      v.push_back(A.val[p]);
    }
  return from_triplets(A.n, A.m, ri, ci, v);
}

// Rows sorted ascending within each column (stable for repeated rows).
inline Csc sorted_columns(const Csc& A) { return transpose(transpose(A)); }

inline CompCol_Mat_double to_compcol(const Csc& A) {
  static const double no_value = 0.0;
  static const int no_index = 0;
  const int nz = static_cast<int>(A.val.size());
  return CompCol_Mat_double(A.m, A.n, nz, nz ? A.val.data() : &no_value,
                            nz ? A.row.data() : &no_index, A.ptr.data(), 0);
}

inline CompRow_Mat_double to_comprow(const Csc& A) {
  const Csc T = transpose(A);  // columns of T = rows of A
  static const double no_value = 0.0;
  static const int no_index = 0;
  const int nz = static_cast<int>(T.val.size());
  return CompRow_Mat_double(A.m, A.n, nz, nz ? T.val.data() : &no_value, T.ptr.data(),
                            nz ? T.row.data() : &no_index, 0);
}

inline host::sim::Variable to_host(const Csc& A) {
  std::vector<int> ri, ci;
  std::vector<double> v;
  for (int j = 0; j < A.n; ++j)
    for (int p = A.ptr[j]; p < A.ptr[j + 1]; ++p) {
      ri.push_back(A.row[p]);
      ci.push_back(j);
      v.push_back(A.val[p]);
    }
  return host::sim::sparse_from_triplets(A.m, A.n, ri, ci, v);
}

// Random m x n matrix with `per_col` entries per column at distinct random
// rows; values uniform in [-1, 1], or small integers (which make exact
// cancellations in the factorisation likely).
inline Csc random_sparse(int m, int n, int per_col, unsigned seed, bool integers = false) {
  std::mt19937 gen(seed);
  std::uniform_int_distribution<int> pick_row(0, m - 1);
  std::uniform_real_distribution<double> pick_val(-1.0, 1.0);
  std::uniform_int_distribution<int> pick_int(-2, 2);
  std::vector<int> ri, ci;
  std::vector<double> v;
  for (int j = 0; j < n; ++j) {
    std::vector<int> rows;
    const int k = std::min(per_col, m);
    while (static_cast<int>(rows.size()) < k) {
      const int r = pick_row(gen);
      if (std::find(rows.begin(), rows.end(), r) == rows.end()) rows.push_back(r);
    }
    for (int r : rows) {
      double x = integers ? pick_int(gen) : pick_val(gen);
      if (x == 0.0) x = 1.0;
      ri.push_back(r);
      ci.push_back(j);
      v.push_back(x);
    }
  }
  return from_triplets(m, n, ri, ci, v);
}

inline std::string data_path(const std::string& rel) {
  return std::string(VANTRA_DATA_DIR) + "/" + rel;
}

inline bool file_exists(const std::string& path) { return std::ifstream(path).good(); }

// Matrix Market coordinate file (real, integer or pattern; general), entries
// kept in file order within each column. Returns false when unreadable.
inline bool read_mm(const std::string& path, Csc& A) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  std::getline(in, line);
  const bool pattern = line.find("pattern") != std::string::npos;
  while (std::getline(in, line) && !line.empty() && line[0] == '%') {
  }
  std::istringstream size(line);
  int m = 0, n = 0, nnz = 0;
  size >> m >> n >> nnz;
  std::vector<int> ri(nnz), ci(nnz);
  std::vector<double> v(nnz, 1.0);
  for (int t = 0; t < nnz; ++t) {
    in >> ri[t] >> ci[t];
    if (!pattern) in >> v[t];
    --ri[t];
    --ci[t];
  }
  if (!in) return false;
  A = from_triplets(m, n, ri, ci, v);
  return true;
}

// Matrix Market dense array file (one column).
inline bool read_mm_vector(const std::string& path, std::vector<double>& b) {
  std::ifstream in(path);
  if (!in) return false;
  std::string line;
  while (std::getline(in, line) && !line.empty() && line[0] == '%') {
  }
  std::istringstream size(line);
  int m = 0, n = 0;
  size >> m >> n;
  b.assign(static_cast<std::size_t>(m) * n, 0.0);
  for (double& x : b) in >> x;
  return static_cast<bool>(in);
}

}  // namespace rif_data

#endif
