// The embedded problem that vantra-solve solves when no matrix is given, and
// the right-hand side it makes up when no right-hand side is given.
#ifndef VANTRA_TOOLS_VANTRA_SOLVE_DEFAULT_PROBLEM_H
#define VANTRA_TOOLS_VANTRA_SOLVE_DEFAULT_PROBLEM_H

#include <vector>

#include "tools/vantra-solve/problem.h"
#include "tools/vantra-solve/sparse_rows.h"

namespace vantra_solve {

constexpr int kDefaultRows = 3000;
constexpr int kDefaultCols = 600;

// A = S D, 3000 x 600: column j of S holds 1 in row 5j and four values uniform
// in [-1, 1) at distinct pseudo-random rows (splitmix64, fixed seed); D scales
// column j by 0.992^j, so the column norms fall over two decades and the
// problem is mildly ill-conditioned. Deterministic: the same bits on every machine.
// b is not set (the caller uses perturbed_rhs).
Problem default_problem();

// delta_i = 0.001 * ((7919 * i mod 13) - 6), i = 0 .. m-1 (0-based).
double rhs_perturbation(int i);

// b = A (1, ..., 1)^T + delta: A x = b then has no solution for a tall A in
// general position, which makes the least-squares problem inconsistent.
std::vector<double> perturbed_rhs(const SparseRows& a);

// One-line description for --help and the table heading.
const char* default_problem_description();

}  // namespace vantra_solve

#endif
