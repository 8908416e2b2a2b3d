// What a solver reports beside x: its outcome, the iterations it took and the
// history of its own measure, one entry per iteration.
#ifndef VANTRA_SOLVERS_SOLVE_REPORT_H
#define VANTRA_SOLVERS_SOLVE_REPORT_H

#include <vector>

#include "solvers/outcome.h"

namespace vantra {

struct SolveReport {
  Outcome outcome = Outcome::Limit;
  long long iterations = 0;
  // BA: ||B (b - A x_k)|| / ||B b|| as the rotations estimate it;
  // AB: ||b - A x_k|| / ||b||; NR-SOR: ||A^T (b - A x_k)|| / ||A^T b||.
  std::vector<double> history;
};

}  // namespace vantra

#endif
