// Builds the host variables of a problem: A from its merged compressed rows,
// b from the right-hand-side file, the matrix file, or A 1 + delta.
#include "tools/vantra-solve/solve_input.h"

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
  if (rhs != nullptr) {
    in.b_var = host::sim::dense(rhs->rows, rhs->cols, rhs->values);
    if (rhs->rows == in.a.m && rhs->cols == 1) in.b = rhs->values;
    in.b_source = "file";
  } else if (p.b_from_file) {
    in.b_var = host::sim::dense(static_cast<int>(p.b.size()), 1, p.b);
    if (static_cast<long long>(p.b.size()) == p.m) in.b = p.b;
    in.b_source = p.b_name.empty() ? "matrix file" : p.b_name;
  } else {
    in.b = perturbed_rhs(in.a);
    in.b_var = host::sim::dense(p.m, 1, in.b);
    in.b_source = "A*1+delta";
  }
  return in;
}

}  // namespace vantra_solve
