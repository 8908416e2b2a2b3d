// Least-squares problems of the side-by-side benchmark: the generated large
// tier (gradient operators of 3-D and 2-D grids, a tall random matrix, an
// ill-conditioned rank-deficient one) and matrix files of the shared corpus,
// each as compressed rows (0-based, columns ascending in every row) with a
// fixed right-hand side.
#ifndef VANTRA_BENCH_LSQ_PROBLEMS_H
#define VANTRA_BENCH_LSQ_PROBLEMS_H

#include <cstdint>
#include <string>
#include <vector>

namespace lsq_bench {

struct Problem {
  std::string name;
  int m = 0;
  int n = 0;
  std::vector<std::int64_t> ptr;  // m + 1 row pointers
  std::vector<int> col;
  std::vector<double> val;
  std::vector<double> b;  // m entries

  std::int64_t nnz() const { return ptr.empty() ? 0 : ptr.back(); }
};

// Forward-difference gradient of an n1 x n2 x n3 grid (n3 = 1: a 2-D grid):
// one row per pair of neighbours along each axis, entries -1 and +1. The
// constants span its null space. b is a fixed random vector.
Problem gradient_operator(const std::string& name, int n1, int n2, int n3);

// m x n with `per_row` entries per row at random columns (row i < n also
// holds column i, so no column is empty), values uniform in [-1, 1].
Problem random_tall(const std::string& name, int m, int n, int per_row);

// m x n random with per_row entries per row, column j scaled by
// 10^(-decades * j / n); the last n / 100 columns repeat the first n / 100,
// so the rank is n - n / 100.
Problem ill_conditioned_deficient(const std::string& name, int m, int n, int per_row,
                                  double decades);

// A corpus matrix file (Matrix Market coordinate, symmetric files expanded,
// or Harwell-Boeing) with b = A (1, ..., 1) + 0.01 * noise; false when the
// file is absent or unreadable. Duplicate entries are summed.
bool corpus_matrix(const std::string& path, Problem* p);

// ||A^T (b - A x)|| / ||A^T b|| and ||b - A x|| / ||b||, summed in order.
struct Measures {
  double nrel = 0.0;
  double relres = 0.0;
};
Measures true_measures(const Problem& p, const std::vector<double>& x);

}  // namespace lsq_bench

#endif
