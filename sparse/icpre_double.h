// ICPreconditioner_double: incomplete Cholesky factorisation without fill,
// A ~ L L^T with L lower triangular on the pattern of the lower part of A.
// solve and trans_solve both return (L L^T)^-1 x.
#ifndef VANTRA_SPARSE_ICPRE_DOUBLE_H
#define VANTRA_SPARSE_ICPRE_DOUBLE_H

#include "mv/mv_vector_double.h"
#include "mv/mv_vector_int.h"
#include "sparse/compcol_double.h"
#include "sparse/comprow_double.h"
#include "sparse/sparse_storage.h"

class ICPreconditioner_double {
 public:
  // From the entries on and below the diagonal (columns of a CompCol matrix,
  // or the entries on and above it, read row by row, of a CompRow matrix).
  // A non-square matrix or a column without its diagonal is fatal; a
  // non-positive pivot gives undefined values, not an error.
  explicit ICPreconditioner_double(const CompCol_Mat_double& A);
  explicit ICPreconditioner_double(const CompRow_Mat_double& A);
  ICPreconditioner_double(const ICPreconditioner_double&) = default;
  ICPreconditioner_double& operator=(const ICPreconditioner_double&) = default;
  ~ICPreconditioner_double() = default;

  // x must have the order of the factor.
  MV_Vector_double solve(const MV_Vector_double& x) const;
  MV_Vector_double trans_solve(const MV_Vector_double& x) const;

 private:
  // L by columns: column k owns positions ptr(k) .. ptr(k+1)-1, row indices
  // ascending, diagonal first.
  vantra::sparse_detail::StoredTriangle l_;
  int dim_[2];
};

#endif
