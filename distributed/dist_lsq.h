// The automatic least-squares solve on a distributed matrix: the choice
// rules of the single-process solver (lsq/, doc/lsq.md) applied to the whole
// of A, the maps of dist_maps.h, and the same BA-GMRES and AB-GMRES
// templates (and CGLS), stopping tests, outcomes and history, run on every
// process with the reductions completed over all of them. The decisions that
// shape the iteration (method, nin, ω, restart, limit) are taken from global
// values, so every process takes the same ones; only the sweep order of a
// process's own columns (its colouring) is decided from its block.
#ifndef VANTRA_DISTRIBUTED_DIST_LSQ_H
#define VANTRA_DISTRIBUTED_DIST_LSQ_H

#include <vector>

#include "distributed/dist_maps.h"
#include "distributed/dist_operator.h"
#include "lsq/vantralsq.h"
#include "solvers/solve_report.h"

namespace vantra {
namespace dist {

class DistLsqSolver {
 public:
  // Collective: plans the solves with A. options.memory_limit is the budget
  // of one process.
  DistLsqSolver(const DistOperator& A, const lsq::LsqOptions& options);
  DistLsqSolver(const DistLsqSolver&) = delete;
  DistLsqSolver& operator=(const DistLsqSolver&) = delete;

  // The plan; colours is the largest count of any process (0: natural order
  // everywhere). As for LsqSolver, the part after the pilot is filled by the
  // first solve whose pilot does not converge.
  const lsq::LsqPlan& plan() const { return plan_; }

  // Collective: solves for b from x (x0 on entry), as LsqSolver::solve.
  int solve(const Segment& b, Segment& x, int& iterations, SolveReport& report,
            lsq::LsqMethod* used = nullptr) const;

 private:
  int run(lsq::LsqMethod method, const Segment& b, Segment& x, int restart, int& iterations,
          SolveReport& report) const;
  // Collective: the part of the plan after the pilot, made once (as
  // LsqSolver's).
  void plan_rest() const;
  int restart_for(lsq::LsqMethod method) const;

  const DistOperator& A_;
  lsq::LsqOptions options_;
  std::vector<double> column_scale_;  // this process's columns
  std::vector<double> row_scale_;     // this process's rows
  std::vector<double> unit_rows_;     // plain AB-GMRES: ones for the same rows
  // Filled by plan_rest when a solve first needs it.
  mutable std::vector<double> column_weight_;  // 1 / ||a_j||^2 (scaled-cgls)
  mutable bool rest_pending_ = false;
  mutable lsq::ColumnColouring colouring_;
  mutable bool coloured_ = false;
  mutable lsq::LsqPlan plan_;
};

// relres = ||b - A x|| / ||b|| and nrel = ||A^T (b - A x)|| / ||A^T b|| of x,
// recomputed (a zero denominator: 0 when the numerator is 0 too, else NaN).
struct Measures {
  double relres = 0.0;
  double nrel = 0.0;
};
Measures measures(const DistOperator& A, const Segment& b, const Segment& x);

}  // namespace dist
}  // namespace vantra

#endif
