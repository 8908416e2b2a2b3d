// The plan and the stages of the distributed automatic solve.
#include "distributed/dist_lsq.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>

#include "lsq/maps.h"
#include "lsq/staged_solve.h"
#include "solvers/gmresab.h"
#include "solvers/hessenberg_storage.h"
#include "solvers/gmresba.h"

namespace vantra {
namespace dist {
namespace {

double seconds_now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double ratio(double num, double den) {
  if (den != 0.0) return num / den;
  return num == 0.0 ? 0.0 : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

DistLsqSolver::DistLsqSolver(const DistOperator& A, const Segment& b,
                             const lsq::LsqOptions& options)
    : A_(A), options_(options) {
  using lsq::LsqMethod;
  const double t0 = seconds_now();
  plan_ = lsq::first_plan(A.rows(), A.columns(), A.entries(), options.maxit);
  if (plan_.method == LsqMethod::None) {
    plan_.setup_seconds = seconds_now() - t0;
    return;
  }
  if (plan_.method == LsqMethod::ScaledAB) {
    row_scale_ = lsq::reciprocal_row_norms(A.own_rows());
  } else {
    column_scale_ = lsq::reciprocal_column_norms(A.block_columns());
    if (plan_.method == LsqMethod::NrsorBA) {
      b_trial_ = b;
      nrsor_pending_ = true;
    }
  }
  plan_.restart = restart_for(plan_.method == LsqMethod::NrsorBA ? LsqMethod::ScaledBA : plan_.method);
  plan_.setup_seconds = max_all(seconds_now() - t0);
}

void DistLsqSolver::plan_nrsor() const {
  using lsq::LsqMethod;
  if (!nrsor_pending_) return;
  nrsor_pending_ = false;
  const double t0 = seconds_now();
  const DistOperator& A = A_;
  colouring_ = lsq::colouring_that_pays(A.block_rows(), A.block_columns());
  coloured_ = colouring_.colours() > 0;
  // Every process's own columns in one or two colours: the fixed two-colour
  // plan (the blocks are swept side by side, as block Jacobi).
  const bool two_colours =
      max_all(static_cast<long long>(
          coloured_ && lsq::two_colour_order(colouring_.colours()) ? 0 : 1)) == 0;
  const double overhead =
      0.5 + 15.0 * static_cast<double>(A.columns()) / static_cast<double>(A.entries());
  const int nin = two_colours ? lsq::kTwoColourSweeps : lsq::inner_sweeps_for(overhead);
  // The trial sweeps on b: ρ = ||A^T (b - A z)|| / ||A^T b|| for z = B b.
  const Segment& b = b_trial_;
  const double atb = two_colours ? 0.0 : vector_norm(A.trans_mult(b));
  lsq::SorTrial trial;
  trial.nin = nin;
  if (two_colours) {
    trial.omega = lsq::kTwoColourOmega;
    trial.reduction = 0.0;
  } else if (atb != 0.0) {
    trial = lsq::choose_omega(nin, [&](double omega) {
      const BlockNrsorMap B(A, column_scale_, coloured_ ? &colouring_ : nullptr, omega, nin,
                            options_.threads);
      const Segment z = B(b);
      const Segment r = b - A * z;
      return vector_norm(A.trans_mult(r)) / atb;
    });
  }
  b_trial_ = Segment();
  if (trial.reduction > lsq::kWeakReduction) {
    plan_.method = LsqMethod::ScaledBA;
    coloured_ = false;
    colouring_ = lsq::ColumnColouring{};
  } else {
    plan_.omega = trial.omega;
    plan_.nin = trial.nin;
  }
  plan_.colours = static_cast<int>(max_all(static_cast<long long>(coloured_ ? colouring_.colours() : 0)));
  plan_.restart = restart_for(plan_.method);
  plan_.setup_seconds += max_all(seconds_now() - t0);
}

int DistLsqSolver::restart_for(lsq::LsqMethod method) const {
  const bool wide = method == lsq::LsqMethod::ScaledAB;
  const long long len = wide ? A_.rows() : A_.columns();
  const long long block = max_all(static_cast<long long>(wide ? A_.local_rows() : A_.local_columns()));
  return lsq::restart_length(method, A_.entries(), plan_.nin, len, block, options_.memory_limit,
                             plan_.maxit);
}

int DistLsqSolver::run(lsq::LsqMethod method, const Segment& b, Segment& x, int restart,
                       int& iterations, SolveReport& report) const {
  using lsq::LsqMethod;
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
    case LsqMethod::ScaledAB: {
      const RowScaledMap B(A_, row_scale_);
      return gmres_detail::ab_gmres(A_, x, b, B, H, restart, iterations, estimate, time, t0,
                                    false, &report);
    }
    case LsqMethod::None:
      report.outcome = Outcome::Converged;
      report.iterations = 0;
      iterations = 0;
      return 0;
    case LsqMethod::ScaledBA: break;
  }
  const ColumnScaledMap B(A_, column_scale_);
  return gmres_detail::ba_gmres(A_, x, b, B, H, restart, iterations, estimate, time, t0, &report,
                                lsq::kKeepCycle);
}

int DistLsqSolver::solve(const Segment& b, Segment& x, int& iterations, SolveReport& report,
                         lsq::LsqMethod* used) const {
  auto stage = [&](lsq::LsqMethod method, int restart, int& its, SolveReport& stage_report) {
    return run(method, b, x, restart, its, stage_report);
  };
  return lsq::staged_solve(plan_, options_.tol, stage, [this] { plan_nrsor(); }, iterations,
                           report, used);
}

Measures measures(const DistOperator& A, const Segment& b, const Segment& x) {
  const Segment r = b - A * x;
  Measures out;
  out.relres = ratio(vector_norm(r), vector_norm(b));
  out.nrel = ratio(vector_norm(A.trans_mult(r)), vector_norm(A.trans_mult(b)));
  return out;
}

}  // namespace dist
}  // namespace vantra
