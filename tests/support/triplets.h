// Sparse matrices of the tests as 0-based (row, column, value) triplets, their
// compressed forms, products, norms and host variables.
#ifndef VANTRA_TESTS_SUPPORT_TRIPLETS_H
#define VANTRA_TESTS_SUPPORT_TRIPLETS_H

#include <cstddef>
#include <vector>

#include "host/sim/host_sim.h"
#include "sparse/compcol_double.h"
#include "sparse/comprow_double.h"

namespace vantra_test {

// An m x n matrix as its entries in the order they were added; duplicates and
// explicit zeros are kept.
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

  // Dense column-major copy; duplicates are summed in entry order.
  std::vector<double> dense() const;
  // A^T, entries in the same order.
  Triplets transposed() const;
  // The entries stably sorted by (row, column), or by (column, row).
  Triplets sorted_by_rows() const;
  Triplets sorted_by_columns() const;
};

// The entries of a dense column-major m x n array that are not zero, row by row.
Triplets from_dense_by_rows(int m, int n, const std::vector<double>& colmajor);

// Compressed arrays, 0-based: line k (a column, or a row) holds positions
// ptr[k] .. ptr[k+1]-1 of index (its row, or column, indices) and val; within
// a line the entries keep their order in t.
struct Compressed {
  std::vector<int> ptr;
  std::vector<int> index;
  std::vector<double> val;
};
Compressed compress_columns(const Triplets& t);
Compressed compress_rows(const Triplets& t);

// The library's compressed-column (row) matrix of t, entries as above.
CompCol_Mat_double to_compcol(const Triplets& t);
CompRow_Mat_double to_comprow(const Triplets& t);

// A x and A^T y, each result entry summed in entry order.
std::vector<double> multiply(const Triplets& t, const std::vector<double>& x);
std::vector<double> trans_multiply(const Triplets& t, const std::vector<double>& y);

// Euclidean norm, summed in order.
double norm2(const std::vector<double>& v);
// ||x - y|| / ||y|| (denominator 1 when y is zero); infinity when the sizes
// differ (say, a reference that could not be computed).
double rel_diff(const std::vector<double>& x, const std::vector<double>& y);

// Host variables: the real sparse matrix t, and v as a column.
host::sim::Variable host_sparse(const Triplets& t);
host::sim::Variable host_column(const std::vector<double>& v);

}  // namespace vantra_test

#endif
