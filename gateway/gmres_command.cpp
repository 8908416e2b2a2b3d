// Argument reading and result hand-over shared by the GMRES commands, and the
// plain commands (B = A^T), which take no argument of their own.
#include "gateway/gmres_command.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "common/vantra_i18n.h"
#include "gateway/gmres_results.h"
#include "gateway/solve_info.h"
#include "gateway/vantragate.h"
#include "host/host_api.h"

namespace vantra {

// Turns a GMRES command's host arguments into a GmresProblem and Options, runs the shared solve on
// them and puts its results in the positions after the inputs. read_gmres_problem has to come
// first, because the control reader takes its defaults and sizes from m, n and k. From then on the
// host's column indices are 0-based until the GmresProblem is destroyed, so it must outlive the
// solve. Each reader reports its own failure, and the caller then just returns.
bool read_gmres_problem(char* fname, int maxrhs, GmresProblem& problem) {
  int minrhs = 2, minlhs = 1, maxlhs = 4;
  const unsigned long len = static_cast<unsigned long>(std::strlen(fname));
  if (!host::checkrhs_(fname, &minrhs, &maxrhs, len)) return false;
  if (!host::checklhs_(fname, &minlhs, &maxlhs, len)) return false;

  int* rowCounts = nullptr;
  if (!vantra_getmatrix(fname, 1, &problem.m, &problem.n, &problem.nnz, &rowCounts,
                        &problem.colIndices, &problem.values, &problem.rowPtr))
    return false;
  // Adopted before any further check, so that each later return puts the indices back to 1-based
  // and frees the row pointers; a failed vantra_getmatrix has changed no index and needs neither.
  problem.hostMatrix.adopt(problem.colIndices, problem.nnz, problem.rowPtr);
  if (!vantra_checkFiniteValues(fname, 1, problem.values, problem.nnz)) return false;

  if (!vantra_getRightHandSides(fname, 2, problem.m, &problem.k, &problem.bValues)) return false;
  // Widened before multiplying: 100000 rows by 30000 right-hand sides is 3e9 entries, beyond a
  // 32-bit int.
  return vantra_checkFiniteValues(fname, 2, problem.bValues,
                                  static_cast<long long>(problem.m) * problem.k) != 0;
}

bool read_gmres_controls(char* fname, int pos, const GmresProblem& problem, Options& options) {
  const int m = problem.m, n = problem.n;
  const int rhs = host::com_.rhs;
  int restart = 0, maxit = 0;
  if (!vantra_getScalarIntegerFromScalarDouble(fname, pos, rhs, std::min(m, n), &restart))
    return false;
  if (!vantra_checkIntegerInRange(fname, pos, restart, 0, INT_MAX)) return false;
  // With restart 0 a cycle could take no step. A matrix without rows or
  // columns has the default 0 and is left to the solver, which returns at once.
  if (restart == 0 && std::min(m, n) > 0) {
    host::Scierror(204, _("%s: Wrong value for input argument #%d: Must be > %d.\n"), fname, pos,
                   0);
    return false;
  }
  if (!vantra_getArgumentMaxiter(fname, pos + 1, m, n, &maxit)) return false;
  if (!vantra_getArgumentTol(fname, pos + 2, &options.tol)) return false;
  // NaN compares false with both ends of the 0 to 1 range in vantra_getArgumentTol, so it needs
  // its own test.
  if (!vantra_checkNotNaN(fname, pos + 2, options.tol)) return false;
  options.restart = restart;
  options.maxit = maxit;
  return vantra_getInitialGuess(fname, pos + 3, rhs, n, problem.k, &options.x0) != 0;
}

bool read_maxfill(char* fname, int pos, Options& options) {
  // Absent or []: the default bound (0 in the options).
  if (host::com_.rhs < pos) return true;
  int* addr = nullptr;
  int rows = 0, cols = 0;
  // A failed lookup is not reported here: it falls through to the scalar reader, which repeats it
  // and reports. An empty argument must be caught now, since the reader's default 0 would fail the
  // range check from 1.
  if (host::getVarAddressFromPosition(host::pvApiCtx, pos, &addr).iErr == 0 &&
      host::getVarDimension(host::pvApiCtx, addr, &rows, &cols).iErr == 0 && rows == 0)
    return true;
  int maxfill = 0;
  if (!vantra_getScalarIntegerFromScalarDouble(fname, pos, host::com_.rhs, 0, &maxfill))
    return false;
  if (!vantra_checkIntegerInRange(fname, pos, maxfill, 1, INT_MAX)) return false;
  options.maxfill = maxfill;
  return true;
}

void report_solve_error(char* fname, const Error& e) {
  host::Scierror(e.code(), "%s%s", fname, e.tail().c_str());
}

namespace {

// x (n x k), the warning once when any column did not converge, then the
// iteration counts and returned tolerances (scalars for one column, 1 x k
// rows otherwise) and, when asked for, the reports.
void hand_over(char* fname, const GmresProblem& problem, const std::vector<Result>& results) {
  const int k = problem.k, n = problem.n, rhs = host::com_.rhs;
  bool all_converged = true;
  for (const Result& r : results) all_converged &= r.report.converged();
  if (k == 1) {
    const Result& r = results.front();
    if (!vantra_handGmresResults(fname, r.x.data(), n, all_converged ? 0 : 1,
                                 static_cast<int>(r.command_iterations), r.command_residual.at(0)))
      return;
  } else {
    std::vector<double> x, counts, tols;
    for (const Result& r : results) {
      // Appending whole columns gives the column-major order the host takes: with n = 3, the
      // second column starts at x[3].
      x.insert(x.end(), r.x.begin(), r.x.end());
      counts.push_back(r.command_iterations);
      tols.push_back(r.command_residual.at(0));
    }
    host::SciErr err = host::createMatrixOfDouble(host::pvApiCtx, rhs + 1, n, k, x.data());
    if (err.iErr != 0) {
      host::printError(&err, 0);
      return;
    }
    if (!all_converged) vantra_warningNonconvergence(fname);
    host::createMatrixOfDouble(host::pvApiCtx, rhs + 2, 1, k, counts.data());
    host::createMatrixOfDouble(host::pvApiCtx, rhs + 3, 1, k, tols.data());
    host::intersci_.lhsvar[0] = rhs + 1;
    if (host::com_.lhs >= 2) host::intersci_.lhsvar[1] = rhs + 2;
    if (host::com_.lhs >= 3) host::intersci_.lhsvar[2] = rhs + 3;
  }
  // With 5 inputs the results sit at 6, 7 and 8 and the report at 9; it is built only when a
  // fourth output is asked for.
  if (host::com_.lhs >= 4 && create_solve_info(fname, rhs + 4, results))
    host::intersci_.lhsvar[3] = rhs + 4;
}

}  // namespace

int solve_and_hand_over(char* fname, Method method, const GmresProblem& problem,
                        const Options& options) {
  std::vector<Result> results;
  try {
    results = core::solve(problem.rows(), problem.bValues, problem.k, method, options);
  } catch (const Error& e) {
    // Only Error is handled here; std::bad_alloc passes on to the caller, where run_command can
    // turn it into code 112.
    report_solve_error(fname, e);
    return 0;
  }
  hand_over(fname, problem, results);
  return 0;
}

int run_plain_gmres_command(char* fname, Method method) {
  GmresProblem problem;
  // Six inputs at most: A, b, then restart, limit, tol and x0 at 3 to 6.
  if (!read_gmres_problem(fname, 6, problem)) return 0;
  Options options;
  if (!read_gmres_controls(fname, 3, problem, options)) return 0;
  return solve_and_hand_over(fname, method, problem, options);
}

}  // namespace vantra
