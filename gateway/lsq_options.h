// The optional structure of vantra_lsq: fields tol [1e-6], maxit
// [max(min(m, n), 100)], x0 [0] and memory_limit [the command's memory budget],
// each optional, [] meaning its default; any other field is
// refused.
#ifndef VANTRA_GATEWAY_LSQ_OPTIONS_H
#define VANTRA_GATEWAY_LSQ_OPTIONS_H

#include "vantra/vantra.h"

namespace vantra {

// Reads the structure at `pos` (absent or []: every default) for a problem
// with n unknowns and k right-hand sides into tol, maxit, x0 (host storage,
// n x k) and memory_limit of the options. Returns false after a reported error.
bool read_lsq_options(char* fname, int pos, int n, int k, Options& options);

}  // namespace vantra

#endif
