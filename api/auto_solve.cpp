// The automatic method of the shared solve: the plan of lsq/ made once from A
// and the first nonzero column of B, then every column solved with it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "common/vantra_threads.h"

#include "api/core.h"
#include "common/memory_budget.h"
#include "lsq/vantralsq.h"

namespace vantra {
namespace core {
namespace {

// Fewer stored entries: the solve runs on the calling thread (unless a
// thread count was chosen). Measured here: a 174 000-entry problem took 3 ms
// on one thread and 7 to 150 ms on fifteen in a fresh process, a 95 000-entry
// one 0.75 s against 0.85 to 0.93 s.
constexpr std::int64_t kSerialEntries = 262144;

}  // namespace

std::vector<Result> solve_auto(const Rows& rows, const double* B, int k, const Options& o) {
  static const double no_value = 0.0;
  static const int no_index = 0;
  // A view of the caller's rows: the solve reads them in place.
  const CompRow_Mat_double A =
      CompRow_Mat_double::view(rows.m, rows.n, rows.nnz, rows.nnz > 0 ? rows.val : &no_value,
                               rows.ptr, rows.nnz > 0 ? rows.col : &no_index, 0);
  const std::size_t m = static_cast<std::size_t>(rows.m), n = static_cast<std::size_t>(rows.n);

  lsq::LsqOptions options;
  options.tol = o.tol;
  options.maxit = o.maxit;
  // The Krylov basis may take half of what the budget has left.
  if (o.memory_limit > 0) {
    options.memory_limit = static_cast<double>(o.memory_limit);
  } else if (const MemoryScope* scope = MemoryScope::current()) {
    const std::uint64_t left = scope->limit() > scope->used() ? scope->limit() - scope->used() : 0;
    options.memory_limit = static_cast<double>(left) / 2.0;
  }
  // A small problem is solved on the calling thread unless a count was
  // chosen: its kernels are too short to pay for waking the threads.
  std::unique_ptr<ThreadCountScope> serial;
  if (rows.nnz < kSerialEntries && !thread_count_chosen())
    serial.reset(new ThreadCountScope(1));
  const lsq::LsqSolver solver(A, options);
  const lsq::LsqPlan& plan = solver.plan();

  std::vector<Result> out(static_cast<std::size_t>(k));
  for (int j = 0; j < k; ++j) {
    const MV_Vector_double b(B + m * j, rows.m);
    MV_Vector_double x = o.x0 != nullptr ? MV_Vector_double(o.x0 + n * j, rows.n)
                                         : MV_Vector_double(rows.n, 0.0);
    SolveReport report;
    report.keep_true_vectors = true;
    report.time_limit = o.time_limit;
    if (o.progress) {
      report.progress = [&o, j](long long it, double measure, double seconds) {
        return o.progress(Progress{j, it, measure, seconds});
      };
    }
    int iterations = 0;
    double estimate = 0.0;
    lsq::LsqMethod used = plan.method;
    const double t0 = seconds_now();
    solver.solve(b, x, iterations, estimate, report, &used);

    Result& r = out[static_cast<std::size_t>(j)];
    r.report.solve_seconds = seconds_now() - t0;
    r.x.assign(x.data(), x.data() + n);
    describe(report.outcome, &r.report);
    r.report.iterations = static_cast<std::int64_t>(report.history.size());
    r.report.history = std::move(report.history);
    r.report.setup_seconds = plan.setup_seconds;
    r.report.chosen = lsq::method_word(used);
    r.report.omega = plan.omega;
    r.report.nin = plan.nin;
    r.report.restart = plan.restart;
    r.report.maxit = plan.maxit;
    r.report.colours = plan.colours;
    // relres and nrel of x: from the vectors the solver formed from this x
    // when it converged, else with the solver's threaded products (the same
    // sums, in the same order, as measure's).
    if (rows.m == 0 || rows.n == 0) {
      measure(rows, B + m * j, r.x.data(), &r.report);
    } else if (report.residual.size() == m && report.normal.size() == n &&
               report.normal_of_b.size() == n) {
      measure_from(rows.m, rows.n, b.data(), report.residual.data(), report.normal_of_b.data(),
                   report.normal.data(), &r.report);
    } else {
      const lsq::LsqOperator& op = solver.op();
      const MV_Vector_double residual = b - op * x;
      const MV_Vector_double atr = op.trans_mult(residual);
      const MV_Vector_double atb = op.trans_mult(b);
      measure_from(rows.m, rows.n, b.data(), residual.data(), atb.data(), atr.data(), &r.report);
    }
    // Results 2 and 3 of vantra_lsq: the steps taken and relres of x.
    r.command_iterations = iterations;
    r.command_residual = {r.report.relres};
  }
  return out;
}

}  // namespace core
}  // namespace vantra
