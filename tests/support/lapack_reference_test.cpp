// The dense LAPACK references on problems small enough to solve by hand.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/lapack_reference.h"

namespace {

using V = std::vector<double>;

void expect_near(const V& x, const V& want) {
  ASSERT_EQ(x.size(), want.size());
  for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], want[i], 1e-14) << "i=" << i;
}

TEST(LapackReference, DgelsGivesLeastSquaresWhenTallAndMinimumNormWhenWide) {
  // [1 0; 0 1; 1 1] x ~ (1, 1, 0): the normal equations give x = (1/3, 1/3).
  int info = -1;
  expect_near(vantra_test::dgels_solution(3, 2, {1, 0, 1, 0, 1, 1}, {1, 1, 0}, &info),
              {1.0 / 3, 1.0 / 3});
  EXPECT_EQ(info, 0);
  // [1 1] x = 2: the minimum-norm solution is (1, 1).
  expect_near(vantra_test::dgels_solution(1, 2, {1, 1}, {2}, &info), {1, 1});
  EXPECT_EQ(info, 0);
  // A zero column: the triangular factor is singular and LAPACK says so.
  vantra_test::dgels_solution(2, 2, {1, 0, 0, 0}, {1, 1}, &info);
  EXPECT_GT(info, 0);
}

TEST(LapackReference, DgelsdGivesTheMinimumNormSolutionOfARankDeficientProblem) {
  // [1 1; 1 1] x ~ (2, 2): rank 1, minimum-norm solution (1, 1).
  expect_near(vantra_test::dgelsd_solution(2, 2, {1, 1, 1, 1}, {2, 2}, 1e-12), {1, 1});
  // Tall and full rank, as dgels.
  expect_near(vantra_test::dgelsd_solution(3, 2, {1, 0, 1, 0, 1, 1}, {1, 1, 0}, 1e-12),
              {1.0 / 3, 1.0 / 3});
}

TEST(LapackReference, SparseFormsUseTheDenseCopyAndGiveNothingOnFailure) {
  const vantra_test::Triplets t = vantra_test::from_dense_by_rows(3, 2, {1, 0, 1, 0, 1, 1});
  expect_near(vantra_test::dense_least_squares(t, {1, 1, 0}), {1.0 / 3, 1.0 / 3});
  expect_near(vantra_test::dense_min_norm(t, {1, 1, 0}, 1e-12), {1.0 / 3, 1.0 / 3});
  const vantra_test::Triplets singular{2, 2, {0}, {0}, {1.0}};
  EXPECT_TRUE(vantra_test::dense_least_squares(singular, {1, 1}).empty());
}

}  // namespace
