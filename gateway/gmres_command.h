// Steps shared by the six GMRES commands:
//   inputs  A (sparse m x n) at 1, b (m x 1) at 2, the command's own arguments,
//           then restart [min(m,n)], limit [min(m,n)], tol [1e-6];
//   results x (n x 1), iteration count, the solver's last relative residual.
// A command reads A and b, then its own arguments, then the solver controls,
// builds its preconditioner, and solves from x0 = 0.
#ifndef VANTRA_GATEWAY_GMRES_COMMAND_H
#define VANTRA_GATEWAY_GMRES_COMMAND_H

#include "gateway/command_scope.h"
#include "gateway/gmres_instances.h"
#include "gateway/gmres_results.h"
#include "gateway/hessenberg_storage.h"
#include "gateway/solve_info.h"
#include "gateway/vantragate.h"
#include "mv/mv.h"
#include "sparse/vantramat.h"

#include <cmath>

#include "common/vantra_i18n.h"
#include "host/host_api.h"

namespace vantra {

// A preconditioner tolerance must be a number: NaN passes the range check but
// fails every comparison of the construction.
inline int check_tolerance_is_number(char* fname, int pos, double value) {
  return vantra_checkNotNaN(fname, pos, value);
}

// AB-GMRES (right preconditioning) or BA-GMRES (left preconditioning).
enum class GmresMethod { AB, BA };

// A and b as the host holds them. While this lives the host's column
// positions are 0-based; hostMatrix makes them 1-based again on the way out.
struct GmresProblem {
  int m = 0, n = 0, nnz = 0;
  int* colIndices = nullptr;
  double* values = nullptr;
  int* rowPtr = nullptr;
  double* bValues = nullptr;
  HostMatrixScope hostMatrix;

  // A copy of A in compressed rows.
  CompRow_Mat_double matrix() const {
    return CompRow_Mat_double(m, n, nnz, values, rowPtr, colIndices, 0);
  }
};

// The solver controls: restart length, iteration limit, tolerance.
struct GmresControls {
  int restart = 0;
  int iterations = 0;
  double tol = 0.0;
};

// Checks the argument counts (2 .. maxrhs inputs, 1 .. 4 results), then reads
// A at 1 and b at 2, refusing NaN and Inf in either. Returns false after a
// reported error.
bool read_gmres_problem(char* fname, int maxrhs, GmresProblem& problem);

// Reads restart at `pos` (> 0 unless A has no row or column), limit at pos + 1
// and tol at pos + 2. Returns false after a reported error.
bool read_gmres_controls(char* fname, int pos, const GmresProblem& problem,
                         GmresControls& controls);

// The preconditioner argument of the plain solvers: B = A^T.
struct TransposeOfA {};

// Runs the method with B = A^T, or with B z = M.Bsolve(C, z).
inline int run_gmres(GmresMethod method, const CompRow_Mat_double& A, MV_Vector_double& x,
                     const MV_Vector_double& b, TransposeOfA, PackedHessenberg& H, GmresControls& c,
                     double& time, SolveReport& report) {
  if (method == GmresMethod::AB)
    return gmres_ab(A, x, b, H, c.restart, c.iterations, c.tol, time, &report);
  return gmres_ba(A, x, b, H, c.restart, c.iterations, c.tol, time, &report);
}
template <class Preconditioner>
int run_gmres(GmresMethod method, const CompRow_Mat_double& A, MV_Vector_double& x,
              const MV_Vector_double& b, const Preconditioner& M, PackedHessenberg& H,
              GmresControls& c, double& time, SolveReport& report) {
  if (method == GmresMethod::AB)
    return gmres_ab(A, x, b, M, H, c.restart, c.iterations, c.tol, time, &report);
  return gmres_ba(A, x, b, M, H, c.restart, c.iterations, c.tol, time, &report);
}

// What a command knows of its preconditioner for the report.
struct PreconditionerFacts {
  double setup_seconds = 0.0;
  long long stored_entries = -1;  // -1: none stored (B = A^T)
};

// Hands x, the iteration count, the returned tol and, when asked for, the
// report (result 4) over to the host.
int hand_over_gmres(char* fname, const GmresProblem& problem, const MV_Vector_double& x,
                    const GmresControls& controls, SolveReport& report,
                    const PreconditionerFacts& facts, double solve_seconds);

// Solves from x0 = 0 and hands the results over. M is the preconditioner,
// TransposeOfA{} for B = A^T.
template <class Preconditioner>
int solve_and_hand_over(char* fname, GmresMethod method, const GmresProblem& problem,
                        const CompRow_Mat_double& A, const Preconditioner& M,
                        GmresControls controls, const PreconditionerFacts& facts = {}) {
  const MV_Vector_double b(problem.bValues, problem.m);
  MV_Vector_double x(problem.n, 0.0);
  PackedHessenberg hessenberg(controls.restart);
  double time = 0.0;
  SolveReport report;

  const double t0 = monotonic_seconds();
  run_gmres(method, A, x, b, M, hessenberg, controls, time, report);
  const double solve_seconds = monotonic_seconds() - t0;

  return hand_over_gmres(fname, problem, x, controls, report, facts, solve_seconds);
}

// The plain commands vantra_gmresab and vantra_gmresba (B = A^T).
int run_plain_gmres_command(char* fname, GmresMethod method);

}  // namespace vantra

#endif
