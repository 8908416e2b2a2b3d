// DiagPreconditioner_double: Jacobi preconditioner M = diag(A); solve and
// trans_solve both return M^-1 x, element i being x[i] / a_ii.
#ifndef VANTRA_SPARSE_DIAGPRE_DOUBLE_H
#define VANTRA_SPARSE_DIAGPRE_DOUBLE_H

#include "mv/mv_vector_double.h"
#include "sparse/compcol_double.h"
#include "sparse/comprow_double.h"

class DiagPreconditioner_double {
 public:
  // Reciprocals of the diagonal, one per row of A. A zero or missing diagonal
  // entry is fatal.
  explicit DiagPreconditioner_double(const CompRow_Mat_double& A);
  explicit DiagPreconditioner_double(const CompCol_Mat_double& A);
  DiagPreconditioner_double(const DiagPreconditioner_double&) = default;
  DiagPreconditioner_double& operator=(const DiagPreconditioner_double&) = default;
  ~DiagPreconditioner_double() = default;

  // x must have one element per row of A.
  MV_Vector_double solve(const MV_Vector_double& x) const;
  MV_Vector_double trans_solve(const MV_Vector_double& x) const;

  // The stored reciprocal 1/a_ii; no range check.
  double& diag(int i) { return diag_(i); }
  const double& diag(int i) const { return diag_(i); }

 private:
  MV_Vector_double diag_;
};

#endif
