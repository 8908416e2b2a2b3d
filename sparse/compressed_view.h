// Read-only view of a compressed matrix as outer vectors (columns of a
// CompCol_Mat_double, rows of a CompRow_Mat_double), with a structure check
// so that the preconditioner builders never index outside the arrays.
#ifndef VANTRA_SPARSE_COMPRESSED_VIEW_H
#define VANTRA_SPARSE_COMPRESSED_VIEW_H

#include "sparse/compcol_double.h"
#include "sparse/comprow_double.h"

namespace vantra {
namespace precond_detail {

struct CompressedView {
  int outer;          // number of stored vectors
  int inner;          // range of the index values: 0 .. inner-1
  int nz;             // stored count
  const int* ptr;     // outer + 1 pointers (nullptr when outer == 0)
  const int* ind;     // nz index values (nullptr when nz == 0)
  const double* val;  // nz values

  int begin(int i) const { return ptr[i]; }
  int end(int i) const { return ptr[i + 1]; }
};

// Columns of A; index values are row numbers.
CompressedView columns_of(const CompCol_Mat_double& A);
// Rows of A; index values are column numbers.
CompressedView rows_of(const CompRow_Mat_double& A);

// Pointers from 0, non-decreasing, up to nz; every index value inside
// 0 .. inner-1. Otherwise reports "<who>: inconsistent matrix structure."
// through the library's fatal path.
void check_structure(const CompressedView& v, const char* who);

}  // namespace precond_detail
}  // namespace vantra

#endif
