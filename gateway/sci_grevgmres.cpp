// vantra_grevgmresba, vantra_grevgmresab: min ||b - A x||_2 by restarted BA- or
// AB-GMRES preconditioned with the Greville-type approximate pseudo-inverse
// M = Z D V^T ~ C^+,
//   C = A   (m >= n, B = M),
//   C = A^T (m <  n, B = M^T).
//   inputs  A (sparse m x n), b (m x k), droptol [0.001], deptol [1e-6],
//           restart [min(m,n)], limit [min(m,n)], tol [1e-6], x0 [0],
//           maxfill [default bound];
//   results x (n x k), iteration counts, the solver's last relative residuals,
//           the reports.
#include "gateway/command_scope.h"
#include "gateway/gmres_command.h"
#include "gateway/vantragate.h"
#include "host/host_api.h"

namespace {

int run_grev_gmres_command(char* fname, vantra::Method method) {
  vantra::GmresProblem problem;
  if (!vantra::read_gmres_problem(fname, 9, problem)) return 0;
  const int rhs = host::com_.rhs;
  vantra::Options options;
  if (!vantra_getScalarDouble(fname, 3, rhs, 0.001, &options.droptol)) return 0;
  if (!vantra_checkDoubleInRange(fname, 3, options.droptol, 0.0, 1.0)) return 0;
  if (!vantra_checkNotNaN(fname, 3, options.droptol)) return 0;
  if (!vantra_getScalarDouble(fname, 4, rhs, 1e-6, &options.deptol)) return 0;
  if (!vantra_checkDoubleInRange(fname, 4, options.deptol, 0.0, 1.0)) return 0;
  if (!vantra_checkNotNaN(fname, 4, options.deptol)) return 0;
  if (!vantra::read_gmres_controls(fname, 5, problem, options)) return 0;
  if (!vantra::read_maxfill(fname, 9, options)) return 0;
  return vantra::solve_and_hand_over(fname, method, problem, options);
}

}  // namespace

int sci_grevgmresba(char* fname) {
  return vantra::run_command(
      fname, [fname]() { return run_grev_gmres_command(fname, vantra::Method::GrevBA); });
}

int sci_grevgmresab(char* fname) {
  return vantra::run_command(
      fname, [fname]() { return run_grev_gmres_command(fname, vantra::Method::GrevAB); });
}
