// A in two forms for the automatic solver: the caller's compressed rows for
// y = A x (one dot product per row; referenced, so A must outlive the
// operator) and a compressed-column copy for w = A^T r (one dot product per
// column) and for the NR-SOR sweeps. Both products gather, so each entry is
// summed in stored order, whatever the thread count of the kernels.
#ifndef VANTRA_LSQ_LSQ_OPERATOR_H
#define VANTRA_LSQ_LSQ_OPERATOR_H

#include "sparse/vantramat.h"

namespace vantra {
namespace lsq {

class LsqOperator {
 public:
  explicit LsqOperator(const CompRow_Mat_double& A) : rows_(A), cols_(A) {}

  int dim(int d) const { return rows_.dim(d); }
  int NumNonzeros() const { return rows_.NumNonzeros(); }
  double val(int k) const { return rows_.val(k); }

  // y = A x (x of size n), w = A^T r (r of size m).
  MV_Vector_double operator*(const MV_Vector_double& x) const { return rows_ * x; }
  MV_Vector_double trans_mult(const MV_Vector_double& r) const { return cols_.trans_mult(r); }

  const CompRow_Mat_double& rows() const { return rows_; }
  const CompCol_Mat_double& columns() const { return cols_; }

 private:
  const CompRow_Mat_double& rows_;
  CompCol_Mat_double cols_;
};

}  // namespace lsq
}  // namespace vantra

#endif
