// Why a least-squares solve stopped: the one list of outcomes of every solver
// of the toolbox. Return codes, status words, the non-convergence warning and
// the users' messages are all derived from it, so a new way out of a solver
// cannot be left unmapped.
//
// The measures behind the outcomes are recomputed from the returned x,
// r = b - A x:
//   nrel   = ||A^T r||_2 / ||A^T b||_2   (the normal-equations residual)
//   relres = ||r||_2 / ||b||_2
#ifndef VANTRA_SOLVERS_OUTCOME_H
#define VANTRA_SOLVERS_OUTCOME_H

namespace vantra {

enum class Outcome {
  Converged,           // BA and NR-SOR: nrel < tol; AB: relres < tol
  LeastSquares,        // AB: nrel < tol with relres >= tol (inconsistent problem)
  Limit,               // the iteration limit was reached
  BestIterate,         // limit, breakdown or stagnation: x is the best earlier iterate
  Breakdown,           // invariant Krylov space whose solution fails the test
  Stagnation,          // the measure stopped decreasing at rounding level
  PreconditionerRank,  // B r at rounding level while A^T r is not: B lost rank
  TimeLimit,           // the time limit of the solve was reached
  Stopped,             // the caller's progress callback asked to stop
};

// Every outcome, in declaration order (for tables and tests).
constexpr Outcome kAllOutcomes[] = {Outcome::Converged,  Outcome::LeastSquares,
                                    Outcome::Limit,      Outcome::BestIterate,
                                    Outcome::Breakdown,  Outcome::Stagnation,
                                    Outcome::PreconditionerRank, Outcome::TimeLimit,
                                    Outcome::Stopped};

// True for the outcomes whose x meets the tolerance on a true measure.
constexpr bool is_converged(Outcome o) {
  return o == Outcome::Converged || o == Outcome::LeastSquares;
}

// The solvers' return value: 0 converged, 1 otherwise.
constexpr int solver_return(Outcome o) { return is_converged(o) ? 0 : 1; }

// The status word a user sees (info.status, vantra-solve's report).
constexpr const char* status_word(Outcome o) {
  switch (o) {
    case Outcome::Converged: return "converged";
    case Outcome::LeastSquares: return "least_squares";
    case Outcome::Limit: return "limit";
    case Outcome::BestIterate: return "best_iterate";
    case Outcome::Breakdown: return "breakdown";
    case Outcome::Stagnation: return "stagnation";
    case Outcome::PreconditionerRank: return "preconditioner_rank";
    case Outcome::TimeLimit: return "time_limit";
    case Outcome::Stopped: return "stopped";
  }
  return "limit";
}

// A measure meets the tolerance: value < tol, or the measure is exactly 0
// (then no tolerance, 0 included, asks for more).
inline bool meets(double value, double tol) { return value < tol || value == 0.0; }

}  // namespace vantra

#endif
