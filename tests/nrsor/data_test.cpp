// vantra_nrsorgmresba on real least-squares matrices of the shared corpus,
// checked against a dense LAPACK solution; skipped when the corpus is absent.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/sim/host_sim.h"
#include "tests/nrsor/nrsor_support.h"
#include "tests/support/lapack_reference.h"
#include "tests/support/matrix_files.h"

namespace {

namespace sim = host::sim;
using namespace nrsor_test;
using vantra_test::dense_least_squares;

// File names are relative to the mm directory under VANTRA_DATA_DIR; the matrix name also labels
// the printed result.
struct DataCase {
  const char* matrix;
  const char* rhs;
};

class NrsorData : public ::testing::TestWithParam<DataCase> {};

TEST_P(NrsorData, SolutionMatchesTheDenseLeastSquaresSolution) {
  const std::string dir = std::string(VANTRA_DATA_DIR) + "/mm/";
  const std::string mpath = dir + GetParam().matrix;
  const std::string bpath = dir + GetParam().rhs;
  // Only absence skips the case; a file that is present but cannot be read fails the assertions
  // below.
  if (!vantra_test::file_exists(mpath) || !vantra_test::file_exists(bpath))
    GTEST_SKIP() << "data file absent: " << mpath;
  Triplets a;
  std::vector<double> b;
  ASSERT_TRUE(vantra_test::read_mm_coordinate(mpath, &a, vantra_test::Symmetric::Expand)) << mpath;
  ASSERT_TRUE(vantra_test::read_mm_array(bpath, &b)) << bpath;
  // The residual helpers index b by the row numbers of a, so the lengths must agree before they
  // run.
  ASSERT_EQ(static_cast<int>(b.size()), a.m);

  const sim::Variable A = vantra_test::host_sparse(a);
  sim::reset();
  // Empty matrices hold positions 3 to 5 so that 1e-10 arrives as the sixth input.
  sim::set_inputs({A, sim::dense(a.m, 1, b), sim::empty_matrix(), sim::empty_matrix(),
                   sim::empty_matrix(), sim::scalar(1e-10)});
  const sim::CallResult r = sim::call(7, 3);
  ASSERT_FALSE(r.failed) << r.error_message;
  EXPECT_EQ(r.console, "");
  // The call must leave the column pointers of the host's first input as they were passed.
  EXPECT_EQ(sim::variable(1)->col_pos, A.col_pos);

  const std::vector<double>& x = r.outputs[0].values;
  const double iter = r.outputs[1].values.at(0);
  EXPECT_GE(iter, 1.0);
  EXPECT_LE(iter, a.n);
  // This is the normal residual at x = 0, which makes the next bound relative: 2e-10 is twice the
  // 1e-10 passed in.
  const double atb = norm2(trans_multiply(a, b));
  EXPECT_LT(normal_residual(a, b, x), 2e-10 * atb);
  const std::vector<double> ref = dense_least_squares(a, b);
  // An empty reference would be read out of range by the residual check at the end.
  ASSERT_FALSE(ref.empty());
  const double error = rel_diff(x, ref);
  std::printf("%s: %d iterations, |x - x_ls| / |x_ls| = %.2e\n", GetParam().matrix,
              static_cast<int>(iter), error);
  // Looser than the residual bound, because ill-conditioning can magnify a small normal residual
  // into a larger error in x.
  EXPECT_LT(error, 1e-5);
  // the minimal residual norm is reached to many digits
  EXPECT_NEAR(norm2(residual(a, b, x)), norm2(residual(a, b, ref)), 1e-9 * norm2(b));
}

INSTANTIATE_TEST_SUITE_P(LeastSquaresCollection, NrsorData,
                         ::testing::Values(DataCase{"illc1850.mtx", "illc1850_rhs1.mtx"},
                                           DataCase{"well1850.mtx", "well1850_rhs1.mtx"}));

}  // namespace
