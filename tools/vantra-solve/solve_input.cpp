// Builds the host variables of a problem: A from its merged compressed rows,
// b from the right-hand-side file, the matrix file, or A 1 + delta.
#include "tools/vantra-solve/solve_input.h"

#include <utility>

#include "tools/vantra-solve/default_problem.h"

namespace vantra_solve {

SolveInput make_solve_input(const Problem& p, const DenseMatrix* rhs) {
  SolveInput in;
  in.a = to_sparse_rows(p);
  {
    std::vector<int> ri, ci;
    ri.reserve(in.a.col.size());
    for (int i = 0; i < in.a.m; ++i)
      for (long long k = in.a.ptr[i]; k < in.a.ptr[i + 1]; ++k) ri.push_back(i);
    ci.assign(in.a.col.begin(), in.a.col.end());
    in.a_var = host::sim::sparse_from_triplets(in.a.m, in.a.n, ri, ci, in.a.val);
  }
  RightHandSide given = right_hand_side(p, in.a, rhs);
  in.b = std::move(given.b);
  in.b_source = std::move(given.source);
  // The host gets b as given: a wrong shape is the command's to report.
  if (rhs != nullptr)
    in.b_var = host::sim::dense(rhs->rows, rhs->cols, rhs->values);
  else if (p.b_from_file)
    in.b_var = host::sim::dense(static_cast<int>(p.b.size()), 1, p.b);
  else
    in.b_var = host::sim::dense(p.m, 1, in.b);
  return in;
}

RightHandSide right_hand_side(const Problem& p, const SparseRows& a, const DenseMatrix* rhs) {
  RightHandSide r;
  if (rhs != nullptr) {
    if (rhs->rows == a.m && rhs->cols == 1) r.b = rhs->values;
    r.source = "file";
  } else if (p.b_from_file) {
    if (static_cast<long long>(p.b.size()) == p.m) r.b = p.b;
    r.source = p.b_name.empty() ? "matrix file" : p.b_name;
  } else {
    r.b = perturbed_rhs(a);
    r.source = "A*1+delta";
  }
  return r;
}

}  // namespace vantra_solve
