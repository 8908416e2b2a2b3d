// The embedded problem: fixed shape and entries, deterministic, and the
// right-hand side b = A 1 + delta.
#include "tools/vantra-solve/default_problem.h"

#include <gtest/gtest.h>

#include <set>

#include "tools/vantra-solve/solve_input.h"

namespace vantra_solve {
namespace {

// Checks the tool's built-in problem in three steps: the raw triplets from default_problem(),
// their equality across two calls, and the right-hand side that make_solve_input() derives when
// its second argument is null. Floating-point comparisons are exact throughout, so a change in the
// order of arithmetic can fail these tests.
TEST(DefaultProblem, IsTallWithFiveDistinctRowsPerColumn) {
  const Problem p = default_problem();
  EXPECT_EQ(p.m, kDefaultRows);
  EXPECT_EQ(p.n, kDefaultCols);
  EXPECT_GT(p.m, p.n);
  ASSERT_EQ(p.row.size(), static_cast<std::size_t>(5 * p.n));
  std::vector<std::set<int>> rows(static_cast<std::size_t>(p.n));
  for (std::size_t k = 0; k < p.row.size(); ++k) {
    ASSERT_GE(p.row[k], 0);
    ASSERT_LT(p.row[k], p.m);
    EXPECT_NE(p.val[k], 0.0);
    rows[static_cast<std::size_t>(p.col[k])].insert(p.row[k]);
  }
  for (int j = 0; j < p.n; ++j) {
    // A set drops repeats, so a row used twice in a column would leave fewer than 5. The next
    // check wants row 5j present, such as row 10 in column 2.
    EXPECT_EQ(rows[j].size(), 5u) << "column " << j;
    EXPECT_EQ(rows[j].count(5 * j), 1u) << "column " << j;
  }
  EXPECT_FALSE(p.b_from_file);
}

TEST(DefaultProblem, IsDeterministic) {
  const Problem a = default_problem(), b = default_problem();
  EXPECT_EQ(a.row, b.row);
  EXPECT_EQ(a.col, b.col);
  EXPECT_EQ(a.val, b.val);
  // Column scaling: the anchor entry of column j is 0.992^j.
  double s = 1.0;
  // At j = 2 this compares entry 10 with 0.992 multiplied up in steps.
  for (int j = 0; j < 3; ++j, s *= 0.992) EXPECT_EQ(a.val[static_cast<std::size_t>(5 * j)], s);
}

TEST(DefaultProblem, RightHandSideIsRowSumsPlusThePerturbation) {
  EXPECT_EQ(rhs_perturbation(0), -0.006);
  // 7919 % 13 is 2, giving -0.004; row 12 leaves 11, giving 0.005.
  EXPECT_EQ(rhs_perturbation(1), 0.001 * ((7919 % 13) - 6));
  EXPECT_EQ(rhs_perturbation(12), 0.001 * (((7919 * 12) % 13) - 6));
  const SolveInput in = make_solve_input(default_problem(), nullptr);
  ASSERT_EQ(in.b.size(), static_cast<std::size_t>(kDefaultRows));
  EXPECT_EQ(in.b_source, "A*1+delta");
  for (int i = 0; i < in.a.m; ++i) {
    double s = 0.0;
    for (long long k = in.a.ptr[i]; k < in.a.ptr[i + 1]; ++k) s += in.a.val[k];
    // Summing in stored order matters, since another order could round differently.
    ASSERT_EQ(in.b[i], s + rhs_perturbation(i)) << "row " << i;
  }
  EXPECT_EQ(in.b_var.rows, kDefaultRows);
  EXPECT_EQ(in.b_var.cols, 1);
  EXPECT_EQ(in.a_var.rows, kDefaultRows);
  EXPECT_EQ(in.a_var.col_pos.size(), in.a.col.size());
}

}  // namespace
}  // namespace vantra_solve
