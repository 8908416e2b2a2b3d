// The solve with the chosen method: the BA-GMRES or AB-GMRES template with the
// chosen map B and restart length, or column-scaled CGLS, in the stages of
// staged_solve.h (for a tall A a short column-scaled pilot first).
#include "lsq/maps.h"
#include "lsq/staged_solve.h"
#include "lsq/vantralsq.h"
#include "solvers/gmresab.h"
#include "solvers/gmresba.h"
#include "solvers/hessenberg_storage.h"

namespace vantra {
namespace lsq {

int LsqSolver::run(LsqMethod method, const MV_Vector_double& b, MV_Vector_double& x, int restart,
                   int& iterations, double& estimate, SolveReport& report) const {
  if (method == LsqMethod::ScaledCGLS || method == LsqMethod::Cgls) {
    estimate = options_.tol;
    return run_cgls(method, A_, x, b, column_weight_, iterations, estimate, report);
  }
  if (method == LsqMethod::FactoredCGLS) {
    estimate = options_.tol;
    return run_cgls(method, A_, x, b, factor_, iterations, estimate, report);
  }
  // Columns of H are made as the steps reach them: a long restart length
  // costs nothing for the steps a solve does not take.
  PackedHessenberg H(restart > 0 ? restart : 1);
  estimate = options_.tol;
  double time = 0.0;
  const long long t0 = gmres_detail::millisecond_clock();
  switch (method) {
    case LsqMethod::NrsorBA: {
      const NrsorMap B(A_.columns(), column_scale_, coloured_ ? &colouring_ : nullptr,
                       plan_.omega, plan_.nin, options_.threads);
      return gmres_detail::ba_gmres(A_, x, b, B, H, restart, iterations, estimate, time, t0,
                                    &report, kKeepCycle);
    }
    case LsqMethod::ScaledAB:
    case LsqMethod::AB: {
      // Unit scales make the map A^T u exactly.
      const RowScaledMap B(A_, method == LsqMethod::AB ? unit_rows_ : row_scale_);
      return gmres_detail::ab_gmres(A_, x, b, B, H, restart, iterations, estimate, time, t0,
                                    false, &report, lsq::kLookAB);
    }
    case LsqMethod::FactoredAB: {
      const FactoredRowMap B(A_, factor_);
      return gmres_detail::ab_gmres(A_, x, b, B, H, restart, iterations, estimate, time, t0,
                                    false, &report, lsq::kLookAB);
    }
    case LsqMethod::None: {
      // No row or no column: every x is a least-squares solution (A^T r is
      // empty or zero), so x0 is returned as it is.
      report.outcome = Outcome::Converged;
      report.iterations = 0;
      iterations = 0;
      return 0;
    }
    case LsqMethod::ScaledBA:
    case LsqMethod::ScaledCGLS:
    case LsqMethod::Cgls:
    case LsqMethod::FactoredCGLS: break;
  }
  const ColumnScaledMap B(A_, column_scale_);
  return gmres_detail::ba_gmres(A_, x, b, B, H, restart, iterations, estimate, time, t0, &report,
                                kKeepCycle);
}

int LsqSolver::solve(const MV_Vector_double& b, MV_Vector_double& x, int& iterations,
                     double& estimate, SolveReport& report, LsqMethod* used) const {
  auto stage = [&](LsqMethod method, int restart, int& its, SolveReport& stage_report) {
    return run(method, b, x, restart, its, estimate, stage_report);
  };
  KeptX<MV_Vector_double> keep{x, {}, {}};
  auto planned = [&](int& its, SolveReport& stage_report, LsqMethod* stage_used) {
    return staged_solve(plan_, options_.tol, stage, [this] { plan_rest(); }, keep, its,
                        stage_report, stage_used);
  };
  if (!plan_.factor) return planned(iterations, report, used);
  // Tall: factored-cgls, then scaled-cgls; wide: factored-ab, then the
  // plan's AB-GMRES, or CGLS when the residual is too long for its basis.
  const LsqMethod factored = wide_ ? LsqMethod::FactoredAB : LsqMethod::FactoredCGLS;
  const LsqMethod fallback =
      !wide_ ? LsqMethod::ScaledCGLS : plan_.pilot ? LsqMethod::Cgls : LsqMethod::ScaledAB;
  // The helper ends with the solve, whichever way it ends (end_factor_helper).
  struct EndHelper {
    const LsqSolver* solver;
    ~EndHelper() { solver->end_factor_helper(); }
  } end_helper{this};
  return factored_solve(plan_, options_.tol, factored_, factored, fallback, planned, stage,
                        [this](long long step, double steps_left) {
                          return make_factor(step, steps_left);
                        },
                        iterations, report, used);
}

}  // namespace lsq
}  // namespace vantra
