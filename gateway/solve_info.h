// The optional fourth result of every command: a structure saying why the
// solve stopped and how good the returned x is,
//   method, status, message, iterations, relres, nrel, history,
//   setup_seconds, solve_seconds [, preconditioner_nnz, fill_bound,
//   fill_bound_applied (RIF and Greville)] [, chosen, omega, nin, restart,
//   maxit, colours (vantra_lsq, whose method word is "auto")]
// with relres = ||b - A x|| / ||b|| and nrel = ||A^T (b - A x)|| / ||A^T b||
// recomputed from the x handed to the host (1.0 replaces a zero denominator).
#ifndef VANTRA_GATEWAY_SOLVE_INFO_H
#define VANTRA_GATEWAY_SOLVE_INFO_H

#include <vector>

#include "vantra/vantra.h"

namespace vantra {

// The method word of a command name: "vantra_gmresba" -> "gmresba".
const char* method_of(const char* fname);

// Creates at position pos the structure (one result) or the 1 x k structure
// array (one per right-hand side). Returns 1, or 0 after a reported failure.
int create_solve_info(char* fname, int pos, const std::vector<Result>& results);

}  // namespace vantra

#endif
