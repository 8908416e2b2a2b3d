// The matrix C from which the RIF and Greville commands build their
// preconditioner: A itself (as compressed columns) when A has at least as many
// rows as columns, else Aᵀ, whose compressed-column arrays are exactly A's
// compressed-row arrays (no reordering).
#ifndef VANTRA_API_PRECOND_OPERAND_H
#define VANTRA_API_PRECOND_OPERAND_H

#include "sparse/compcol_double.h"
#include "sparse/comprow_double.h"

namespace vantra {

inline CompCol_Mat_double preconditioner_operand(const CompRow_Mat_double& A) {
  const int m = A.dim(0);
  const int n = A.dim(1);
  if (m >= n) return CompCol_Mat_double(A);
  const int nz = A.NumNonzeros();
  static const double no_value = 0.0;
  static const int no_index = 0;
  // A's row pointers become C's column pointers, its column indices C's row indices.
  return CompCol_Mat_double(n, m, nz, nz > 0 ? &A.val(0) : &no_value,
                            nz > 0 ? &A.col_ind(0) : &no_index, &A.row_ptr(0), 0);
}

}  // namespace vantra

#endif
