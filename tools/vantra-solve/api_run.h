// A method run through the library's C++ interface (for --time-limit and
// --progress), with the same report as a run through the host.
#ifndef VANTRA_TOOLS_VANTRA_SOLVE_API_RUN_H
#define VANTRA_TOOLS_VANTRA_SOLVE_API_RUN_H

#include <vector>

#include "tools/vantra-solve/run.h"

namespace vantra_solve {

// x0: the initial guess (n entries) or nullptr.
RunResult run_method_api(const Method& m, const SolveInput& in, const Options& o,
                         const std::vector<double>* x0);

}  // namespace vantra_solve

#endif
