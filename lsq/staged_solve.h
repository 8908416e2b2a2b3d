// The stages of an automatic solve, shared by every back end that runs the
// plan. When the plan is staged, a pilot comes first: column-scaled BA-GMRES
// (tall A whose columns fall in two colours: the nrsor-ba plan) or row-scaled
// AB-GMRES (wide A) from x0, kPilotCheck steps, and on to kPilotSteps when
// its measure falls fast enough to meet the tolerance by then
// (pilot_promising). When it converges, its x is the answer (a
// well-conditioned problem needs no NR-SOR), and nothing else is planned;
// otherwise the rest is planned (NR-SOR BA-GMRES, or CGLS for a wide A) and
// goes on from the pilot's iterate, so its work is not lost. The decisions
// read the rotations' estimates only, so they are the same for every thread
// and process count.
#ifndef VANTRA_LSQ_STAGED_SOLVE_H
#define VANTRA_LSQ_STAGED_SOLVE_H

#include <algorithm>
#include <cmath>

#include "lsq/vantralsq.h"
#include "solvers/cgls.h"
#include "solvers/solve_report.h"

namespace vantra {
namespace lsq {

// BA stages look at the true measure within a cycle when the trigger holds,
// and go on with the basis when it does not meet the test yet (the scaled
// and NR-SOR measures lag the true one by a ratio that changes as the solve
// goes; solvers/gmresba.h).
constexpr bool kKeepCycle = true;
// AB stages look at the true residual only when the estimate meets the
// trigger or every few steps, not at every step (solvers/gmresab.h).
constexpr bool kLookAB = true;

// Steps of the column-scaled pilot: it looks at its measure after
// kPilotCheck steps and takes at most kPilotSteps.
constexpr int kPilotCheck = 12;
constexpr int kPilotSteps = 40;

// True when the pilot's measure, falling on from step kPilotCheck at the rate
// of its last kPilotCheck / 2 steps (from `half` to `measure`), meets `tol`
// within kPilotSteps. (GMRES on these problems slows down as it goes, so the
// later rate is the one that predicts.)
inline bool pilot_promising(double half, double measure, double tol) {
  if (!(measure < 1.0) || !(half > 0.0)) return false;
  if (!(measure > 0.0)) return true;
  const double per_step = std::log(measure / half) / (kPilotCheck / 2);
  return std::log(measure) + per_step * (kPilotSteps - kPilotCheck) < std::log(tol);
}

// A CGLS stage (scaled-cgls, factored-cgls: judged as BA, on nrel; cgls: as
// AB, on relres or least squares) with the column weights w (or a
// preconditioner, solvers/cgls.h), from x; as run's stages.
template <class Matrix, class Vector, class Weights>
int run_cgls(LsqMethod method, const Matrix& A, Vector& x, const Vector& b,
             const Weights& w, int& iterations, double& estimate,
             SolveReport& report) {
  const gmres_detail::CglsTest test = method == LsqMethod::Cgls
                                          ? gmres_detail::CglsTest::Residual
                                          : gmres_detail::CglsTest::Normal;
  double time = 0.0;
  return gmres_detail::cgls(A, x, b, w, test, iterations, estimate, time,
                            gmres_detail::millisecond_clock(), &report);
}

// A wide A with the whole basis (no pilot) starts with row-scaled AB-GMRES;
// when its measure falls by less than kStallFall from step kPilotCheck / 2
// to step kPilotCheck, it is cut there, and plain AB-GMRES (B = A^T) runs from
// x0. That one goes on when at step kPilotCheck its measure is below the
// row-scaled one's; otherwise it is cut too and row-scaled AB-GMRES goes on
// from its own iterate of step kPilotCheck. Row scaling makes AB-GMRES
// converge faster on most wide problems, but on an inconsistent one whose
// row norms spread widely its iteration matrix A A^T D_r^-2 is far from
// symmetric and the residual falls slowly: `beacxc` (row norms from 3e-5 to
// 10) took 321 steps, plain AB-GMRES 61. Either keeps x in x0 + range(A^T).
constexpr double kStallFall = 1.5;

// What staged_solve asks of the x it solves for: keep(KeepX::...) saves x as
// the start or as the trial's iterate, or puts one of them back into x.
enum class KeepX { SaveStart, SaveTrial, Start, Trial };

// keep for a vector x of either back end.
template <class Vector>
struct KeptX {
  Vector& x;
  Vector start, trial;
  void operator()(KeepX what) {
    switch (what) {
      case KeepX::SaveStart: start = x; break;
      case KeepX::SaveTrial: trial = x; break;
      case KeepX::Start: x = start; break;
      case KeepX::Trial: x = trial; break;
    }
  }
};

namespace staged_detail {

// Appends what a stage reported: its history, its outcome and the true
// measures' vectors of its x.
inline void append_stage(SolveReport& into, SolveReport& stage) {
  into.history.insert(into.history.end(), stage.history.begin(), stage.history.end());
  into.outcome = stage.outcome;
  into.residual = std::move(stage.residual);
  into.normal = std::move(stage.normal);
  into.normal_of_b = std::move(stage.normal_of_b);
}

// A stage's report: the caller's time limit, clock, progress callback and
// wish for the true measures' vectors, its iterations numbered after the
// `done` ones of earlier stages.
inline SolveReport stage_of(const SolveReport& caller, long long done) {
  SolveReport stage;
  stage.keep_true_vectors = caller.keep_true_vectors;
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

// A stage watched at steps kPilotCheck / 2 and kPilotCheck: the measures
// there, and a cut at kPilotCheck when cut_if(half, measure) holds (told
// apart from the caller's own stop).
struct Watch {
  double half = 0.0;
  double at_check = 0.0;
  bool cut = false;
};

template <class CutIf>
ProgressCallback watched(const ProgressCallback& caller, Watch& w, CutIf cut_if) {
  return [&caller, &w, cut_if](long long it, double measure, double seconds) {
    if (caller && !caller(it, measure, seconds)) return false;
    if (it == kPilotCheck / 2) w.half = measure;
    if (it == kPilotCheck) {
      w.at_check = measure;
      if (cut_if(w.half, measure)) {
        w.cut = true;
        return false;
      }
    }
    return true;
  };
}

// One watched stage of `method` from the current x with the steps left:
// appended to report, its steps added to *steps. True when the solve ends
// with it (converged, stopped by the caller or out of time, or not cut).
template <class Run, class CutIf>
bool watched_stage(const LsqPlan& plan, Run& run, LsqMethod method, CutIf cut_if, Watch& w,
                   long long* steps, int* ret, SolveReport& report) {
  SolveReport stage = stage_of(report, *steps);
  const ProgressCallback caller = stage.progress;
  stage.progress = watched(caller, w, cut_if);
  int its = static_cast<int>(std::max<long long>(plan.maxit - *steps, 0));
  *ret = run(method, plan.restart, its, stage);
  *steps += static_cast<long long>(stage.history.size());
  append_stage(report, stage);
  const bool stopped =
      stage.outcome == Outcome::TimeLimit || (stage.outcome == Outcome::Stopped && !w.cut);
  return *ret == 0 || stopped || !w.cut;
}

// The wide plan with the whole basis (see kStallFall).
template <class Run, class Keep>
int wide_solve(const LsqPlan& plan, Run& run, Keep& keep, int& iterations, SolveReport& report,
               LsqMethod* used) {
  long long steps = 0;
  int ret = 1;
  auto done = [&](LsqMethod method) {
    iterations = static_cast<int>(std::min<long long>(steps, 2147483647LL));
    report.iterations = iterations;
    if (used != nullptr) *used = method;
    return ret;
  };
  keep(KeepX::SaveStart);
  Watch scaled;
  const auto stalled = [](double half, double measure) {
    return !(measure * kStallFall < half);
  };
  if (watched_stage(plan, run, LsqMethod::ScaledAB, stalled, scaled, &steps, &ret, report))
    return done(LsqMethod::ScaledAB);
  keep(KeepX::SaveTrial);
  keep(KeepX::Start);
  Watch plain;
  const double bar = scaled.at_check;
  const auto behind = [bar](double, double measure) { return !(measure < bar); };
  if (watched_stage(plan, run, LsqMethod::AB, behind, plain, &steps, &ret, report))
    return done(LsqMethod::AB);
  keep(KeepX::Trial);
  Watch rest;
  const auto never = [](double, double) { return false; };
  watched_stage(plan, run, LsqMethod::ScaledAB, never, rest, &steps, &ret, report);
  return done(LsqMethod::ScaledAB);
}

}  // namespace staged_detail

// The steps a CGLS whose measure went from `half` to `measure` over its last
// `steps` steps would still need, at that rate, to reach tol (at least 1;
// a measure that did not fall: `otherwise`).
inline double steps_to_tol(double half, double measure, double tol, int steps,
                           double otherwise) {
  if (!(measure > 0.0) || !(half > measure)) return otherwise;
  const double per_step = std::log(half / measure) / steps;
  return std::max(1.0, std::log(measure / tol) / per_step);
}

// Runs the plan. run(method, restart, iterations, report) -> 0 when converged
// solves one stage from the current x (iterations: the limit in, the steps
// taken out); plan_rest() plans what follows the pilot (for a tall A
// nrsor-ba's ω, nin, colours and restart; for a wide one cgls) and is called
// at most once, only when the pilot does not converge (for nrsor-ba also
// when there is no pilot). `plan` is read after it. A plan without a pilot
// (scaled-cgls, for instance) is one stage. iterations receives the steps of
// all stages, report their outcome and history, *used (when not null) the
// method that produced x. keep (see KeepX) is used for a wide A only.
template <class Run, class PlanRest, class Keep>
int staged_solve(const LsqPlan& plan, double tol, Run run, PlanRest plan_rest, Keep keep,
                 int& iterations, SolveReport& report, LsqMethod* used) {
  const bool wide = plan.method == LsqMethod::ScaledAB;
  const bool pilot = plan.pilot && plan.maxit > 4 * kPilotSteps;
  if (wide && !plan.pilot && plan.maxit > 4 * kPilotCheck)
    return staged_detail::wide_solve(plan, run, keep, iterations, report, used);
  if (!pilot) {
    if (plan.method == LsqMethod::NrsorBA) plan_rest();
    if (used != nullptr) *used = plan.method;
    iterations = plan.maxit;
    return run(plan.method, plan.restart, iterations, report);
  }
  // The pilot; x keeps its best iterate either way. Its own
  // cut after kPilotCheck steps is told apart from the caller's stop.
  SolveReport first = staged_detail::stage_of(report, 0);
  bool cut = false;
  double half = 0.0;  // the measure after kPilotCheck / 2 steps
  const ProgressCallback caller = first.progress;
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
  int ret = run(wide ? LsqMethod::ScaledAB : LsqMethod::ScaledBA, kPilotSteps, its, first);
  const long long steps = static_cast<long long>(first.history.size());
  staged_detail::append_stage(report, first);
  const bool stopped =
      first.outcome == Outcome::TimeLimit || (first.outcome == Outcome::Stopped && !cut);
  if (ret == 0 || stopped) {
    iterations = its;
    report.iterations = its;
    if (used != nullptr) *used = wide ? LsqMethod::ScaledAB : LsqMethod::ScaledBA;
    return ret;
  }
  // The rest of the plan goes on from the pilot's iterate with the steps
  // left.
  plan_rest();
  if (used != nullptr) *used = plan.method;
  SolveReport rest = staged_detail::stage_of(report, steps);
  its = static_cast<int>(std::max<long long>(plan.maxit - steps, 0));
  ret = run(plan.method, plan.restart, its, rest);
  staged_detail::append_stage(report, rest);
  iterations = static_cast<int>(std::min<long long>(steps + its, 2147483647LL));
  report.iterations = iterations;
  return ret;
}

// The plan with the factor of the scaled normal matrix tried on the way
// (LsqPlan::factor): planned(iterations, report, used) runs the plan as
// staged_solve does; at its steps kFactorPilot, kFactorLaterTry, kFactorRetry
// times that, and so on, when it has not converged, make_factor(step, the
// steps left at the rate from half that step) tries the factor. When it is
// made, the plan is cut there and `factored` (factored-cgls for a tall A,
// factored-ab for a wide one) goes on from its iterate; should that stop
// short of the test (a column or row dropped as dependent that was not
// quite), `fallback` goes on from its best x with the steps left. Otherwise
// the plan goes on uninterrupted. With a factor made by an earlier solve
// (`ready`), the factored stage starts from x0. run(method, restart,
// iterations, report) runs one stage, as staged_solve's.
template <class Planned, class Run, class MakeFactor>
int factored_solve(const LsqPlan& plan, double tol, bool ready, LsqMethod factored,
                   LsqMethod fallback, Planned planned, Run run, MakeFactor make_factor,
                   int& iterations, SolveReport& report, LsqMethod* used) {
  long long steps = 0;
  int ret = 1;
  auto stage = [&](LsqMethod method) {
    SolveReport part = staged_detail::stage_of(report, steps);
    int its = static_cast<int>(std::max<long long>(plan.maxit - steps, 0));
    const bool basis = method == LsqMethod::FactoredAB || method == LsqMethod::ScaledAB;
    ret = run(method, basis ? plan.restart : 0, its, part);
    steps += static_cast<long long>(part.history.size());
    staged_detail::append_stage(report, part);
    if (used != nullptr) *used = method;
    return ret == 0 || part.outcome == Outcome::TimeLimit || part.outcome == Outcome::Stopped ||
           steps >= plan.maxit;
  };
  auto done = [&]() {
    iterations = static_cast<int>(std::min<long long>(steps, 2147483647LL));
    report.iterations = iterations;
    return ret;
  };
  if (!ready) {
    bool cut = false;
    double half = 0.0;
    long long next_try = kFactorPilot;
    const long long maxit = plan.maxit;
    const ProgressCallback caller = report.progress;
    report.progress = [&](long long it, double measure, double seconds) {
      if (caller && !caller(it, measure, seconds)) return false;
      if (it == next_try / 2) half = measure;
      if (it == next_try && maxit > it) {
        next_try = std::max(next_try * kFactorRetry, kFactorLaterTry);
        const double left = static_cast<double>(maxit - it);
        const double needed =
            steps_to_tol(half, measure, tol, static_cast<int>(it - it / 2), left);
        cut = make_factor(it, std::min(needed, left));
        return !cut;
      }
      return true;
    };
    int its = 0;
    ret = planned(its, report, used);
    report.progress = caller;
    steps = static_cast<long long>(report.history.size());
    if (!cut) {
      iterations = its;
      return ret;
    }
  }
  if (stage(factored)) return done();
  stage(fallback);
  return done();
}

}  // namespace lsq
}  // namespace vantra

#endif
