// The multicolour ordering of the columns is a valid colouring on random
// patterns and on a grid operator, two colours are found whenever they
// suffice, and the check refuses invalid ones.
#include <gtest/gtest.h>

#include <random>

#include "lsq/colouring.h"
#include "tests/lsq/lsq_problems.h"
#include "tests/support/generators.h"
#include "tests/support/triplets.h"

namespace {

using vantra::lsq::colour_columns;
using vantra::lsq::ColumnColouring;
using vantra::lsq::is_valid_colouring;
using vantra_test::Triplets;

TEST(Colouring, GreedyColouringIsValidOnRandomPatterns) {
  struct Case {
    int m, n, per_col;
    unsigned seed;
  };
  const Case cases[] = {{50, 20, 3, 1},     {200, 200, 5, 2},  {1000, 300, 8, 3},
                        {30, 100, 2, 4},    {5000, 800, 12, 5}, {10, 10, 10, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE("m=" + std::to_string(c.m) + " n=" + std::to_string(c.n) +
                 " seed=" + std::to_string(c.seed));
    const Triplets t = lsq_test::with_empty_columns(
        vantra_test::random_merged_per_column(c.m, c.n, c.per_col, c.seed), 7);
    const CompRow_Mat_double R = vantra_test::to_comprow(t);
    const CompCol_Mat_double C(R);
    const ColumnColouring colouring = colour_columns(R, C);
    EXPECT_TRUE(is_valid_colouring(C, colouring));
    EXPECT_GT(colouring.colours(), 0);
    // Column 0 is empty (every 7th column is) and has no colour.
    for (int j : colouring.order) EXPECT_NE(j % 7, 0);
  }
}

TEST(Colouring, GridGradientNeedsTwoColours) {
  const Triplets t = lsq_test::gradient_3d(6);
  const CompRow_Mat_double R = vantra_test::to_comprow(t);
  const CompCol_Mat_double C(R);
  const ColumnColouring colouring = colour_columns(R, C);
  EXPECT_TRUE(is_valid_colouring(C, colouring));
  EXPECT_EQ(colouring.colours(), 2);  // the grid graph is bipartite
}

TEST(Colouring, BipartitePatternsGetTwoColoursInAnyColumnOrder) {
  struct Case {
    const char* name;
    Triplets t;
    int colours;
  };
  // The path 0 - 2 - 3 - 1: greedy in column order gives 0 and 1 colour 0
  // and then needs a third colour for 3.
  const Triplets path = vantra_test::from_dense_by_rows(3, 4, {1, 0, 0,  // column-major
                                                               0, 0, 1,  //
                                                               1, 1, 0,  //
                                                               0, 1, 1});
  const Triplets triangle = vantra_test::from_dense_by_rows(3, 3, {1, 1, 0,  //
                                                                   0, 1, 1,  //
                                                                   1, 0, 1});
  const Triplets three_in_a_row = vantra_test::from_dense_by_rows(2, 4, {1, 0, 1, 0, 1, 0, 0, 1});
  // A grid gradient with its columns in a scrambled order.
  Triplets scrambled = lsq_test::gradient_3d(7);
  for (int& j : scrambled.col) j = static_cast<int>((static_cast<long long>(j) * 97) % scrambled.n);
  // Many parts: rows joining an even and an odd column (so bipartite),
  // rows of one entry, columns that no row holds, all scrambled.
  Triplets parts;
  parts.m = 0;
  parts.n = 300;
  std::mt19937 gen(17);
  std::uniform_int_distribution<int> half(0, 139);
  for (int r = 0; r < 160; ++r, ++parts.m) {
    parts.add(parts.m, 2 * half(gen), 1.0);
    parts.add(parts.m, 2 * half(gen) + 1, -1.0);
  }
  for (int r = 0; r < 20; ++r, ++parts.m) parts.add(parts.m, half(gen), 1.0);
  for (int& j : parts.col) j = static_cast<int>((static_cast<long long>(j) * 7) % 281);
  const Case cases[] = {{"many parts", parts, 2},
                        {"path", path, 2},
                        {"odd cycle", triangle, 3},
                        {"row of three", three_in_a_row, 3},
                        {"scrambled grid", scrambled, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CompRow_Mat_double R = vantra_test::to_comprow(c.t);
    const CompCol_Mat_double C(R);
    const ColumnColouring colouring = colour_columns(R, C);
    EXPECT_TRUE(is_valid_colouring(C, colouring));
    EXPECT_EQ(colouring.colours(), c.colours);
    // The two-colouring exists exactly for the bipartite ones, and is theirs.
    // From the rows alone: the same answer and the same colouring.
    ColumnColouring two, from_rows;
    EXPECT_EQ(vantra::lsq::two_colour_columns(R, C, &two), c.colours == 2);
    EXPECT_EQ(vantra::lsq::two_colour_columns(R, &from_rows), c.colours == 2);
    if (c.colours == 2) {
      EXPECT_EQ(two.order, colouring.order);
      EXPECT_EQ(two.start, colouring.start);
      EXPECT_EQ(from_rows.order, colouring.order);
      EXPECT_EQ(from_rows.start, colouring.start);
    }
  }
}

TEST(Colouring, CheckRefusesSharedRowsMissingColumnsAndDisorder) {
  // Columns 0 and 1 share row 0; column 2 has row 1 alone.
  const Triplets t = vantra_test::from_dense_by_rows(2, 3, {1, 0, 1, 0, 0, 1});
  const CompRow_Mat_double R = vantra_test::to_comprow(t);
  const CompCol_Mat_double C(R);
  ColumnColouring good;
  good.order = {0, 2, 1};
  good.start = {0, 2, 3};
  EXPECT_TRUE(is_valid_colouring(C, good));
  ColumnColouring shared = good;
  shared.order = {0, 1, 2};  // 0 and 1 in one colour
  EXPECT_FALSE(is_valid_colouring(C, shared));
  ColumnColouring missing;
  missing.order = {0, 2};
  missing.start = {0, 2};
  EXPECT_FALSE(is_valid_colouring(C, missing));
  ColumnColouring disorder = good;
  disorder.order = {2, 0, 1};
  EXPECT_FALSE(is_valid_colouring(C, disorder));
}

}  // namespace
