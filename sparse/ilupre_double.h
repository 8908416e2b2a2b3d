// Incomplete LU factorisations without fill, A ~ L U with L unit lower and U
// upper triangular on the pattern of A: CompCol_ILUPreconditioner_double keeps
// both factors by columns, CompRow_ILUPreconditioner_double by rows.
// solve(x) = U^-1 L^-1 x, trans_solve(x) = L^-T U^-T x.
#ifndef VANTRA_SPARSE_ILUPRE_DOUBLE_H
#define VANTRA_SPARSE_ILUPRE_DOUBLE_H

#include "mv/mv_vector_double.h"
#include "mv/mv_vector_int.h"
#include "sparse/compcol_double.h"
#include "sparse/comprow_double.h"
#include "sparse/sparse_storage.h"

// L: strictly lower part, unit diagonal not stored. U: diagonal and upper
// part, row indices ascending in each column, so the diagonal comes last.
// A diagonal entry the matrix does not store is kept in U as an explicit 0.
class CompCol_ILUPreconditioner_double {
 public:
  // A must be square (fatal otherwise); a zero pivot gives infinite or
  // undefined values, not an error.
  explicit CompCol_ILUPreconditioner_double(const CompCol_Mat_double& A);
  CompCol_ILUPreconditioner_double(const CompCol_ILUPreconditioner_double&) = default;
  CompCol_ILUPreconditioner_double& operator=(const CompCol_ILUPreconditioner_double&) = default;
  ~CompCol_ILUPreconditioner_double() = default;

  // x must have the order of the factors.
  MV_Vector_double solve(const MV_Vector_double& x) const;
  MV_Vector_double trans_solve(const MV_Vector_double& x) const;

 private:
  vantra::sparse_detail::StoredTriangle l_;  // L by columns
  vantra::sparse_detail::StoredTriangle u_;  // U by columns
  int dim_[2];
};

// As above by rows: column indices ascending in each row, so the diagonal is
// the first U entry of its row.
class CompRow_ILUPreconditioner_double {
 public:
  explicit CompRow_ILUPreconditioner_double(const CompRow_Mat_double& A);
  CompRow_ILUPreconditioner_double(const CompRow_ILUPreconditioner_double&) = default;
  CompRow_ILUPreconditioner_double& operator=(const CompRow_ILUPreconditioner_double&) = default;
  ~CompRow_ILUPreconditioner_double() = default;

  MV_Vector_double solve(const MV_Vector_double& x) const;
  MV_Vector_double trans_solve(const MV_Vector_double& x) const;

 private:
  vantra::sparse_detail::StoredTriangle l_;  // L by rows
  vantra::sparse_detail::StoredTriangle u_;  // U by rows
  int dim_[2];
};

#endif
