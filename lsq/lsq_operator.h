// A for the automatic solver: the caller's compressed rows for y = A x (one
// dot product per row; referenced, so A must outlive the operator) and, made
// when first needed, a compressed-column copy for w = A^T r (one dot product
// per column) and for the NR-SOR sweeps. On one thread the first
// kScatterProducts products A^T r scatter over the rows instead: the copy
// costs three to five products, and a scatter a third to a half more than
// the gather, so a solve of a few steps is done before the copy would pay
// (measured: 16 rather than 8 took `ash958`, 9 products, from 34 to 31 us
// and cost `well1850`, 650 products, 2 %). Rows of at most kShortRowEntries
// entries on average are the exception: their scatter pays for every row's
// loop and for the sums that neighbouring rows add to the same column, while
// their columns are long enough to be gathered two at a time, so the copy is
// made for the first product (`ash958`, two entries per row, 9 products:
// 76 -> 68 us; `mahindas`, six, 3 products: 48 -> 72 us with the copy).
// Either way each entry of a product is summed in the rows' order (the copy
// keeps it within each column), so the results are the same bits for every
// thread count and whichever way the product went.
#ifndef VANTRA_LSQ_LSQ_OPERATOR_H
#define VANTRA_LSQ_LSQ_OPERATOR_H

#include <memory>

#include "common/vantra_threads.h"
#include "solvers/gmres_common.h"
#include "sparse/vantramat.h"

namespace vantra {
namespace lsq {

class LsqOperator {
 public:
  explicit LsqOperator(const CompRow_Mat_double& A)
      : rows_(A),
        short_rows_(static_cast<double>(A.NumNonzeros()) <=
                    kShortRowEntries * static_cast<double>(A.dim(0))) {}

  int dim(int d) const { return rows_.dim(d); }
  int NumNonzeros() const { return rows_.NumNonzeros(); }
  double val(int k) const { return rows_.val(k); }

  // y = A x (x of size n), w = A^T r (r of size m).
  MV_Vector_double operator*(const MV_Vector_double& x) const { return rows_ * x; }
  MV_Vector_double trans_mult(const MV_Vector_double& r) const {
    if (cols_ == nullptr && !threaded() && !short_rows_ && scattered_ < kScatterProducts) {
      ++scattered_;
      return rows_.trans_mult(r);
    }
    return columns().trans_mult(r);
  }
  static constexpr int kScatterProducts = 16;
  static constexpr double kShortRowEntries = 2.5;

  // True when the products run on several threads (the columns are made
  // for them).
  bool threaded() const { return threads_for(rows_.NumNonzeros(), kEntriesPerThread) > 1; }

  // ||A||_F, as gmres_detail::frobenius_norm finds it, worked out at the
  // first call: the residual tests of every stage and every right-hand side
  // read it.
  double frobenius() const {
    if (frobenius_ < 0.0) frobenius_ = gmres_detail::frobenius_norm(rows_);
    return frobenius_;
  }

  const CompRow_Mat_double& rows() const { return rows_; }
  // The compressed columns, made at the first call. Throws std::bad_alloc
  // when memory runs out.
  const CompCol_Mat_double& columns() const {
    if (cols_ == nullptr) cols_.reset(new CompCol_Mat_double(rows_));
    return *cols_;
  }

 private:
  const CompRow_Mat_double& rows_;
  const bool short_rows_;  // at most kShortRowEntries entries a row on average
  mutable std::unique_ptr<const CompCol_Mat_double> cols_;
  mutable int scattered_ = 0;  // products A^T r done by scattering
  mutable double frobenius_ = -1.0;  // -1: not worked out yet
};

// The solvers' ||A||_F (found by argument-dependent lookup before their
// template): the operator's, worked out once.
inline double frobenius_norm(const LsqOperator& A) { return A.frobenius(); }

}  // namespace lsq
}  // namespace vantra

#endif
