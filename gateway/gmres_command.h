// Steps shared by the six GMRES commands:
//   inputs  A (sparse m x n) at 1, b (m x k) at 2, the command's own arguments,
//           then restart [min(m,n)], limit [min(m,n)], tol [1e-6], x0 [0];
//   results x (n x k), iteration counts (1 x k), the solver's last relative
//           residuals (1 x k), and the report (result 4, one per column).
// A command reads A and b, then its own arguments, then the solver controls,
// builds its preconditioner once, and solves each column of b from x0.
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
#include <cstddef>
#include <utility>
#include <vector>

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
  double* bValues = nullptr;  // m x k, column-major
  int k = 1;                  // right-hand sides
  HostMatrixScope hostMatrix;

  // A copy of A in compressed rows.
  CompRow_Mat_double matrix() const {
    return CompRow_Mat_double(m, n, nnz, values, rowPtr, colIndices, 0);
  }
};

// The solver controls: restart length, iteration limit, tolerance, and the
// initial guesses (n x k, host storage; nullptr: x0 = 0).
struct GmresControls {
  int restart = 0;
  int iterations = 0;
  double tol = 0.0;
  const double* x0 = nullptr;
};

// Checks the argument counts (2 .. maxrhs inputs, 1 .. 4 results), then reads
// A at 1 and b at 2, refusing NaN and Inf in either. Returns false after a
// reported error.
bool read_gmres_problem(char* fname, int maxrhs, GmresProblem& problem);

// Reads restart at `pos` (> 0 unless A has no row or column), limit at pos + 1,
// tol at pos + 2 and x0 at pos + 3. Returns false after a reported error.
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

// The solutions of the k columns: x (n x k), and per column result 2, result 3,
// the solver's report and its time.
struct GmresSolutions {
  std::vector<double> x;
  std::vector<int> iterations;
  std::vector<double> tol;
  std::vector<SolveReport> reports;
  std::vector<double> seconds;
};

// Hands the results over to the host: x, the iteration counts, the returned
// tols and, when asked for, the reports (result 4).
int hand_over_gmres(char* fname, const GmresProblem& problem, GmresSolutions& solutions,
                    const PreconditionerFacts& facts);

// Solves every column of b from its x0 and hands the results over. M is the
// preconditioner (built once for all columns), TransposeOfA{} for B = A^T.
template <class Preconditioner>
int solve_and_hand_over(char* fname, GmresMethod method, const GmresProblem& problem,
                        const CompRow_Mat_double& A, const Preconditioner& M,
                        const GmresControls& controls, const PreconditionerFacts& facts = {}) {
  const std::size_t m = static_cast<std::size_t>(problem.m);
  const std::size_t n = static_cast<std::size_t>(problem.n);
  GmresSolutions out;
  out.x.resize(n * static_cast<std::size_t>(problem.k));
  for (int j = 0; j < problem.k; ++j) {
    const MV_Vector_double b(problem.bValues + m * j, problem.m);
    MV_Vector_double x = controls.x0 != nullptr ? MV_Vector_double(controls.x0 + n * j, problem.n)
                                                : MV_Vector_double(problem.n, 0.0);
    PackedHessenberg hessenberg(controls.restart);
    GmresControls c = controls;
    double time = 0.0;
    SolveReport report;

    const double t0 = monotonic_seconds();
    run_gmres(method, A, x, b, M, hessenberg, c, time, report);
    out.seconds.push_back(monotonic_seconds() - t0);

    for (std::size_t i = 0; i < n; ++i) out.x[n * j + i] = x[static_cast<int>(i)];
    out.iterations.push_back(c.iterations);
    out.tol.push_back(c.tol);
    out.reports.push_back(std::move(report));
  }
  return hand_over_gmres(fname, problem, out, facts);
}

// The plain commands vantra_gmresab and vantra_gmresba (B = A^T).
int run_plain_gmres_command(char* fname, GmresMethod method);

}  // namespace vantra

#endif
