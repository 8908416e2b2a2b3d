// The choice rules of the automatic solver: method, sweep order, ω and nin,
// restart length and iteration limit (see doc/lsq.md).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>

#include "lsq/maps.h"
#include "lsq/vantralsq.h"

namespace vantra {
namespace lsq {
namespace {

double seconds_now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Floating-point operations of one outer step other than the Gram-Schmidt
// step: NR-SOR: nin sweeps (4 nnz each: a dot and an update per entry) and
// the product with A (2 nnz); scaled maps: the products with A and A^T.
double product_flops(LsqMethod method, long long nnz, int nin) {
  if (method == LsqMethod::NrsorBA) return static_cast<double>(nnz) * (4.0 * nin + 2.0);
  return 4.0 * static_cast<double>(nnz);
}

}  // namespace

const char* method_word(LsqMethod method) {
  switch (method) {
    case LsqMethod::None: return "none";
    case LsqMethod::NrsorBA: return "nrsor-ba";
    case LsqMethod::ScaledBA: return "scaled-ba";
    case LsqMethod::ScaledAB: return "scaled-ab";
    case LsqMethod::AB: return "ab";
    case LsqMethod::ScaledCGLS: return "scaled-cgls";
    case LsqMethod::Cgls: return "cgls";
    case LsqMethod::FactoredCGLS: return "factored-cgls";
    case LsqMethod::FactoredAB: return "factored-ab";
  }
  return "none";
}

long long restart_for_memory(double bytes, long long len) {
  // 8 ((r + 1) len + (r + 1) r) <= bytes, solved for r.
  const double words = bytes / 8.0;
  const double l = static_cast<double>(len);
  // r^2 + (len + 1) r + len - words <= 0
  const double disc = (l + 1.0) * (l + 1.0) - 4.0 * (l - words);
  double r = disc > 0.0 ? std::floor((-(l + 1.0) + std::sqrt(disc)) / 2.0) : 0.0;
  if (!(r >= 1.0)) r = 1.0;
  if (r > 2147483646.0) r = 2147483646.0;
  return static_cast<long long>(r);
}

double default_memory_budget() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page = sysconf(_SC_PAGE_SIZE);
  double bytes = pages > 0 && page > 0 ? static_cast<double>(pages) * page / 8.0 : 0.0;
  const double lo = 64.0 * 1024 * 1024, hi = 2.0 * 1024 * 1024 * 1024;
  return std::min(std::max(bytes, lo), hi);
}

void switch_to_cgls(LsqPlan& plan, LsqMethod method, long long maxit) {
  plan.method = method;
  plan.restart = 0;
  if (maxit < 0)
    plan.maxit = static_cast<int>(std::min<long long>(
        static_cast<long long>(plan.maxit) * kCglsLimitFactor, 2147483647LL));
}

std::vector<double> squared(const std::vector<double>& inv_norms) {
  std::vector<double> w(inv_norms.size());
  for (std::size_t j = 0; j < w.size(); ++j) w[j] = inv_norms[j] * inv_norms[j];
  return w;
}

std::vector<double> plan_scaled_cgls(LsqPlan& plan, long long maxit,
                                     const std::vector<double>& inv_norms) {
  switch_to_cgls(plan, LsqMethod::ScaledCGLS, maxit);
  plan.pilot = false;
  return squared(inv_norms);
}

std::vector<double> plan_cgls_after_pilot(LsqPlan& plan, long long maxit, int n) {
  // Unit weights: x stays in x0 + range(A^T), as with AB-GMRES.
  switch_to_cgls(plan, LsqMethod::Cgls, maxit);
  return std::vector<double>(static_cast<std::size_t>(n), 1.0);
}

void plan_two_colours(LsqPlan& plan, int colours) {
  plan.omega = kTwoColourOmega;
  plan.nin = kTwoColourSweeps;
  plan.colours = colours;
}

LsqPlan first_plan(long long m, long long n, long long maxit) {
  LsqPlan plan;
  const long long mn = std::min(m, n);
  plan.maxit = maxit >= 0 ? static_cast<int>(std::min<long long>(maxit, 2147483647LL))
                          : (mn > 0 ? static_cast<int>(std::min<long long>(
                                          std::max<long long>(mn, 100), 2147483647LL))
                                    : 0);
  if (mn == 0)
    plan.method = LsqMethod::None;
  else
    plan.method = m < n ? LsqMethod::ScaledAB : LsqMethod::NrsorBA;
  plan.pilot = plan.method == LsqMethod::NrsorBA ||
               (plan.method == LsqMethod::ScaledAB && restart_for_memory(kFullBasisBytes, m) < m);
  return plan;
}

int restart_length(LsqMethod method, long long nnz, int nin, long long len, long long block_len,
                   double memory_limit, int maxit) {
  // Gram-Schmidt step i costs 4 len (i + 1) flops; over a cycle of r steps
  // that averages about 2 len r, kept at most kGramSchmidtShare times the
  // products' cost of a step (a restart slows convergence, so the share is
  // generous), but never below kMinRestart; then within the memory budget,
  // the vector length and the limit.
  const double budget = memory_limit > 0.0 ? memory_limit : default_memory_budget();
  const double by_cost =
      kGramSchmidtShare * product_flops(method, nnz, nin) / (2.0 * static_cast<double>(len));
  long long restart = std::max<long long>(static_cast<long long>(by_cost), kMinRestart);
  // A short vector gets the whole basis a small fixed amount of memory holds
  // (up to full GMRES): its steps are cheap, and a restart can stall an
  // ill-conditioned problem that full GMRES solves.
  restart = std::max(restart, std::min(len, restart_for_memory(kFullBasisBytes, len)));
  restart = std::min(restart, restart_for_memory(budget, block_len));
  restart = std::min(restart, len);
  restart = std::min<long long>(restart, std::max(maxit, 1));
  return static_cast<int>(std::max<long long>(restart, 1));
}

LsqSolver::LsqSolver(const CompRow_Mat_double& A, const LsqOptions& options)
    : A_(A), options_(options) {
  const double t0 = seconds_now();
  plan_ = first_plan(A.dim(0), A.dim(1), options.maxit);
  if (plan_.method == LsqMethod::None) {
    plan_.setup_seconds = seconds_now() - t0;
    return;
  }
  wide_ = plan_.method == LsqMethod::ScaledAB;
  if (wide_) {
    // Wide: AB-GMRES in the space of the residual, rows scaled; CGLS after
    // a pilot that does not converge.
    row_scale_ = reciprocal_row_norms(A_.rows());
    unit_rows_.assign(row_scale_.size(), 1.0);
    rest_pending_ = plan_.pilot;
    plan_.factor = A.dim(0) <= kFactorColumns;
  } else {
    // The columns are made only when the products need them: on one
    // thread the norms and the colouring come from the rows (the same
    // values).
    column_scale_ = A_.threaded() ? reciprocal_column_norms(A_.columns())
                                  : reciprocal_column_norms(A_.rows());
    coloured_ = two_colour_columns(A_.rows(), &colouring_) && colouring_.colours() > 0;
    if (!coloured_) {
      // Column-scaled CGLS from x0, without a pilot.
      colouring_ = ColumnColouring{};
      column_weight_ = plan_scaled_cgls(plan_, options_.maxit, column_scale_);
      plan_.factor = A.dim(1) <= kFactorColumns;
      plan_.setup_seconds = seconds_now() - t0;
      return;
    }
    // Two colours: NR-SOR's parameters are planned when a solve first needs
    // them (after a pilot that did not converge: plan_rest); until then the
    // restart length is that of the pilot's map.
    rest_pending_ = true;
  }
  plan_.restart = restart_for(plan_.method == LsqMethod::NrsorBA ? LsqMethod::ScaledBA
                                                                  : plan_.method);
  plan_.setup_seconds = seconds_now() - t0;
}

void LsqSolver::plan_rest() const {
  if (!rest_pending_) return;
  rest_pending_ = false;
  const double t0 = seconds_now();
  if (wide_) {
    column_weight_ = plan_cgls_after_pilot(plan_, options_.maxit, A_.dim(1));
    plan_.setup_seconds += seconds_now() - t0;
    return;
  }
  plan_two_colours(plan_, colouring_.colours());
  plan_.restart = restart_for(plan_.method);
  plan_.setup_seconds += seconds_now() - t0;
}

bool LsqSolver::make_factor(long long step, double steps_left) const {
  if (factored_) return true;
  if (factor_refused_) return false;
  const bool first = step < kFactorLaterTry;
  if (first && wide_ && plan_.pilot) return false;
  if (A_.dim(wide_ ? 0 : 1) > kFactorColumns) return false;
  const double nnz = static_cast<double>(A_.NumNonzeros());
  const double steps = first ? steps_left : static_cast<double>(step);
  // A try makes the factor when its analysis is within the largest search
  // limit of the tries so far (the analysis is kept for the later ones) and
  // its factorisation within this try's limit. Whether it is decides the
  // steps, so it is told from the factor's own measures alone, however they
  // were found: by a search on this thread, or by the helper.
  search_limit_ = std::max(search_limit_, (first ? kFactorWork : kFactorLaterWork) * nnz * steps);
  const double numeric_limit = kFactorNumericWork * nnz * steps;
  const double budget =
      options_.memory_limit > 0.0 ? options_.memory_limit : default_memory_budget();
  FactorLimits limits;
  limits.max_entries =
      static_cast<long long>(std::min(kFactorEntries * nnz, budget / kFactorBytesPerEntry));
  const CompCol_Mat_double& C = A_.columns();
  const std::vector<double>& s = wide_ ? row_scale_ : column_scale_;
  // The helper when the process may use another thread, the products run
  // on this one, A is large enough for the thread to pay and a later try
  // may come (at twice the steps so far).
  const bool helped = nnz >= kFactorHelperEntries && 2 * step < plan_.maxit && !A_.threaded() &&
                      process_thread_count() > 1;
  if (!factor_known_) {
    if (helper_ != nullptr) {
      if (!helper_->analysed_within(search_limit_)) {
        factor_refused_ = helper_->refused();
        return false;
      }
    } else {
      // A search that gave up is made again only with a larger limit.
      if (!(search_limit_ > factor_tried_)) return false;
      factor_tried_ = search_limit_;
      limits.max_work = search_limit_;
      if (!factor_.analyse(A_.rows(), C, !wide_, s, limits)) {
        factor_refused_ = factor_.refused();
        // At least this much work (search_work() after a search that gave
        // up); the helper starts when the limit of the try at
        // kFactorHelperAhead times the steps would take it, so that the
        // thread is not kept at work the solve will not want.
        const double bound = factor_.search_work();
        factor_ = NormalFactor{};
        if (!factor_refused_ && helped &&
            bound <= kFactorLaterWork * nnz * kFactorHelperAhead * static_cast<double>(step)) {
          limits.max_work =
              std::max(kFactorWork, kFactorLaterWork) * nnz * static_cast<double>(plan_.maxit);
          helper_.reset(new FactorHelper(A_.rows(), C, !wide_, s, limits));
        }
        return false;
      }
    }
    factor_known_ = true;
    factor_search_ = helper_ != nullptr ? helper_->search_work() : factor_.search_work();
    factor_numeric_ = helper_ != nullptr ? helper_->numeric_work() : factor_.numeric_work();
  }
  if (factor_search_ > search_limit_) return false;
  if (factor_numeric_ > numeric_limit) {
    if (helper_ == nullptr && helped && factor_.analysed())
      helper_.reset(new FactorHelper(std::move(factor_)));
    return false;
  }
  if (helper_ != nullptr) {
    factored_ = helper_->take(&factor_);
    factor_refused_ = !factored_ && helper_->refused();
    helper_.reset();
  } else if (factor_.analysed()) {
    factored_ = factor_.finish();
  } else {
    // The measures are known but the analysis went with the helper of an
    // earlier solve: made again, in full.
    limits.max_work = HUGE_VAL;
    factored_ = factor_.factor(A_.rows(), C, !wide_, s, limits);
  }
  if (!factored_) {
    factor_refused_ = true;
    factor_ = NormalFactor{};
    return false;
  }
  if (wide_ && factor_.dropped() > 0) {
    // Rows found dependent: B = A^T M would not keep AB-GMRES on the
    // least-squares solution of an inconsistent problem (the range of B^T,
    // M times that of A, is not A's), so the plan goes on without it, for
    // good.
    factor_ = NormalFactor{};
    factored_ = false;
    factor_refused_ = true;
    return false;
  }
  // factored-ab's basis: after a wide pilot the plan was CGLS's, without one.
  if (wide_ && plan_.restart < 1) plan_.restart = restart_for(LsqMethod::ScaledAB);
  return true;
}

void LsqSolver::end_factor_helper() const {
  // A helper whose analysis is made has only L left to make, which a try of
  // a later solve takes; any other is stopped. (Whether it is made yet
  // depends on the time it had, but the measures kept are the factor's
  // own, so the later tries decide the same either way.)
  if (helper_ != nullptr && !factor_known_ && helper_->measured()) {
    factor_known_ = true;
    factor_search_ = helper_->search_work();
    factor_numeric_ = helper_->numeric_work();
  }
  if (!factor_known_) helper_.reset();
}

int LsqSolver::restart_for(LsqMethod method) const {
  const long long len = method == LsqMethod::ScaledAB ? A_.dim(0) : A_.dim(1);
  return restart_length(method, A_.NumNonzeros(), plan_.nin, len, len, options_.memory_limit,
                        plan_.maxit);
}

}  // namespace lsq
}  // namespace vantra
