// The maps z = B u of the distributed automatic solve (B is n x m), as in the
// single-process solver (lsq/maps.h), on the processes' blocks:
//   columns    B u = D^-2 A^T u      (the process's column norms)
//   rows       B u = A^T D_r^-2 u    (its row norms)
//   NR-SOR     B u = z after nin sweeps on min ||u - A z|| from z = 0, block
//              Jacobi across the processes: each sweeps its own columns in
//              SOR order against the residual at the rows they touch, its own
//              rows (kept in place) and ghost rows of other processes (a
//              copy); between sweeps the ghost changes are added at their
//              owners and the ghost rows read again (one exchange each way
//              per sweep, of the ghost rows only). On one process this is the
//              single-process sweep, in the same order of operations.
#ifndef VANTRA_DISTRIBUTED_DIST_MAPS_H
#define VANTRA_DISTRIBUTED_DIST_MAPS_H

#include <vector>

#include "distributed/dist_operator.h"
#include "lsq/colouring.h"

namespace vantra {
namespace dist {

class ColumnScaledMap {
 public:
  static constexpr bool is_transpose = false;
  static constexpr bool scales_normal = true;
  ColumnScaledMap(const DistOperator& A, const std::vector<double>& inv_norms)
      : A_(A), s_(inv_norms) {}
  Segment operator()(const Segment& u) const { return from_normal(A_.trans_mult(u)); }
  // D^-2 g for g = A^T u.
  Segment from_normal(Segment g) const;

 private:
  const DistOperator& A_;
  const std::vector<double>& s_;
};

class RowScaledMap {
 public:
  static constexpr bool is_transpose = false;
  RowScaledMap(const DistOperator& A, const std::vector<double>& inv_row_norms)
      : A_(A), s_(inv_row_norms) {}
  Segment operator()(const Segment& u) const;

 private:
  const DistOperator& A_;
  const std::vector<double>& s_;
};

class BlockNrsorMap {
 public:
  static constexpr bool is_transpose = false;
  // colouring: the sweep order of this process's columns (null: natural).
  BlockNrsorMap(const DistOperator& A, const std::vector<double>& inv_norms,
                const lsq::ColumnColouring* colouring, double omega, int nin, int threads);
  Segment operator()(const Segment& u) const;

 private:
  const DistOperator& A_;
  const std::vector<double>& s_;
  const lsq::ColumnColouring* colouring_;
  double omega_;
  int nin_;
  int threads_;
  bool alone_;                         // one process: no exchange at all
  mutable std::vector<double> r_;   // the residual at the touched rows (own, then ghost)
  mutable std::vector<double> r0_;  // its ghost part before a sweep
};

}  // namespace dist
}  // namespace vantra

#endif
