// A sparse Cholesky factor of a scaled normal matrix, as a preconditioner:
//   columns  G = S A^T A S  (n x n, S = diag(s) of the columns),
//   rows     G = S A A^T S  (m x m, S of the rows),
// P G P^T = L L^T with P a minimum-degree order (min_degree.h), L computed
// by supernodes (supernodes.h) and kept by columns. M = S P^T
// L^-T L^-1 P S is then close to (A^T A)^-1 (or (A A^T)^-1): with it CGLS or
// GMRES needs a few steps where the plain iteration needs hundreds on an
// ill-conditioned A, since the iteration still uses A itself, the squared
// condition of G costs only accuracy of the factor, never of the answer.
// A pivot that falls below kDependentPivot of its diagonal (a column, or
// row, within about 1e-6 of the span of those before it, or an empty one)
// is dropped: it becomes 1 and its column of L is cleared, so M stays
// positive definite (on the nonempty columns) and the preconditioned
// iteration still reaches every column; each dropped column may cost it a
// step or two. (M made zero there instead would hold x's entry fixed, which
// stalls the iteration above a tight tolerance when the column was
// dependent only nearly: `bayer10` at 1e-10. A larger threshold, 1e-10,
// took pivots of independent columns of an ill-conditioned A for dependent
// ones: 9 factored steps on `bayer10` instead of 1.)
#ifndef VANTRA_LSQ_NORMAL_FACTOR_H
#define VANTRA_LSQ_NORMAL_FACTOR_H

#include <atomic>
#include <memory>
#include <vector>

#include "lsq/min_degree.h"
#include "mv/mv_pooled.h"
#include "sparse/vantramat.h"

namespace vantra {
namespace lsq {

constexpr double kDependentPivot = 1e-12;

class NormalFactor {
 public:
  NormalFactor();
  ~NormalFactor();
  NormalFactor(NormalFactor&&) noexcept;
  NormalFactor& operator=(NormalFactor&&) noexcept;

  // Factors G for A given in both forms (R its rows, C its columns; columns
  // true: A^T A, else A A^T) with the scales s (one per column, or per row).
  // False, with the factor left empty, when G or L has an entry that is not
  // finite, or when G, the order or L would exceed the limits (G's entries
  // are bounded by max_entries as well, and the products that form it, the
  // sum of the squared lengths of the rows, or of the columns, by a quarter
  // of max_work): analyse, then finish when numeric_work() is within
  // limits.max_work. Throws std::bad_alloc when memory runs out.
  bool factor(const CompRow_Mat_double& R, const CompCol_Mat_double& C, bool columns,
              const std::vector<double>& s, const FactorLimits& limits);

  // factor() in two halves. analyse makes G, its order and L's pattern
  // within the limits but for the factorisation's own work, which it
  // measures (numeric_work); finish then computes L. search_work() is the
  // larger of the search's work and four times G's products, known in
  // full after an analysis, and at least more than limits.max_work after
  // one that gave up on work. Both are false, with the factor left empty,
  // when they do not make it; refused() then tells whether no larger work
  // limit would do (too many entries, an entry that is not finite), and
  // after `stop` became true it is false.
  bool analyse(const CompRow_Mat_double& R, const CompCol_Mat_double& C, bool columns,
               const std::vector<double>& s, const FactorLimits& limits);
  bool finish(const std::atomic<bool>* stop = nullptr);
  bool analysed() const { return analysis_ != nullptr; }
  double search_work() const { return search_work_; }
  double numeric_work() const { return numeric_work_; }
  bool refused() const { return refused_; }

  // out = M g (g and out of size(); they may not overlap).
  void apply(const double* g, double* out) const;

  int size() const { return static_cast<int>(order_.size()); }
  long long entries() const { return static_cast<long long>(rows_.size()); }
  int dropped() const { return dropped_; }

 private:
  struct Analysis;
  std::unique_ptr<Analysis> analysis_;  // between analyse and finish
  double search_work_ = 0.0;
  double numeric_work_ = 0.0;
  bool refused_ = false;
  std::vector<int> order_;      // P: order_[k] is the k-th pivot
  // (In the dense layer's pool, as G and the supernodes' blocks: a later
  // factor of the same size finds them mapped.)
  mv_detail::PooledVector<long long> ptr_;  // L by columns, its nonzeros strictly
  mv_detail::PooledVector<int> rows_;       // below the diagonal (rows: positions
  mv_detail::PooledVector<double> val_;     // in the order)
  mv_detail::PooledVector<double> diag_;    // L's diagonal (1 for a dropped pivot)
  std::vector<double> scale_;
  int dropped_ = 0;
  mutable std::vector<double> work_;
};

// z = M s: the preconditioning step of CGLS (solvers/cgls.h).
inline void scale_into(MV_Vector_double& z, const MV_Vector_double& s, const NormalFactor& M) {
  M.apply(&s[0], &z[0]);
}

}  // namespace lsq
}  // namespace vantra

#endif
