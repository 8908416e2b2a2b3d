// vantra_grevgmresba, vantra_grevgmresab: min ||b - A x||_2 by restarted BA- or
// AB-GMRES preconditioned with the Greville-type approximate pseudo-inverse
// M = Z D V^T ~ C^+,
//   C = A   (m >= n, B = M),
//   C = A^T (m <  n, B = M^T).
//   inputs  A (sparse m x n), b (m x 1), droptol [0.001], deptol [1e-6],
//           restart [min(m,n)], limit [min(m,n)], tol [1e-6];
//   results x (n x 1), iteration count, the solver's last relative residual.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "common/vantra_i18n.h"
#include "gateway/command_scope.h"
#include "gateway/gmres_command.h"
#include "gateway/gmres_results.h"
#include "gateway/precond_operand.h"
#include "gateway/vantragate.h"
#include "host/host_api.h"
#include "precond/llgrev_double.h"
#include "sparse/vantramat.h"

namespace {

int run_grev_gmres_command(char* fname, vantra::GmresMethod method) {
  vantra::GmresProblem problem;
  if (!vantra::read_gmres_problem(fname, 8, problem)) return 0;
  const int rhs = host::com_.rhs;
  double droptol = 0.0;
  if (!vantra_getScalarDouble(fname, 3, rhs, 0.001, &droptol)) return 0;
  if (!vantra_checkDoubleInRange(fname, 3, droptol, 0.0, 1.0)) return 0;
  if (!vantra::check_tolerance_is_number(fname, 3, droptol)) return 0;
  double deptol = 0.0;
  if (!vantra_getScalarDouble(fname, 4, rhs, 1e-6, &deptol)) return 0;
  if (!vantra_checkDoubleInRange(fname, 4, deptol, 0.0, 1.0)) return 0;
  if (!vantra::check_tolerance_is_number(fname, 4, deptol)) return 0;
  vantra::GmresControls controls;
  if (!vantra::read_gmres_controls(fname, 5, problem, controls)) return 0;

  const int m = problem.m, n = problem.n;
  const CompRow_Mat_double A = problem.matrix();

  // C has no column (A has no column, or no row when it is wide): every map
  // B from the m-space to the n-space is zero, B = A^T included, so the
  // command answers as the plain commands do (x = 0, and AB's
  // non-convergence when b != 0 has no solution in an empty space).
  if (std::min(m, n) == 0) {
    vantra::PreconditionerFacts none;
    none.stored_entries = 0;
    return vantra::solve_and_hand_over(fname, method, problem, A, vantra::TransposeOfA{}, controls,
                                       none);
  }

  // The approximate pseudo-inverse of C; C itself is released once it is built.
  std::unique_ptr<CompCol_LLGrevPreconditioner_double> M;
  vantra::PreconditionerFacts facts;
  const double t0 = vantra::monotonic_seconds();
  {
    const CompCol_Mat_double C = vantra::preconditioner_operand(A);
    double elapsed = 0.0;
    M = std::make_unique<CompCol_LLGrevPreconditioner_double>(C, droptol, deptol, elapsed);
  }
  facts.setup_seconds = vantra::monotonic_seconds() - t0;
  facts.stored_entries = static_cast<long long>(M->get_Z_nz()) + M->get_V_nz() + M->get_dims()[1];
  // A construction that stopped at the first column of C has no V factor.
  if (M->get_breakdown() != 0) {
    if (m >= n)
      host::Scierror(204,
                     _("%s: preconditioning process breaks down because column 1 of input 1 is zero or nearly zero \n"),
                     fname);
    else
      host::Scierror(204,
                     _("%s: preconditioning process breaks down because row 1 of input 1 is zero or nearly zero \n"),
                     fname);
    return 0;
  }

  return vantra::solve_and_hand_over(fname, method, problem, A, *M, controls, facts);
}

}  // namespace

int sci_grevgmresba(char* fname) {
  return vantra::run_command(
      fname, [fname]() { return run_grev_gmres_command(fname, vantra::GmresMethod::BA); });
}

int sci_grevgmresab(char* fname) {
  return vantra::run_command(
      fname, [fname]() { return run_grev_gmres_command(fname, vantra::GmresMethod::AB); });
}
