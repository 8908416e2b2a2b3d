// The maps z = B u of the automatic solver, for the BA-GMRES and AB-GMRES
// templates (B is n x m):
//   NR-SOR     B u = z after nin SOR sweeps on min ||u - A z||_2 from z = 0
//              (inner iterations on the normal equations A^T A z = A^T u),
//   columns    B u = D^-2 A^T u,    D   = diag(||a_j||)  (column scaling),
//   rows       B u = A^T D_r^-2 u,  D_r = diag(||row_i||) (row scaling, AB),
//   factored   B u = A^T M u,       M ~ (A A^T)^-1 from the factor of the
//                                   row-scaled A A^T (normal_factor.h; AB).
// Empty columns and zero rows get a zero scale: they never enter z.
#ifndef VANTRA_LSQ_MAPS_H
#define VANTRA_LSQ_MAPS_H

#include <vector>

#include "lsq/colouring.h"
#include "lsq/lsq_operator.h"
#include "lsq/normal_factor.h"
#include "sparse/vantramat.h"

namespace vantra {
namespace lsq {

// 1 / ||a_j||_2 of every column, 0 for an empty one; a norm whose plain sum
// of squares under- or overflows is rescaled, so any finite nonzero column
// has a finite reciprocal norm as long as that norm is representable. The
// squares are summed in the rows' order, in two parts by row number.
std::vector<double> reciprocal_column_norms(const CompCol_Mat_double& C);
// The same values (the same bits) from the compressed rows, on the calling
// thread.
std::vector<double> reciprocal_column_norms(const CompRow_Mat_double& R);
// 1 / ||row_i||_2 of every row, 0 for a zero row.
std::vector<double> reciprocal_row_norms(const CompRow_Mat_double& R);

// One NR-SOR sweep on min ||u - A z||, keeping r = u - A z: for every column j
// in the sweep order, d = a_j . r (stored order), delta = omega (d s_j) s_j
// with s_j = 1 / ||a_j||, z_j += delta, r -= delta a_j. The order is the
// natural one (colouring null) or the colours in turn; within a colour the
// columns share no row, so they are updated in parallel on `threads` threads
// (0: the libraries' count, vantra::thread_count()) and the result is the same
// for every thread count.
void nrsor_sweep(const CompCol_Mat_double& C, const std::vector<double>& inv_norms, double omega,
                 const ColumnColouring* colouring, int threads, double* r, double* z);

class NrsorMap {
 public:
  static constexpr bool is_transpose = false;
  NrsorMap(const CompCol_Mat_double& C, const std::vector<double>& inv_norms,
           const ColumnColouring* colouring, double omega, int nin, int threads)
      : C_(C), s_(inv_norms), colouring_(colouring), omega_(omega), nin_(nin),
        threads_(threads), r_(C.dim(0), 0.0) {}

  MV_Vector_double operator()(const MV_Vector_double& u) const {
    MV_Vector_double z(C_.dim(1), 0.0);
    for (int i = 0; i < u.size(); ++i) r_[i] = u[i];
    for (int s = 0; s < nin_; ++s) nrsor_sweep(C_, s_, omega_, colouring_, threads_, r_.data(), z.data());
    return z;
  }

 private:
  const CompCol_Mat_double& C_;
  const std::vector<double>& s_;
  const ColumnColouring* colouring_;
  double omega_;
  int nin_;
  int threads_;
  mutable MV_Vector_double r_;  // u - A z, the work vector of one application
};

class ColumnScaledMap {
 public:
  static constexpr bool is_transpose = false;
  ColumnScaledMap(const LsqOperator& A, const std::vector<double>& inv_norms)
      : A_(A), s_(inv_norms) {}
  static constexpr bool scales_normal = true;
  MV_Vector_double operator()(const MV_Vector_double& u) const { return from_normal(A_.trans_mult(u)); }
  // D^-2 g for g = A^T u.
  MV_Vector_double from_normal(MV_Vector_double g) const {
    for (int j = 0; j < g.size(); ++j) g[j] = (g[j] * s_[static_cast<std::size_t>(j)]) * s_[static_cast<std::size_t>(j)];
    return g;
  }

 private:
  const LsqOperator& A_;
  const std::vector<double>& s_;
};

class RowScaledMap {
 public:
  static constexpr bool is_transpose = false;
  RowScaledMap(const LsqOperator& A, const std::vector<double>& inv_row_norms)
      : A_(A), s_(inv_row_norms) {}
  MV_Vector_double operator()(const MV_Vector_double& u) const {
    MV_Vector_double w(u.size(), 0.0);
    for (int i = 0; i < u.size(); ++i) w[i] = (u[i] * s_[static_cast<std::size_t>(i)]) * s_[static_cast<std::size_t>(i)];
    return A_.trans_mult(w);
  }

 private:
  const LsqOperator& A_;
  const std::vector<double>& s_;
};

class FactoredRowMap {
 public:
  static constexpr bool is_transpose = false;
  FactoredRowMap(const LsqOperator& A, const NormalFactor& M) : A_(A), M_(M) {}
  MV_Vector_double operator()(const MV_Vector_double& u) const {
    MV_Vector_double w(u.size());  // every entry written by apply
    M_.apply(&u[0], &w[0]);
    return A_.trans_mult(w);
  }

 private:
  const LsqOperator& A_;
  const NormalFactor& M_;
};

}  // namespace lsq
}  // namespace vantra

#endif
