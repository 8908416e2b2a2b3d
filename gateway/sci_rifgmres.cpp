// vantra_rifgmresba, vantra_rifgmresab: min ||b - A x||_2 by restarted BA- or
// AB-GMRES preconditioned with the RIF factorisation Z D Z^T ~ (C^T C)^-1,
//   C = A   (m >= n, B = Z D Z^T A^T),
//   C = A^T (m <  n, B = A^T Z D Z^T).
//   inputs  A (sparse m x n), b (m x 1), droptol [0.001], restart [min(m,n)],
//           limit [min(m,n)], tol [1e-6];
//   results x (n x 1), iteration count, the solver's last relative residual.
#include <memory>

#include "common/vantra_i18n.h"
#include "gateway/command_scope.h"
#include "gateway/gmres_command.h"
#include "gateway/precond_operand.h"
#include "gateway/vantragate.h"
#include "host/host_api.h"
#include "precond/zrif_double.h"
#include "sparse/vantramat.h"

namespace {

int run_rif_gmres_command(char* fname, vantra::GmresMethod method) {
  vantra::GmresProblem problem;
  if (!vantra::read_gmres_problem(fname, 7, problem)) return 0;
  double droptol = 0.0;
  if (!vantra_getScalarDouble(fname, 3, host::com_.rhs, 0.001, &droptol)) return 0;
  if (!vantra_checkDoubleInRange(fname, 3, droptol, 0.0, 1.0)) return 0;
  if (!vantra::check_tolerance_is_number(fname, 3, droptol)) return 0;
  vantra::GmresControls controls;
  if (!vantra::read_gmres_controls(fname, 4, problem, controls)) return 0;

  const CompRow_Mat_double A = problem.matrix();

  // The factorisation of C; C itself is released as soon as it is built.
  std::unique_ptr<CompCol_ZRIFPreconditioner_double> M;
  int breakdown = 0;
  vantra::PreconditionerFacts facts;
  const double t0 = vantra::monotonic_seconds();
  {
    const CompCol_Mat_double C = vantra::preconditioner_operand(A);
    double elapsed = 0.0;
    M = std::make_unique<CompCol_ZRIFPreconditioner_double>(C, droptol, elapsed, breakdown);
  }
  facts.setup_seconds = vantra::monotonic_seconds() - t0;
  // Z (unit diagonal included in its pattern) and D.
  facts.stored_entries = static_cast<long long>(M->get_Z_nz()) + M->get_dims()[1];
  if (breakdown != 0) {
    host::Scierror(204,
                   _("%s: preconditioning process breaks down because of non-full rank matrix \n"),
                   fname);
    return 0;
  }

  return vantra::solve_and_hand_over(fname, method, problem, A, *M, controls, facts);
}

}  // namespace

int sci_rifgmresba(char* fname) {
  return vantra::run_command(
      fname, [fname]() { return run_rif_gmres_command(fname, vantra::GmresMethod::BA); });
}

int sci_rifgmresab(char* fname) {
  return vantra::run_command(
      fname, [fname]() { return run_rif_gmres_command(fname, vantra::GmresMethod::AB); });
}
