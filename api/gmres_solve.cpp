// The six GMRES methods: the preconditioner (none, RIF or Greville) built once
// from C = A (m >= n) or A^T (m < n), then each right-hand side solved by the
// BA- or AB-GMRES template from its x0.
#include <cstddef>
#include <memory>
#include <vector>

#include "api/core.h"
#include "common/vantra_i18n.h"
#include "solvers/hessenberg_storage.h"
#include "api/precond_operand.h"
#include "mv/mv.h"
#include "precond/llgrev_double.h"
#include "precond/zrif_double.h"
#include "solvers/gmresab.h"
#include "solvers/gmresba.h"
#include "sparse/vantramat.h"

namespace vantra {
namespace core {
namespace {

bool is_ab(Method m) {
  return m == Method::GmresAB || m == Method::RifAB || m == Method::GrevAB;
}

// The preconditioner argument of the plain solvers: B = A^T.
struct TransposeOfA {};

int run(bool ab, const CompRow_Mat_double& A, MV_Vector_double& x, const MV_Vector_double& b,
        TransposeOfA, PackedHessenberg& H, int& restart, int& iterations, double& tol,
        SolveReport& report) {
  double time = 0.0;
  if (ab) return gmres_ab(A, x, b, H, restart, iterations, tol, time, &report);
  return gmres_ba(A, x, b, H, restart, iterations, tol, time, &report);
}
template <class Preconditioner>
int run(bool ab, const CompRow_Mat_double& A, MV_Vector_double& x, const MV_Vector_double& b,
        const Preconditioner& M, PackedHessenberg& H, int& restart, int& iterations, double& tol,
        SolveReport& report) {
  double time = 0.0;
  if (ab) return gmres_ab(A, x, b, M, H, restart, iterations, tol, time, &report);
  return gmres_ba(A, x, b, M, H, restart, iterations, tol, time, &report);
}

// What the report says of the preconditioner.
struct Facts {
  double setup_seconds = 0.0;
  long long stored = -1;
  long long fill_bound = -1;
  bool fill_applied = false;
};

template <class Preconditioner>
std::vector<Result> solve_columns(const Rows& rows, const CompRow_Mat_double& A, const double* B,
                                  int k, bool ab, const Preconditioner& M, const Options& o,
                                  const Facts& facts) {
  const std::size_t m = static_cast<std::size_t>(rows.m);
  const std::size_t n = static_cast<std::size_t>(rows.n);
  const int limit_default = rows.m < rows.n ? rows.m : rows.n;
  std::vector<Result> out(static_cast<std::size_t>(k));
  for (int j = 0; j < k; ++j) {
    const MV_Vector_double b(B + m * j, rows.m);
    MV_Vector_double x = o.x0 != nullptr ? MV_Vector_double(o.x0 + n * j, rows.n)
                                         : MV_Vector_double(rows.n, 0.0);
    int restart = o.restart < 0 ? limit_default : static_cast<int>(o.restart);
    int iterations = o.maxit < 0 ? limit_default : static_cast<int>(o.maxit);
    double tol = o.tol;
    PackedHessenberg hessenberg(restart);
    SolveReport report;
    report.time_limit = o.time_limit;
    if (o.progress) {
      report.progress = [&o, j](long long it, double measure, double seconds) {
        return o.progress(Progress{j, it, measure, seconds});
      };
    }
    const double t0 = seconds_now();
    run(ab, A, x, b, M, hessenberg, restart, iterations, tol, report);

    Result& r = out[j];
    r.report.solve_seconds = seconds_now() - t0;
    r.x.assign(x.data(), x.data() + n);
    r.command_iterations = iterations;
    r.command_residual = {tol};
    describe(report.outcome, &r.report);
    // the Arnoldi steps taken (the command's count is one more after a cycle end)
    r.report.iterations = static_cast<std::int64_t>(report.history.size());
    r.report.history = std::move(report.history);
    r.report.setup_seconds = facts.setup_seconds;
    r.report.preconditioner_nnz = facts.stored;
    r.report.fill_bound = facts.fill_bound;
    r.report.fill_bound_applied = facts.fill_applied;
    measure(rows, B + m * j, r.x.data(), &r.report);
  }
  return out;
}

}  // namespace

std::vector<Result> solve_gmres(const Rows& rows, const double* B, int k, Method method,
                                const Options& o) {
  static const double no_value = 0.0;
  static const int no_index = 0;
  const CompRow_Mat_double A(rows.m, rows.n, rows.nnz, rows.nnz > 0 ? rows.val : &no_value,
                             rows.ptr, rows.nnz > 0 ? rows.col : &no_index, 0);
  const bool ab = is_ab(method);
  const bool empty = rows.m == 0 || rows.n == 0;

  // No preconditioner, or a C without columns: every map B is zero, B = A^T
  // included, so the plain solver answers.
  if (method == Method::GmresBA || method == Method::GmresAB || empty) {
    Facts none;
    if (method != Method::GmresBA && method != Method::GmresAB) none.stored = 0;
    return solve_columns(rows, A, B, k, ab, TransposeOfA{}, o, none);
  }

  const double t0 = seconds_now();
  if (method == Method::RifBA || method == Method::RifAB) {
    // The factorisation of C; C itself is released as soon as it is built.
    std::unique_ptr<CompCol_ZRIFPreconditioner_double> M;
    int breakdown = 0;
    {
      const CompCol_Mat_double C = preconditioner_operand(A);
      double elapsed = 0.0;
      M = std::make_unique<CompCol_ZRIFPreconditioner_double>(C, o.droptol, elapsed, breakdown,
                                                              static_cast<int>(o.maxfill));
    }
    const Facts facts{seconds_now() - t0, M->get_stored_entries(), M->get_fill_bound(),
                      M->get_fill_bound_applied() != 0};
    if (breakdown != 0)
      fail(204, _("%s: preconditioning process breaks down because of non-full rank matrix \n"),
           "");
    return solve_columns(rows, A, B, k, ab, *M, o, facts);
  }

  // Greville: the approximate pseudo-inverse of C.
  std::unique_ptr<CompCol_LLGrevPreconditioner_double> M;
  {
    const CompCol_Mat_double C = preconditioner_operand(A);
    double elapsed = 0.0;
    M = std::make_unique<CompCol_LLGrevPreconditioner_double>(C, o.droptol, o.deptol, elapsed,
                                                                static_cast<int>(o.maxfill));
  }
  const Facts facts{seconds_now() - t0, M->get_stored_entries(), M->get_fill_bound(),
                    M->get_fill_bound_applied() != 0};
  // A construction that stopped at the first column of C has no V factor.
  if (M->get_breakdown() != 0) {
    if (rows.m >= rows.n)
      fail(204,
           _("%s: preconditioning process breaks down because column 1 of input 1 is zero or nearly zero \n"),
           "");
    fail(204,
         _("%s: preconditioning process breaks down because row 1 of input 1 is zero or nearly zero \n"),
         "");
  }
  return solve_columns(rows, A, B, k, ab, *M, o, facts);
}

}  // namespace core
}  // namespace vantra
