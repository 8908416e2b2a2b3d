// Small matrices shared by the sparse class tests.
#ifndef VANTRA_TESTS_SPARSE_FIXTURES_H
#define VANTRA_TESTS_SPARSE_FIXTURES_H

#include <vector>

#include "sparse/vantramat.h"

// 3 x 4 matrix
//   [ 1 0 2 0 ]
//   [ 0 0 3 4 ]
//   [ 5 0 0 6 ]
// in compressed rows, each row listing its columns out of order.
inline CompRow_Mat_double small_row_matrix() {
  const double val[6] = {2, 1, 4, 3, 6, 5};
  const int ptr[4] = {0, 2, 4, 6};
  const int col[6] = {2, 0, 3, 2, 3, 0};
  return CompRow_Mat_double(3, 4, 6, val, ptr, col, 0);
}

inline std::vector<double> as_vector(const MV_Vector_double& x) {
  return std::vector<double>(x.data(), x.data() + x.size());
}

#endif
