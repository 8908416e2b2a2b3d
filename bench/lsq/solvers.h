// The solvers of the side-by-side benchmark behind one signature: the seven
// commands through the in-process host at their default arguments (with an
// iteration cap), and the peers when they were found at configuration time.
#ifndef VANTRA_BENCH_LSQ_SOLVERS_H
#define VANTRA_BENCH_LSQ_SOLVERS_H

#include <functional>
#include <string>
#include <vector>

#include "bench/lsq/problems.h"

namespace lsq_bench {

struct Outcome {
  std::vector<double> x;
  long long iterations = -1;  // -1: not an iterative method
  bool failed = false;
  std::string error;
};

struct Solver {
  std::string name;
  bool peer = false;
  // Puts p in the solver's own form (not timed) and returns the solve: to the
  // tolerance tol (each solver's own stopping test) in at most `cap`
  // iterations (timed).
  using Solve = std::function<Outcome(double tol, long long cap)>;
  Solve (*prepare)(const Problem& p);
  // Largest iteration count worth allowing for p (memory of the basis).
  long long (*iteration_cap)(const Problem& p);
};

std::vector<Solver> all_solvers();

// Threads the library's kernels use.
int library_threads();

}  // namespace lsq_bench

#endif
