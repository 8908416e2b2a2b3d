// Generated problems are made row by row, so that every process of a
// distributed solve can build its own rows: blocks must join up to exactly
// the whole matrix, rows must be well formed, and the sizes as documented.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/generate/generated_problem.h"

namespace {

using vantra_generate::RowBlock;
using vantra_generate::Generator;

// A parse failure is recorded with its reason but does not stop the test; the generator is
// returned in whatever state the parser left it.
Generator parsed(const std::string& text) {
  Generator s;
  std::string error;
  EXPECT_TRUE(vantra_generate::parse_kind(text, &s, &error)) << error;
  return s;
}

// A problem text with the row and column counts it must parse to.
struct Case {
  const char* gen;
  long long m, n;
};

class GeneratedProblem : public ::testing::TestWithParam<Case> {};

// Builds the whole matrix once, checks its form, then builds it again in three blocks and compares
// them entry by entry. Values are compared exactly, so a row may depend only on the problem and
// its own index; a random stream carried on from the block's first row would fail here.
TEST_P(GeneratedProblem, BlocksJoinUpToTheWholeAndRowsAreWellFormed) {
  const Case c = GetParam();
  const Generator s = parsed(c.gen);
  EXPECT_EQ(s.m, c.m);
  EXPECT_EQ(s.n, c.n);
  RowBlock whole;
  vantra_generate::generate_rows(s, 0, s.m, &whole);
  ASSERT_EQ(static_cast<long long>(whole.ptr.size()), s.m + 1);
  ASSERT_EQ(static_cast<long long>(whole.b.size()), s.m);
  // Marks the columns that occur in some row, since a column without entries can only be seen
  // after all rows are read.
  std::vector<int> used(static_cast<std::size_t>(s.n), 0);
  for (long long i = 0; i < s.m; ++i) {
    for (long long k = whole.ptr[i]; k < whole.ptr[i + 1]; ++k) {
      ASSERT_GE(whole.col[k], 0);
      ASSERT_LT(whole.col[k], s.n);
      // Strictly increasing columns also rule out duplicate entries. The first entry of a row is
      // skipped because the one before it belongs to another row.
      if (k > whole.ptr[i]) {
        ASSERT_LT(whole.col[k - 1], whole.col[k]) << "row " << i;
      }
      ASSERT_TRUE(std::isfinite(whole.val[k]));
      used[static_cast<std::size_t>(whole.col[k])] = 1;
    }
    ASSERT_LE(std::fabs(whole.b[i]), 1.0);
  }
  for (long long j = 0; j < s.n; ++j) EXPECT_EQ(used[static_cast<std::size_t>(j)], 1) << "column " << j << " is empty";

  // Three uneven blocks give the same rows, entries and b.
  const long long cuts[] = {0, s.m / 7, s.m / 2 + 1, s.m};
  // Sums the entries of the blocks. For the 300 rows of grad3d:5 the cuts are 0, 42, 151 and 300,
  // so the blocks have 42, 109 and 149 rows.
  long long offset = 0;
  for (int p = 0; p < 3; ++p) {
    RowBlock part;
    vantra_generate::generate_rows(s, cuts[p], cuts[p + 1], &part);
    for (long long i = cuts[p]; i < cuts[p + 1]; ++i) {
      const long long li = i - cuts[p];
      // A block's ptr and b are indexed from its own first row, so row i of the whole is row i -
      // cuts[p] here. Row lengths are compared before entries because the inner loop takes its
      // bound from the block alone.
      ASSERT_EQ(part.ptr[li + 1] - part.ptr[li], whole.ptr[i + 1] - whole.ptr[i]);
      for (long long k = 0; k < part.ptr[li + 1] - part.ptr[li]; ++k) {
        ASSERT_EQ(part.col[part.ptr[li] + k], whole.col[whole.ptr[i] + k]);
        ASSERT_EQ(part.val[part.ptr[li] + k], whole.val[whole.ptr[i] + k]);
      }
      ASSERT_EQ(part.b[li], whole.b[i]);
    }
    offset += part.ptr.back();
  }
  EXPECT_EQ(offset, whole.ptr.back());
}

// The gradient sizes are written as axes times rows per axis: grad3d:5 has 3 * 25 * 4 = 300 rows
// and 5^3 = 125 columns, grad2d:9 has 2 * 9 * 8 = 144 rows and 81 columns. The random and illcond
// kinds appear both with and without their optional trailing fields.
INSTANTIATE_TEST_SUITE_P(Kinds, GeneratedProblem,
                         ::testing::Values(Case{"grad3d:5", 3 * 25 * 4, 125},
                                           Case{"grad2d:9", 2 * 9 * 8, 81},
                                           Case{"random:900:300", 900, 300},
                                           Case{"random:500:200:7", 500, 200},
                                           Case{"illcond:2000:400", 2000, 400},
                                           Case{"illcond:2000:400:3:2", 2000, 400}));

TEST(GeneratedProblem, GradientRowsJoinNeighbours) {
  const Generator s = parsed("grad3d:4");
  RowBlock rows;
  vantra_generate::generate_rows(s, 0, s.m, &rows);
  // Every row is -1 at a grid point and +1 at its neighbour one step along an
  // axis (stride 1, 4 or 16), and each axis has (N - 1) N^2 rows.
  int per_axis[3] = {0, 0, 0};
  for (long long i = 0; i < s.m; ++i) {
    ASSERT_EQ(rows.ptr[i + 1] - rows.ptr[i], 2);
    const long long k = rows.ptr[i];
    EXPECT_EQ(rows.val[k], -1.0);
    EXPECT_EQ(rows.val[k + 1], 1.0);
    // Columns ascend within a row, so the difference is positive, and with 4 points a side it
    // tells the axis: 1, 4 or 16.
    const int stride = rows.col[k + 1] - rows.col[k];
    ASSERT_TRUE(stride == 1 || stride == 4 || stride == 16) << stride;
    ++per_axis[stride == 1 ? 0 : stride == 4 ? 1 : 2];
  }
  // With N = 4 each axis has 3 * 16 = 48 rows, which makes 144 in all.
  for (int a : per_axis) EXPECT_EQ(a, 3 * 16);
}

TEST(GeneratedProblem, IllConditionedCopiesRepeatTheirColumns) {
  const Generator s = parsed("illcond:3000:500");
  RowBlock rows;
  vantra_generate::generate_rows(s, 0, s.m, &rows);
  // Column 495 + c is a multiple of column c (each scaled by its own
  // 10^(-6 j / n)): the rank is n - n / 100.
  const int copies = 5, free_cols = 495;
  // Multiplies by 10^(6 j / 500) to undo the column scaling; for column 250 the factor is 10^3 =
  // 1000. Without this a copy and its original would differ by the ratio of their scales.
  auto unscaled = [](double v, int j) { return v * std::pow(10.0, 6.0 * j / 500.0); };
  for (long long i = 0; i < s.m; ++i) {
    // The row is spread out with zeros so that a column missing from it reads as 0; a copy must be
    // absent wherever its original is.
    std::vector<double> dense(500, 0.0);
    for (long long k = rows.ptr[i]; k < rows.ptr[i + 1]; ++k)
      dense[static_cast<std::size_t>(rows.col[k])] = rows.val[k];
    for (int c = 0; c < copies; ++c) {
      const double copy = unscaled(dense[static_cast<std::size_t>(free_cols + c)], free_cols + c);
      const double original = unscaled(dense[static_cast<std::size_t>(c)], c);
      // Column 497, for example, is compared with column 2. The bound allows for rounding in the
      // scaling, and the added 1 keeps it above zero when the original is 0.
      ASSERT_NEAR(copy, original, 1e-12 * (1.0 + std::fabs(original))) << i;
    }
  }
}

// Each refusal must carry a reason that contains the given fragment, so the wording around it may
// change. A grid side of 1 would leave (1 - 1) rows per axis, and a side of 2000 would need 8e9
// columns, more than a 32-bit index can hold.
TEST(GeneratedProblem, BadKindsAreRefusedWithTheirReason) {
  const struct {
    const char* gen;
    const char* says;
  } cases[] = {{"grad3d", "grid side"},          {"grad3d:1", "grid side"},
               {"grad2d:x", "grid side"},        {"grad3d:2000", "32-bit"},
               {"random:10", "random:M:N"},      {"random:0:5", "random:M:N"},
               {"random:10:5:1:2", "random:M:N"}, {"random:3000000000:5", "32-bit"},
               {"illcond:10:5:2:-1", "decades"},  {"cube:5", "unknown kind"},
               {"", "unknown kind"}};
  for (const auto& c : cases) {
    Generator s;
    std::string error;
    EXPECT_FALSE(vantra_generate::parse_kind(c.gen, &s, &error)) << c.gen;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.gen << ": " << error;
  }
}

}  // namespace
