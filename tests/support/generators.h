// Fixed-seed random vectors and sparse matrices of the tests (std::mt19937).
// The matrix generators differ in how they place entries; each suite keeps
// the one its cases were written for, so the same seed gives the same matrix.
#ifndef VANTRA_TESTS_SUPPORT_GENERATORS_H
#define VANTRA_TESTS_SUPPORT_GENERATORS_H

#include <vector>

#include "tests/support/triplets.h"

namespace vantra_test {

// n values uniform in [-1, 1].
std::vector<double> random_vector(int n, unsigned seed);

// Full rank m x n: about `per_row` entries per row at random columns, values
// in [-1, 1], plus a dominant diagonal 4 + [-1, 1] (for m < n, column j >= m
// gets one in row j mod m). Entries row by row, columns ascending.
Triplets random_full_rank_by_rows(int m, int n, int per_row, unsigned seed);

// Exactly min(per_col, m) entries per column at distinct random rows, in the
// order drawn; values uniform in [-1, 1], or integers in [-2, 2] (which make
// exact cancellations likely), a zero drawn becoming 1.
Triplets random_exact_per_column(int m, int n, int per_col, unsigned seed, bool integers = false);

// `per_col` random rows drawn per column, repeats merged (so at most per_col
// entries), rows ascending; values uniform in [-1, 1].
Triplets random_merged_per_column(int m, int n, int per_col, unsigned seed);

}  // namespace vantra_test

#endif
