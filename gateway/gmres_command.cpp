// Argument reading shared by the GMRES commands, and the plain commands
// (B = A^T), which take no argument of their own.
#include "gateway/gmres_command.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

#include "common/vantra_i18n.h"
#include "gateway/vantragate.h"
#include "host/host_api.h"

namespace vantra {

bool read_gmres_problem(char* fname, int maxrhs, GmresProblem& problem) {
  int minrhs = 2, minlhs = 1, maxlhs = 4;
  const unsigned long len = static_cast<unsigned long>(std::strlen(fname));
  if (!host::checkrhs_(fname, &minrhs, &maxrhs, len)) return false;
  if (!host::checklhs_(fname, &minlhs, &maxlhs, len)) return false;

  int* rowCounts = nullptr;
  if (!vantra_getmatrix(fname, 1, &problem.m, &problem.n, &problem.nnz, &rowCounts,
                        &problem.colIndices, &problem.values, &problem.rowPtr))
    return false;
  problem.hostMatrix.adopt(problem.colIndices, problem.nnz, problem.rowPtr);
  if (!vantra_checkFiniteValues(fname, 1, problem.values, problem.nnz)) return false;

  if (!vantra_getRightHandSides(fname, 2, problem.m, &problem.k, &problem.bValues)) return false;
  return vantra_checkFiniteValues(fname, 2, problem.bValues,
                                  static_cast<long long>(problem.m) * problem.k) != 0;
}

bool read_gmres_controls(char* fname, int pos, const GmresProblem& problem,
                         GmresControls& controls) {
  const int m = problem.m, n = problem.n;
  const int rhs = host::com_.rhs;
  if (!vantra_getScalarIntegerFromScalarDouble(fname, pos, rhs, std::min(m, n), &controls.restart))
    return false;
  if (!vantra_checkIntegerInRange(fname, pos, controls.restart, 0, INT_MAX)) return false;
  // With restart 0 a cycle could take no step. A matrix without rows or
  // columns has the default 0 and is left to the solver, which returns at once.
  if (controls.restart == 0 && std::min(m, n) > 0) {
    host::Scierror(204, _("%s: Wrong value for input argument #%d: Must be > %d.\n"), fname, pos,
                   0);
    return false;
  }
  if (!vantra_getArgumentMaxiter(fname, pos + 1, m, n, &controls.iterations)) return false;
  if (!vantra_getArgumentTol(fname, pos + 2, &controls.tol)) return false;
  if (!vantra_checkNotNaN(fname, pos + 2, controls.tol)) return false;
  return vantra_getInitialGuess(fname, pos + 3, rhs, n, problem.k, &controls.x0) != 0;
}

int hand_over_gmres(char* fname, const GmresProblem& problem, GmresSolutions& solutions,
                    const PreconditionerFacts& facts) {
  const int k = problem.k, n = problem.n, rhs = host::com_.rhs;
  bool all_converged = true;
  for (const SolveReport& r : solutions.reports) all_converged &= is_converged(r.outcome);
  if (k == 1) {
    if (!vantra_handGmresResults(fname, solutions.x.data(), n, all_converged ? 0 : 1,
                                 solutions.iterations[0], solutions.tol[0]))
      return 0;
  } else {
    // x (n x k), the warning once when any column did not converge, then the
    // counts and tolerances as 1 x k rows.
    host::SciErr err = host::createMatrixOfDouble(host::pvApiCtx, rhs + 1, n, k, solutions.x.data());
    if (err.iErr != 0) {
      host::printError(&err, 0);
      return 0;
    }
    if (!all_converged) vantra_warningNonconvergence(fname);
    const std::vector<double> counts(solutions.iterations.begin(), solutions.iterations.end());
    host::createMatrixOfDouble(host::pvApiCtx, rhs + 2, 1, k, counts.data());
    host::createMatrixOfDouble(host::pvApiCtx, rhs + 3, 1, k, solutions.tol.data());
    host::intersci_.lhsvar[0] = rhs + 1;
    if (host::com_.lhs >= 2) host::intersci_.lhsvar[1] = rhs + 2;
    if (host::com_.lhs >= 3) host::intersci_.lhsvar[2] = rhs + 3;
  }
  if (host::com_.lhs < 4) return 0;
  std::vector<SolveInfo> infos(static_cast<std::size_t>(k));
  for (int j = 0; j < k; ++j) {
    SolveInfo& info = infos[j];
    SolveReport& report = solutions.reports[j];
    info.method = method_of(fname);
    info.outcome = report.outcome;
    // the Arnoldi steps taken (result 2 counts one more after a cycle end)
    info.iterations = static_cast<long long>(report.history.size());
    true_measures(problem.m, n, problem.rowPtr, problem.colIndices, problem.values, 0,
                  problem.bValues + static_cast<std::size_t>(problem.m) * j,
                  solutions.x.data() + static_cast<std::size_t>(n) * j, &info.relres, &info.nrel);
    info.history = std::move(report.history);
    info.setup_seconds = facts.setup_seconds;
    info.solve_seconds = solutions.seconds[j];
    info.preconditioner_nnz = facts.stored_entries;
  }
  const int pos = rhs + 4;
  if (create_solve_info(fname, pos, infos)) host::intersci_.lhsvar[3] = pos;
  return 0;
}

int run_plain_gmres_command(char* fname, GmresMethod method) {
  GmresProblem problem;
  if (!read_gmres_problem(fname, 6, problem)) return 0;
  GmresControls controls;
  if (!read_gmres_controls(fname, 3, problem, controls)) return 0;

  const CompRow_Mat_double A = problem.matrix();
  return solve_and_hand_over(fname, method, problem, A, TransposeOfA{}, controls);
}

}  // namespace vantra
