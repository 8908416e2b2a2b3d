// A^T of a compressed-row matrix A in compressed rows (that is, A in
// compressed columns), kept beside A so that A^T x can be summed column by
// column (a gather, one thread per column) instead of scattered row by row.
// Column j lists its entries in storage order of A (rows ascending, entries
// of one row in their order), so summing a column in that order repeats
// exactly the additions of the scatter.
#ifndef VANTRA_SPARSE_TRANSPOSED_COPY_H
#define VANTRA_SPARSE_TRANSPOSED_COPY_H

#include <memory>
#include <vector>

namespace vantra {
namespace sparse_detail {

struct TransposedCopy {
  std::vector<int> ptr;     // N + 1 column pointers
  std::vector<int> row;     // row of each entry
  std::vector<double> val;  // its value
};

// A^T for the M x N matrix with row pointers rp (M + 1, rp[0] = 0), column
// indices ci (0-based) and values v, or nullptr when the arrays are not a
// valid compressed-row structure (pointers decreasing, an index outside
// 0 .. N-1): such a matrix keeps the row-wise scatter.
std::shared_ptr<const TransposedCopy> transpose_rows(int M, int N, const int* rp, const int* ci,
                                                     const double* v);

}  // namespace sparse_detail
}  // namespace vantra

#endif
