// What a solver reports beside x: its outcome, the iterations it took and the
// history of its own measure, one entry per iteration; and what may stop it
// early: a time limit and the caller's progress callback.
#ifndef VANTRA_SOLVERS_SOLVE_REPORT_H
#define VANTRA_SOLVERS_SOLVE_REPORT_H

#include <chrono>
#include <functional>
#include <vector>

#include "solvers/outcome.h"

namespace vantra {

// Called after every iteration with its number (from 1), the solver's
// measure (the history entry) and the seconds since the solve started;
// returning false stops the solve.
using ProgressCallback = std::function<bool(long long iteration, double measure, double seconds)>;

struct SolveReport {
  Outcome outcome = Outcome::Limit;
  long long iterations = 0;
  // BA: ||B (b - A x_k)|| / ||B b|| as the rotations estimate it;
  // AB: ||b - A x_k|| / ||b|| (with looks: as the rotations estimate it);
  // NR-SOR: ||A^T (b - A x_k)|| / ||A^T b||.
  std::vector<double> history;

  // Stops: seconds (0: none) and the callback (empty: none).
  double time_limit = 0.0;
  ProgressCallback progress;

  // When keep_true_vectors is set, a solver that ends converged with the
  // true measures' vectors of the returned x at hand (formed from that x,
  // not by a recurrence) leaves them here: r = b - A x, A^T r and A^T b.
  // They stay empty otherwise. Lets a caller report relres and nrel of x
  // without forming the same products again.
  bool keep_true_vectors = false;
  std::vector<double> residual, normal, normal_of_b;

  // Records the measure of an iteration; returns true, with *why set, when
  // the solve must stop after it.
  bool record(double measure, Outcome* why) {
    history.push_back(measure);
    if (time_limit <= 0.0 && !progress) return false;
    const double seconds = elapsed();
    if (progress && !progress(static_cast<long long>(history.size()), measure, seconds)) {
      *why = Outcome::Stopped;
      return true;
    }
    if (time_limit > 0.0 && seconds >= time_limit) {
      *why = Outcome::TimeLimit;
      return true;
    }
    return false;
  }

  double elapsed() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

}  // namespace vantra

#endif
