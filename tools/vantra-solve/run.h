// Runs one command through the gateway on our in-process host and collects
// what a host user would see, plus the residuals recomputed from x.
#ifndef VANTRA_TOOLS_VANTRA_SOLVE_RUN_H
#define VANTRA_TOOLS_VANTRA_SOLVE_RUN_H

#include <limits>
#include <string>
#include <vector>

#include "host/sim/host_sim.h"
#include "tools/vantra-solve/methods.h"
#include "tools/vantra-solve/options.h"
#include "tools/vantra-solve/solve_input.h"

namespace vantra_solve {

struct RunResult {
  const Method* method = nullptr;
  bool available = false;  // the command is built (its table row is filled)
  bool failed = false;     // the command reported an error
  int error_code = 0;
  std::string error_message;
  std::string console;
  bool converged = false;  // no error and no non-convergence warning
  std::string status;      // the report's status word and message
  std::string message;
  std::string chosen;      // auto: the method that produced x (empty otherwise)
  std::vector<double> history;  // the solver's measure per iteration
  double iterations = std::numeric_limits<double>::quiet_NaN();
  double residual = std::numeric_limits<double>::quiet_NaN();
  double relres = std::numeric_limits<double>::quiet_NaN();
  double nrel = std::numeric_limits<double>::quiet_NaN();
  double seconds = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> x;
};

// The command's inputs: A, b, then its optional arguments in order up to the
// last one given; an absent one before a given one becomes [].
// x0 (n entries), when given, follows as the command's last argument.
std::vector<host::sim::Variable> command_inputs(const Method& m, const SolveInput& in,
                                                const Options& o,
                                                const std::vector<double>* x0 = nullptr);

RunResult run_method(const Method& m, const SolveInput& in, const Options& o,
                     const std::vector<double>* x0 = nullptr);

// relres = ||b - A x|| / ||b||, nrel = ||A^T (b - A x)|| / ||A^T b||; a zero
// denominator gives 0 when the numerator is 0 too, else NaN.
void residuals(const SparseRows& a, const std::vector<double>& b, const std::vector<double>& x,
               double& relres, double& nrel);

}  // namespace vantra_solve

#endif
