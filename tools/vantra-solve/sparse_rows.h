// A in compressed rows, as the tool hands it to the host and recomputes
// residuals with it: r = b - A x and A^T r.
#ifndef VANTRA_TOOLS_VANTRA_SOLVE_SPARSE_ROWS_H
#define VANTRA_TOOLS_VANTRA_SOLVE_SPARSE_ROWS_H

#include <vector>

#include "tools/vantra-solve/problem.h"

namespace vantra_solve {

struct SparseRows {
  int m = 0;
  int n = 0;
  std::vector<long long> ptr;  // m + 1 offsets
  std::vector<int> col;        // 0-based, ascending within a row
  std::vector<double> val;
  long long nnz() const { return static_cast<long long>(col.size()); }
};

// Orders the triplets by row, then column; values at a repeated position are
// summed in file order. Stored zeros are kept.
SparseRows to_sparse_rows(const Problem& p);

// y = A x (length m) and y = A^T x (length n), each sum in storage order.
std::vector<double> multiply(const SparseRows& a, const std::vector<double>& x);
std::vector<double> trans_multiply(const SparseRows& a, const std::vector<double>& x);

// Euclidean norm with scaling, so that large or tiny entries do not overflow.
double norm2(const std::vector<double>& v);

}  // namespace vantra_solve

#endif
