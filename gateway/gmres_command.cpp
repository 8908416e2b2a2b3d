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

  int bRows = 0, bCols = 0;
  if (!vantra_getvector(fname, 2, problem.m, &bRows, &bCols, &problem.bValues)) return false;
  return vantra_checkFiniteValues(fname, 2, problem.bValues, problem.m) != 0;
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
  return vantra_checkNotNaN(fname, pos + 2, controls.tol) != 0;
}

int hand_over_gmres(char* fname, const GmresProblem& problem, const MV_Vector_double& x,
                    const GmresControls& controls, SolveReport& report,
                    const PreconditionerFacts& facts, double solve_seconds) {
  if (!vantra_handGmresResults(fname, x.data(), problem.n, solver_return(report.outcome),
                               controls.iterations, controls.tol))
    return 0;
  if (host::com_.lhs < 4) return 0;
  SolveInfo info;
  info.method = method_of(fname);
  info.outcome = report.outcome;
  // the Arnoldi steps taken (result 2 counts one more after a cycle end)
  info.iterations = static_cast<long long>(report.history.size());
  true_measures(problem.m, problem.n, problem.rowPtr, problem.colIndices, problem.values, 0,
                problem.bValues, x.data(), &info.relres, &info.nrel);
  info.history = std::move(report.history);
  info.setup_seconds = facts.setup_seconds;
  info.solve_seconds = solve_seconds;
  info.preconditioner_nnz = facts.stored_entries;
  const int pos = host::com_.rhs + 4;
  if (create_solve_info(fname, pos, info)) host::intersci_.lhsvar[3] = pos;
  return 0;
}

int run_plain_gmres_command(char* fname, GmresMethod method) {
  GmresProblem problem;
  if (!read_gmres_problem(fname, 5, problem)) return 0;
  GmresControls controls;
  if (!read_gmres_controls(fname, 3, problem, controls)) return 0;

  const CompRow_Mat_double A = problem.matrix();
  return solve_and_hand_over(fname, method, problem, A, TransposeOfA{}, controls);
}

}  // namespace vantra
