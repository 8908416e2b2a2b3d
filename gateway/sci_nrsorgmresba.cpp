// [x, iter, resnorm, info] = vantra_nrsorgmresba(A, b [, omega, nin, maxit, tol, x0]):
// min ||b - A x||_2 by BA-GMRES with NR-SOR inner iterations (bagmres_, run by
// the library's shared solve on 1-based column and row forms of A);
// resnorm(k) = ||A^T(b - A x_k)||_2, one column per right-hand side.
#include <cfloat>
#include <climits>
#include <vector>

#include "gateway/command_scope.h"
#include "gateway/gmres_command.h"
#include "gateway/solve_info.h"
#include "gateway/vantragate.h"
#include "host/host_api.h"

namespace {

// Results 1..3 at input count + 1..3: x (n x k), iter (a scalar, or 1 x k),
// resnorm (rows x k); the reports at input count + 4 when asked for. The
// warning is printed first, exactly when some column did not converge.
void hand_results(char* fname, int n, int rhs, int lhs, const std::vector<vantra::Result>& res) {
  static const double none = 0.0;
  const int k = static_cast<int>(res.size());
  bool all_converged = true;
  for (const vantra::Result& r : res) all_converged &= r.report.converged();
  if (!all_converged) vantra_warningNonconvergence(fname);
  const int rows = static_cast<int>(res.front().command_residual.size());
  std::vector<double> x, iter, history;
  for (const vantra::Result& r : res) {
    x.insert(x.end(), r.x.begin(), r.x.end());
    iter.push_back(r.command_iterations);
    history.insert(history.end(), r.command_residual.begin(), r.command_residual.end());
  }
  host::createMatrixOfDouble(host::pvApiCtx, rhs + 1, n, k, n > 0 ? x.data() : &none);
  if (k == 1)
    host::createScalarDouble(host::pvApiCtx, rhs + 2, iter[0]);
  else
    host::createMatrixOfDouble(host::pvApiCtx, rhs + 2, 1, k, iter.data());
  host::createMatrixOfDouble(host::pvApiCtx, rhs + 3, rows, k, rows > 0 ? history.data() : &none);
  host::intersci_.lhsvar[0] = rhs + 1;
  if (lhs >= 2) host::intersci_.lhsvar[1] = rhs + 2;
  if (lhs >= 3) host::intersci_.lhsvar[2] = rhs + 3;
  if (lhs >= 4 && vantra::create_solve_info(fname, rhs + 4, res)) host::intersci_.lhsvar[3] = rhs + 4;
}

int nrsorgmresba(char* fname) {
  // A: the host's values and column positions (0-based until restored); b
  vantra::GmresProblem problem;
  if (!vantra::read_gmres_problem(fname, 7, problem)) return 0;
  const int rhs = host::com_.rhs;
  const int lhs = host::com_.lhs;

  vantra::Options options;
  int nin = 1;
  int maxit = 0;
  if (!vantra_getScalarDouble(fname, 3, rhs, 1.0, &options.omega)) return 0;
  if (!vantra_checkDoubleInRange(fname, 3, options.omega, 0.0, DBL_MAX)) return 0;
  if (!vantra_checkNotNaN(fname, 3, options.omega)) return 0;
  if (!vantra_getScalarIntegerFromScalarDouble(fname, 4, rhs, 1, &nin)) return 0;
  if (!vantra_checkIntegerInRange(fname, 4, nin, 0, INT_MAX)) return 0;
  if (!vantra_getArgumentMaxiter(fname, 5, problem.m, problem.n, &maxit)) return 0;
  if (!vantra_getArgumentTol(fname, 6, &options.tol)) return 0;
  if (!vantra_checkNotNaN(fname, 6, options.tol)) return 0;
  if (!vantra_getInitialGuess(fname, 7, rhs, problem.n, problem.k, &options.x0)) return 0;
  options.nin = nin;
  options.maxit = maxit;

  std::vector<vantra::Result> results;
  try {
    results = vantra::core::solve(problem.rows(), problem.bValues, problem.k,
                                  vantra::Method::NrsorBA, options);
  } catch (const vantra::Error& e) {
    vantra::report_solve_error(fname, e);
    return 0;
  }
  // the host's column positions are given back before the results
  problem.hostMatrix.restore();
  hand_results(fname, problem.n, rhs, lhs, results);
  return 0;
}

}  // namespace

int sci_nrsorgmresba(char* fname) {
  return vantra::run_command(fname, [fname] { return nrsorgmresba(fname); });
}
