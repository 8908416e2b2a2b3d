// The plan and the stages of the distributed automatic solve.
#include "distributed/dist_lsq.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "lsq/maps.h"
#include "lsq/staged_solve.h"
#include "solvers/gmresab.h"
#include "solvers/gmresba.h"
#include "solvers/hessenberg_storage.h"

namespace vantra {
namespace dist {
namespace {

// Read from a monotonic clock with an arbitrary origin, so only the difference of two readings on
// one process means anything.
double seconds_now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double ratio(double num, double den) {
  if (den != 0.0) return num / den;
  return num == 0.0 ? 0.0 : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

// Keeps a reference to A, which must outlive the solver, but copies the options. Every process
// must construct it together, since the max_all steps below wait for all of them.
DistLsqSolver::DistLsqSolver(const DistOperator& A, const lsq::LsqOptions& options)
    : A_(A), options_(options) {
  using lsq::LsqMethod;
  const double t0 = seconds_now();
  plan_ = lsq::first_plan(A.rows(), A.columns(), options.maxit);
  if (plan_.method == LsqMethod::None) {
    plan_.setup_seconds = seconds_now() - t0;
    return;
  }
  if (plan_.method == LsqMethod::ScaledAB) {
    row_scale_ = lsq::reciprocal_row_norms(A.own_rows());
    unit_rows_.assign(row_scale_.size(), 1.0);
    // Without a pilot the plan is already complete, and plan_rest returns at once.
    rest_pending_ = plan_.pilot;
  } else {
    column_scale_ = lsq::reciprocal_column_norms(A.block_columns());
    coloured_ = lsq::two_colour_columns(A.block_rows(), A.block_columns(), &colouring_) &&
                colouring_.colours() > 0;
    // Every process's own columns in one or two colours: the pilot, then the
    // two-colour plan (the blocks are swept side by side, as block Jacobi);
    // else column-scaled CGLS from x0, without a pilot.
    if (max_all(static_cast<long long>(coloured_ ? 0 : 1)) != 0) {
      coloured_ = false;
      colouring_ = lsq::ColumnColouring{};
      column_weight_ = lsq::plan_scaled_cgls(plan_, options_.maxit, column_scale_);
      plan_.setup_seconds = max_all(seconds_now() - t0);
      return;
    }
    rest_pending_ = true;
  }
  // A NrsorBA plan gets the restart length of ScaledBA for now; plan_rest computes it again for
  // the plan's own method.
  plan_.restart = restart_for(plan_.method == LsqMethod::NrsorBA ? LsqMethod::ScaledBA : plan_.method);
  plan_.setup_seconds = max_all(seconds_now() - t0);
}

void DistLsqSolver::plan_rest() const {
  using lsq::LsqMethod;
  if (!rest_pending_) return;
  rest_pending_ = false;
  const double t0 = seconds_now();
  if (plan_.method == LsqMethod::ScaledAB) {
    column_weight_ = lsq::plan_cgls_after_pilot(plan_, options_.maxit, A_.local_columns());
    plan_.setup_seconds += max_all(seconds_now() - t0);
    return;
  }
  // Colour counts 1 and 2 on two processes put 2 in the plan everywhere, while each process still
  // sweeps with its own colouring_.
  lsq::plan_two_colours(plan_, static_cast<int>(max_all(static_cast<long long>(colouring_.colours()))));
  // restart_for reads nin and maxit from plan_, so it has to follow the step that completes the
  // plan.
  plan_.restart = restart_for(plan_.method);
  plan_.setup_seconds += max_all(seconds_now() - t0);
}

int DistLsqSolver::restart_for(lsq::LsqMethod method) const {
  const bool wide = method == lsq::LsqMethod::ScaledAB;
  const long long len = wide ? A_.rows() : A_.columns();
  // The memory limit is per process, so the largest block decides: with 300 and 500 local columns
  // every process passes 500 and gets the same restart length.
  const long long block = max_all(static_cast<long long>(wide ? A_.local_rows() : A_.local_columns()));
  return lsq::restart_length(method, A_.entries(), plan_.nin, len, block, options_.memory_limit,
                             plan_.maxit);
}

int DistLsqSolver::run(lsq::LsqMethod method, const Segment& b, Segment& x, int restart,
                       int& iterations, SolveReport& report) const {
  using lsq::LsqMethod;
  // CGLS takes no restart length, so it leaves before the Hessenberg storage is made. The estimate
  // goes in holding the tolerance, as it does for the GMRES calls below.
  if (method == LsqMethod::ScaledCGLS || method == LsqMethod::Cgls) {
    double estimate = options_.tol;
    return lsq::run_cgls(method, A_, x, b, column_weight_, iterations, estimate, report);
  }
  // Columns of H are made as the steps reach them: a long restart length
  // costs nothing for the steps a solve does not take.
  PackedHessenberg H(restart > 0 ? restart : 1);
  double estimate = options_.tol;
  double time = 0.0;
  const long long t0 = gmres_detail::millisecond_clock();
  switch (method) {
    case LsqMethod::NrsorBA: {
      const BlockNrsorMap B(A_, column_scale_, coloured_ ? &colouring_ : nullptr, plan_.omega,
                            plan_.nin, options_.threads);
      return gmres_detail::ba_gmres(A_, x, b, B, H, restart, iterations, estimate, time, t0,
                                    &report, lsq::kKeepCycle);
    }
    case LsqMethod::ScaledAB:
    case LsqMethod::AB: {
      // Unit scales make the map A^T u exactly.
      const RowScaledMap B(A_, method == LsqMethod::AB ? unit_rows_ : row_scale_);
      return gmres_detail::ab_gmres(A_, x, b, B, H, restart, iterations, estimate, time, t0,
                                    false, &report, lsq::kLookAB);
    }
    case LsqMethod::None:
      report.outcome = Outcome::Converged;
      report.iterations = 0;
      iterations = 0;
      return 0;
    case LsqMethod::ScaledBA:
    case LsqMethod::ScaledCGLS:
    case LsqMethod::Cgls:
    case LsqMethod::FactoredCGLS:
    case LsqMethod::FactoredAB: break;  // (a single process's plan only)
  }
  // ScaledBA leaves the switch to arrive here. It needs column_scale_, which the constructor fills
  // only when the plan is not ScaledAB.
  const ColumnScaledMap B(A_, column_scale_);
  return gmres_detail::ba_gmres(A_, x, b, B, H, restart, iterations, estimate, time, t0, &report,
                                lsq::kKeepCycle);
}

int DistLsqSolver::solve(const Segment& b, Segment& x, int& iterations, SolveReport& report,
                         lsq::LsqMethod* used) const {
  auto stage = [&](lsq::LsqMethod method, int restart, int& its, SolveReport& stage_report) {
    return run(method, b, x, restart, its, stage_report);
  };
  lsq::KeptX<Segment> keep{x, {}, {}};
  // The callback may change plan_ while this call runs, even though solve is const, so two solves
  // on one object must not overlap.
  return lsq::staged_solve(plan_, options_.tol, stage, [this] { plan_rest(); }, keep,
                           iterations, report, used);
}

// Collective, and independent of the solver's own estimate. With x = 0 and a nonzero b for which
// A^T b = 0, r equals b: relres is 1 but nrel is 0, which marks x as a least-squares solution.
Measures measures(const DistOperator& A, const Segment& b, const Segment& x) {
  const Segment r = b - A * x;
  Measures out;
  out.relres = ratio(vector_norm(r), vector_norm(b));
  out.nrel = ratio(vector_norm(A.trans_mult(r)), vector_norm(A.trans_mult(b)));
  return out;
}

}  // namespace dist
}  // namespace vantra
