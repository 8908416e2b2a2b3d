// vantra_rifgmresba, vantra_rifgmresab: min ||b - A x||_2 by restarted BA- or
// AB-GMRES preconditioned with the RIF factorisation Z D Z^T ~ (C^T C)^-1,
//   C = A   (m >= n, B = Z D Z^T A^T),
//   C = A^T (m <  n, B = A^T Z D Z^T).
//   inputs  A (sparse m x n), b (m x k), droptol [0.001], restart [min(m,n)],
//           limit [min(m,n)], tol [1e-6], x0 [0], maxfill [default bound];
//   results x (n x k), iteration counts, the solver's last relative residuals,
//           the reports.
#include "gateway/command_scope.h"
#include "gateway/gmres_command.h"
#include "gateway/vantragate.h"
#include "host/host_api.h"

namespace {

int run_rif_gmres_command(char* fname, vantra::Method method) {
  vantra::GmresProblem problem;
  if (!vantra::read_gmres_problem(fname, 8, problem)) return 0;
  vantra::Options options;
  if (!vantra_getScalarDouble(fname, 3, host::com_.rhs, 0.001, &options.droptol)) return 0;
  if (!vantra_checkDoubleInRange(fname, 3, options.droptol, 0.0, 1.0)) return 0;
  if (!vantra_checkNotNaN(fname, 3, options.droptol)) return 0;
  if (!vantra::read_gmres_controls(fname, 4, problem, options)) return 0;
  if (!vantra::read_maxfill(fname, 8, options)) return 0;
  return vantra::solve_and_hand_over(fname, method, problem, options);
}

}  // namespace

int sci_rifgmresba(char* fname) {
  return vantra::run_command(
      fname, [fname]() { return run_rif_gmres_command(fname, vantra::Method::RifBA); });
}

int sci_rifgmresab(char* fname) {
  return vantra::run_command(
      fname, [fname]() { return run_rif_gmres_command(fname, vantra::Method::RifAB); });
}
