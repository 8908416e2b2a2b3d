// Steps shared by the six GMRES commands:
//   inputs  A (sparse m x n) at 1, b (m x k) at 2, the command's own arguments,
//           then restart [min(m,n)], limit [min(m,n)], tol [1e-6], x0 [0];
//   results x (n x k), iteration counts (1 x k), the solver's last relative
//           residuals (1 x k), and the report (result 4, one per column).
// A command reads and checks its arguments, then hands the solve to the
// library's shared solve (api/core.h) and its results to the host.
#ifndef VANTRA_GATEWAY_GMRES_COMMAND_H
#define VANTRA_GATEWAY_GMRES_COMMAND_H

#include <vector>

#include "api/core.h"
#include "gateway/command_scope.h"
#include "vantra/vantra.h"

namespace vantra {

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

  // A as the shared solve takes it.
  core::Rows rows() const { return core::Rows{m, n, nnz, rowPtr, colIndices, values}; }
};

// Checks the argument counts (2 .. maxrhs inputs, 1 .. 4 results), then reads
// A at 1 and b at 2, refusing NaN and Inf in either. Returns false after a
// reported error.
bool read_gmres_problem(char* fname, int maxrhs, GmresProblem& problem);

// Reads restart at `pos` (> 0 unless A has no row or column), limit at pos + 1,
// tol at pos + 2 and x0 at pos + 3 into the options. Returns false after a
// reported error.
bool read_gmres_controls(char* fname, int pos, const GmresProblem& problem, Options& options);

// Reads the optional fill bound of the RIF and Greville commands at `pos`:
// entries kept per column of Z (and V), 1 .. 2147483647; absent or [] keeps
// the default bound (0 in the options). Returns false after a reported error.
bool read_maxfill(char* fname, int pos, Options& options);

// Runs the shared solve and hands its results to the host, or reports its
// error. Returns 0.
int solve_and_hand_over(char* fname, Method method, const GmresProblem& problem,
                        const Options& options);

// Reports a solve's error through the host with the command's name.
void report_solve_error(char* fname, const Error& e);

// The plain commands vantra_gmresab and vantra_gmresba (B = A^T).
int run_plain_gmres_command(char* fname, Method method);

}  // namespace vantra

#endif
