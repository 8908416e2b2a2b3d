// The optional fourth result of every command: a structure saying why the
// solve stopped and how good the returned x is,
//   method, status, message, iterations, relres, nrel, history,
//   setup_seconds, solve_seconds [, preconditioner_nnz]
// with relres = ||b - A x|| / ||b|| and nrel = ||A^T (b - A x)|| / ||A^T b||
// recomputed from the x handed to the host (1.0 replaces a zero denominator).
#ifndef VANTRA_GATEWAY_SOLVE_INFO_H
#define VANTRA_GATEWAY_SOLVE_INFO_H

#include <vector>

#include "solvers/outcome.h"

namespace vantra {

struct SolveInfo {
  const char* method = "";
  Outcome outcome = Outcome::Limit;
  long long iterations = 0;
  double relres = 0.0;
  double nrel = 0.0;
  std::vector<double> history;
  double setup_seconds = 0.0;
  double solve_seconds = 0.0;
  long long preconditioner_nnz = -1;  // -1: the command has no stored preconditioner
};

// The translated sentence that explains an outcome.
const char* outcome_message(Outcome o);

// The method word of a command name: "vantra_gmresba" -> "gmresba".
const char* method_of(const char* fname);

// relres and nrel of x for A given by compressed rows (m x n) whose row
// pointers and column indices count from base (0 or 1).
void true_measures(int m, int n, const int* rowPtr, const int* colIndices, const double* values,
                   int base, const double* b, const double* x, double* relres, double* nrel);

// Seconds of a monotonic clock, for setup and solve times.
double monotonic_seconds();

// Creates at position pos the structure (one report) or the 1 x k structure
// array (one report per right-hand side). Returns 1, or 0 after a reported
// failure.
int create_solve_info(char* fname, int pos, const std::vector<SolveInfo>& infos);

// Prints the non-convergence warning exactly when the outcome is not a
// converged one.
void warn_unless_converged(char* fname, Outcome o);

}  // namespace vantra

#endif
