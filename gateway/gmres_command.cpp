// Argument reading shared by the GMRES commands, and the plain commands
// (B = A^T), which take no argument of their own.
#include "gateway/gmres_command.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "common/vantra_i18n.h"
#include "gateway/vantragate.h"
#include "host/host_api.h"

namespace vantra {

bool read_gmres_problem(char* fname, int maxrhs, GmresProblem& problem) {
  int minrhs = 2, minlhs = 1, maxlhs = 3;
  const unsigned long len = static_cast<unsigned long>(std::strlen(fname));
  if (!host::checkrhs_(fname, &minrhs, &maxrhs, len)) return false;
  if (!host::checklhs_(fname, &minlhs, &maxlhs, len)) return false;

  int* rowCounts = nullptr;
  if (!vantra_getmatrix(fname, 1, &problem.m, &problem.n, &problem.nnz, &rowCounts,
                        &problem.colIndices, &problem.values, &problem.rowPtr))
    return false;
  problem.hostMatrix.adopt(problem.colIndices, problem.nnz, problem.rowPtr);

  int bRows = 0, bCols = 0;
  return vantra_getvector(fname, 2, problem.m, &bRows, &bCols, &problem.bValues) != 0;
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
  return vantra_getArgumentTol(fname, pos + 2, &controls.tol) != 0;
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
