// The solve with the chosen method: the BA-GMRES or AB-GMRES template with the
// chosen map B and restart length. For nrsor-ba a pilot comes first:
// column-scaled BA-GMRES from x0, kPilotCheck steps, and on to kPilotSteps
// when its measure falls fast enough to meet the tolerance by then
// (pilot_promising). When it
// converges, its x is the answer (some matrices have the few clustered
// singular values that make such GMRES converge at once, and NR-SOR would
// spread them), and NR-SOR is never planned; otherwise NR-SOR is planned
// (plan.cpp) and BA-GMRES with it goes on from the pilot's iterate, so its
// work is not lost.
#include <algorithm>
#include <cmath>

#include "lsq/maps.h"
#include "lsq/vantralsq.h"
#include "solvers/gmresab.h"
#include "solvers/gmresba.h"

namespace vantra {
namespace lsq {
namespace {

// Steps of the column-scaled pilot: it looks at its measure after
// kPilotCheck steps and takes at most kPilotSteps.
constexpr int kPilotCheck = 12;
constexpr int kPilotSteps = 40;

// True when the pilot's measure, falling on from step kPilotCheck at the rate
// of its last kPilotCheck / 2 steps (from `half` to `measure`), meets `tol`
// within kPilotSteps. (GMRES on these problems slows down as it goes, so the
// later rate is the one that predicts.)
bool pilot_promising(double half, double measure, double tol) {
  if (!(measure < 1.0) || !(half > 0.0)) return false;
  if (!(measure > 0.0)) return true;
  const double per_step = std::log(measure / half) / (kPilotCheck / 2);
  return std::log(measure) + per_step * (kPilotSteps - kPilotCheck) < std::log(tol);
}

// BA stages look at the true measure within a cycle when the trigger holds,
// and go on with the basis when it does not meet the test yet (the scaled
// and NR-SOR measures lag the true one by a ratio that changes as the solve
// goes; solvers/gmresba.h).
constexpr bool kKeepCycle = true;

// Appends what a stage reported: its history and its steps.
void append_stage(SolveReport& into, SolveReport& stage) {
  into.history.insert(into.history.end(), stage.history.begin(), stage.history.end());
  into.outcome = stage.outcome;
}

// A stage's report: the caller's time limit, clock and progress callback,
// its iterations numbered after the `done` ones of earlier stages.
SolveReport stage_of(const SolveReport& caller, long long done) {
  SolveReport stage;
  stage.time_limit = caller.time_limit;
  stage.start = caller.start;
  if (caller.progress) {
    const ProgressCallback& progress = caller.progress;
    stage.progress = [&progress, done](long long it, double measure, double seconds) {
      return progress(done + it, measure, seconds);
    };
  }
  return stage;
}

}  // namespace

int LsqSolver::run(LsqMethod method, const MV_Vector_double& b, MV_Vector_double& x, int restart,
                   int& iterations, double& estimate, SolveReport& report) const {
  MV_ColMat_double H(restart + 1, restart > 0 ? restart : 1, 0.0);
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
    case LsqMethod::ScaledAB: {
      const RowScaledMap B(A_.columns(), row_scale_);
      return gmres_detail::ab_gmres(A_, x, b, B, H, restart, iterations, estimate, time, t0,
                                    false, &report);
    }
    case LsqMethod::None: {
      // No row or no column: every x is a least-squares solution (A^T r is
      // empty or zero), so x0 is returned as it is.
      report.outcome = Outcome::Converged;
      report.iterations = 0;
      iterations = 0;
      return 0;
    }
    case LsqMethod::ScaledBA: break;
  }
  const ColumnScaledMap B(A_.columns(), column_scale_);
  return gmres_detail::ba_gmres(A_, x, b, B, H, restart, iterations, estimate, time, t0, &report,
                                kKeepCycle);
}

int LsqSolver::solve(const MV_Vector_double& b, MV_Vector_double& x, int& iterations,
                     double& estimate, SolveReport& report, LsqMethod* used) const {
  const bool pilot = plan_.method == LsqMethod::NrsorBA && plan_.maxit > 4 * kPilotSteps;
  if (!pilot) {
    if (plan_.method == LsqMethod::NrsorBA) plan_nrsor();
    if (used != nullptr) *used = plan_.method;
    iterations = plan_.maxit;
    return run(plan_.method, b, x, plan_.restart, iterations, estimate, report);
  }
  // The column-scaled pilot; x keeps its best iterate either way. Its own
  // cut after kPilotCheck steps is told apart from the caller's stop.
  SolveReport first = stage_of(report, 0);
  bool cut = false;
  double half = 0.0;  // the measure after kPilotCheck / 2 steps
  const ProgressCallback caller = first.progress;
  const double tol = options_.tol;
  first.progress = [&caller, &cut, &half, tol](long long it, double measure, double seconds) {
    if (caller && !caller(it, measure, seconds)) return false;
    if (it == kPilotCheck / 2) half = measure;
    if (it == kPilotCheck && !pilot_promising(half, measure, tol)) {
      cut = true;
      return false;
    }
    return true;
  };
  int its = kPilotSteps;
  int ret = run(LsqMethod::ScaledBA, b, x, kPilotSteps, its, estimate, first);
  const long long steps = static_cast<long long>(first.history.size());
  append_stage(report, first);
  const bool stopped = first.outcome == Outcome::TimeLimit ||
                       (first.outcome == Outcome::Stopped && !cut);
  if (ret == 0 || stopped) {
    iterations = its;
    report.iterations = its;
    if (used != nullptr) *used = LsqMethod::ScaledBA;
    return ret;
  }
  // NR-SOR (or, when its sweeps do not pay, the scaled map) goes on from the
  // pilot's iterate with the steps left.
  plan_nrsor();
  if (used != nullptr) *used = plan_.method;
  SolveReport rest = stage_of(report, steps);
  its = static_cast<int>(std::max<long long>(plan_.maxit - steps, 0));
  ret = run(plan_.method, b, x, plan_.restart, its, estimate, rest);
  append_stage(report, rest);
  iterations = static_cast<int>(std::min<long long>(steps + its, 2147483647LL));
  report.iterations = iterations;
  return ret;
}

}  // namespace lsq
}  // namespace vantra
