// The stages of an automatic solve, shared by every back end that runs the
// plan: the chosen method alone, or, for nrsor-ba, a short column-scaled
// pilot first. When the pilot converges, its x is the answer (some matrices
// have the few clustered singular values that make such GMRES converge at
// once, and NR-SOR would spread them); otherwise NR-SOR BA-GMRES goes on from
// the pilot's iterate with the steps left, so the pilot's work is not lost.
#ifndef VANTRA_LSQ_STAGED_SOLVE_H
#define VANTRA_LSQ_STAGED_SOLVE_H

#include <algorithm>

#include "lsq/vantralsq.h"
#include "solvers/solve_report.h"

namespace vantra {
namespace lsq {

// Steps the column-scaled pilot takes.
constexpr int kPilotSteps = 12;

namespace staged_detail {

// Appends what a stage reported: its history and its outcome.
inline void append_stage(SolveReport& into, SolveReport& stage) {
  into.history.insert(into.history.end(), stage.history.begin(), stage.history.end());
  into.outcome = stage.outcome;
}

// A stage's report: the caller's time limit, clock and progress callback,
// its iterations numbered after the `done` ones of earlier stages.
inline SolveReport stage_of(const SolveReport& caller, long long done) {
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

}  // namespace staged_detail

// Runs the plan with run(method, restart, iterations, report) -> 0 when
// converged, which solves one stage from the current x (iterations: the
// limit in, the steps taken out). iterations receives the steps of all
// stages, report their outcome and history, *used (when not null) the
// method that produced x.
template <class Run>
int staged_solve(const LsqPlan& plan, Run run, int& iterations, SolveReport& report,
                 LsqMethod* used) {
  if (used != nullptr) *used = plan.method;
  const bool pilot = plan.method == LsqMethod::NrsorBA && plan.maxit > 4 * kPilotSteps;
  if (!pilot) {
    iterations = plan.maxit;
    return run(plan.method, plan.restart, iterations, report);
  }
  // The column-scaled pilot; x keeps its best iterate either way.
  SolveReport first = staged_detail::stage_of(report, 0);
  int its = kPilotSteps;
  int ret = run(LsqMethod::ScaledBA, kPilotSteps, its, first);
  const long long steps = static_cast<long long>(first.history.size());
  staged_detail::append_stage(report, first);
  if (ret == 0 || first.outcome == Outcome::TimeLimit || first.outcome == Outcome::Stopped) {
    iterations = its;
    report.iterations = its;
    if (used != nullptr) *used = LsqMethod::ScaledBA;
    return ret;
  }
  // NR-SOR goes on from the pilot's iterate with the steps left.
  SolveReport rest = staged_detail::stage_of(report, steps);
  its = static_cast<int>(std::max<long long>(plan.maxit - steps, 0));
  ret = run(LsqMethod::NrsorBA, plan.restart, its, rest);
  staged_detail::append_stage(report, rest);
  iterations = static_cast<int>(std::min<long long>(steps + its, 2147483647LL));
  report.iterations = iterations;
  return ret;
}

}  // namespace lsq
}  // namespace vantra

#endif
