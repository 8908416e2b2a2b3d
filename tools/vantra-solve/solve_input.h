// The problem as host variables (A sparse, b dense) plus what the tool keeps to
// recompute the residuals from a returned x.
#ifndef VANTRA_TOOLS_VANTRA_SOLVE_SOLVE_INPUT_H
#define VANTRA_TOOLS_VANTRA_SOLVE_SOLVE_INPUT_H

#include <string>
#include <vector>

#include "host/sim/host_sim.h"
#include "tools/vantra-solve/mm_reader.h"
#include "tools/vantra-solve/problem.h"
#include "tools/vantra-solve/sparse_rows.h"

namespace vantra_solve {

struct SolveInput {
  SparseRows a;
  host::sim::Variable a_var;
  host::sim::Variable b_var;  // as given: a wrong shape is the command's to report
  std::vector<double> b;      // b_var's values when it is m x 1, else empty
  std::string b_source;       // "file", "matrix file", "A*1+delta"
};

// rhs == nullptr: b from the problem (when it came from the file) or
// b = A 1 + delta.
SolveInput make_solve_input(const Problem& p, const DenseMatrix* rhs);

// b as the tool takes it, without the host variables: the RHS file's, the
// matrix file's, or A 1 + delta (a = the problem's rows), and where it came
// from. b is empty when the given one is not m x 1.
struct RightHandSide {
  std::vector<double> b;
  std::string source;  // "file", "matrix file" (or the problem's b_name), "A*1+delta"
};
RightHandSide right_hand_side(const Problem& p, const SparseRows& a, const DenseMatrix* rhs);

}  // namespace vantra_solve

#endif
