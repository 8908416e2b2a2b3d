// The plain GMRES commands vantra_gmresba (row 1) and vantra_gmresab (row 2)
// through the in-process host: defaults, result hand-over, the warning,
// argument errors, and the host's matrix after every call.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/sim/host_sim.h"
#include "tests/solvers/lsq_fixtures.h"

namespace {

using host::sim::Variable;

// The row selects the command in sim::call; the name is the prefix expected on its warnings and
// errors.
struct Command {
  int row;
  const char* name;
};
const Command kBA{1, "vantra_gmresba"};
const Command kAB{2, "vantra_gmresab"};

using vantra_test::host_column;
using vantra_test::host_sparse;

// 8 x 5 full-rank problem (seeds 7, 3) and its least-squares solution.
lsq::Triplets tall() { return lsq::random_sparse(8, 5, 2, 7); }
// This b is not built from A, and the 8 x 5 system is inconsistent. Tests that need a small
// residual from both methods form b as A times a known vector instead.
std::vector<double> rhs() { return lsq::random_vector(8, 3); }

// The reset comes before the inputs, not after the call, so the host's variables can still be
// inspected once run() has returned.
host::sim::CallResult run(const Command& c, const std::vector<Variable>& inputs, int lhs = 3) {
  host::sim::reset();
  host::sim::set_inputs(inputs);
  return host::sim::call(c.row, lhs);
}

// Tests compare the whole console with this text, so extra output fails them as well as a missing
// warning.
std::string warning(const Command& c) {
  return std::string(c.name) + ": Warning :\nAlgorithm did not converge.\n";
}

// Each TEST_P below runs once for BA and once for AB, with the command as its parameter.
class PlainCommand : public ::testing::TestWithParam<Command> {};

TEST_P(PlainCommand, DefaultsSolveInOneCycleWithThreeResults) {
  const Command c = GetParam();
  // Consistent tall problem: both methods meet the default tolerance 1e-6.
  const lsq::Triplets A = tall();
  const std::vector<double> xt = lsq::random_vector(5, 11);
  // b = A xt with A of full column rank makes xt the only solution, so x can be compared with it
  // directly.
  const std::vector<double> b = lsq::dense_mult(8, 5, A.dense(), xt);
  const auto r = run(c, {host_sparse(A), host_column(b)});
  ASSERT_FALSE(r.failed) << r.error_message;
  ASSERT_EQ(r.outputs.size(), 3u);
  EXPECT_EQ(r.outputs[0].rows, 5);
  EXPECT_EQ(r.outputs[0].cols, 1);
  const double its = r.outputs[1].values[0];
  const double tol = r.outputs[2].values[0];
  EXPECT_GE(its, 1.0);
  EXPECT_LE(its, 5.0);  // restart = limit = min(m, n) = 5: a single cycle
  EXPECT_LT(tol, 1e-6);
  // Looser than the solver's 1e-6, because the error in x can exceed the relative residual by a
  // factor that grows with the conditioning of A.
  EXPECT_LT(lsq::rel_diff(r.outputs[0].values, xt), 1e-4);
  EXPECT_EQ(r.console, "");
}

TEST_P(PlainCommand, LimitZeroGivesZeroIterateCountOneResidualOneAndWarning) {
  const Command c = GetParam();
  // The empty third argument leaves restart at its default, so that the 0 lands on limit.
  const auto r = run(c, {host_sparse(tall()), host_column(rhs()), host::sim::empty_matrix(),
                         host::sim::scalar(0.0)});
  ASSERT_FALSE(r.failed) << r.error_message;
  ASSERT_EQ(r.outputs.size(), 3u);
  EXPECT_EQ(r.outputs[0].values, std::vector<double>(5, 0.0));
  // A solve that runs out of steps reports limit + 1, here 0 + 1. The measure is 1 because x is
  // still 0 and the residual is still b.
  EXPECT_EQ(r.outputs[1].values[0], 1.0);
  EXPECT_EQ(r.outputs[2].values[0], 1.0);
  EXPECT_EQ(r.console, warning(c));
}

TEST_P(PlainCommand, ZeroRightHandSideGivesZerosWithoutWarning) {
  const Command c = GetParam();
  const auto r = run(c, {host_sparse(tall()), host_column(std::vector<double>(8, 0.0))});
  ASSERT_FALSE(r.failed) << r.error_message;
  EXPECT_EQ(r.outputs[0].values, std::vector<double>(5, 0.0));
  // The count 0 means the tolerance was met before the first step; an exhausted limit of 0 gives 1
  // instead.
  EXPECT_EQ(r.outputs[1].values[0], 0.0);
  EXPECT_EQ(r.outputs[2].values[0], 0.0);
  EXPECT_EQ(r.console, "");
}

TEST_P(PlainCommand, HandsOverOnlyTheRequestedResults) {
  const Command c = GetParam();
  for (int lhs = 1; lhs <= 3; ++lhs) {
    const auto r = run(c, {host_sparse(tall()), host_column(rhs())}, lhs);
    ASSERT_FALSE(r.failed) << r.error_message;
    EXPECT_EQ(static_cast<int>(r.outputs.size()), lhs);
  }
}

TEST_P(PlainCommand, ScalarArgumentsAcceptOneByOneAndRefuseOneByTwo) {
  const Command c = GetParam();
  // Restart comes as a 1 x 1 dense matrix here and must be taken like a scalar.
  const auto ok = run(c, {host_sparse(tall()), host_column(rhs()), host::sim::dense(1, 1, {5.0}),
                          host::sim::scalar(5.0), host::sim::scalar(1e-8)});
  EXPECT_FALSE(ok.failed) << ok.error_message;
  const auto bad =
      run(c, {host_sparse(tall()), host_column(rhs()), host::sim::dense(1, 2, {5.0, 5.0})});
  EXPECT_TRUE(bad.failed);
  EXPECT_EQ(bad.error_code, 204);
  EXPECT_EQ(bad.error_message, std::string(c.name) + ": input 3 must be a scalar \n");
  EXPECT_TRUE(bad.outputs.empty());
}

TEST_P(PlainCommand, RefusesRestartZero) {
  const Command c = GetParam();
  // Restart must be at least 1, unlike limit, for which 0 is accepted and simply ends the solve
  // without a step.
  const auto r = run(c, {host_sparse(tall()), host_column(rhs()), host::sim::scalar(0.0)});
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.error_code, 204);
  EXPECT_EQ(r.error_message,
            std::string(c.name) + ": Wrong value for input argument #3: Must be > 0.\n");
  EXPECT_TRUE(r.outputs.empty());
}

TEST_P(PlainCommand, ArgumentErrorsNameTheirPosition) {
  const Command c = GetParam();
  struct Case {
    // These follow A and b, so extra[0] is argument #3 (restart), extra[1] is #4 (limit) and
    // extra[2] is #5 (tolerance). Where a later position is tested, the ones before it hold valid
    // values, so that the error can only come from the last.
    std::vector<Variable> extra;
    // A value out of range gives 204, while a number that is not whole, such as 2.5 for restart,
    // gives 999.
    int code;
    std::string message;
  };
  const std::string n = c.name;
  const std::vector<Case> cases = {
      {{host::sim::scalar(-1.0)}, 204, n + ": Wrong value for input argument #3: Must be > 0.\n"},
      {{host::sim::scalar(2.5)}, 999,
       n + ": Wrong integer in argument #3: found 2.500000e+00 which is different from the "
           "closest integer 2.\n"},
      {{host::sim::scalar(3.0), host::sim::scalar(-1.0)}, 204,
       n + ": Wrong value for input argument #4: Must be > 0.\n"},
      {{host::sim::scalar(3.0), host::sim::scalar(3.0), host::sim::scalar(1.5)}, 204,
       n + ": Wrong value for input argument #5: Must be < 1.000000.\n"},
  };
  for (const Case& k : cases) {
    std::vector<Variable> in = {host_sparse(tall()), host_column(rhs())};
    in.insert(in.end(), k.extra.begin(), k.extra.end());
    const auto r = run(c, in);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.error_code, k.code);
    EXPECT_EQ(r.error_message, k.message);
    EXPECT_TRUE(r.outputs.empty());
  }
}

TEST_P(PlainCommand, RestoresHostMatrixAfterSuccessAndFailure) {
  const Command c = GetParam();
  const Variable A = host_sparse(tall());
  // One success and three failures at different points: a refused restart, a b of 7 entries
  // against 8 rows, and a restart whose storage is impossible.
  const std::vector<std::vector<Variable>> calls = {
      {A, host_column(rhs())},
      {A, host_column(rhs()), host::sim::scalar(0.0)},
      {A, host_column(std::vector<double>(7, 1.0))},
      {A, host_column(rhs()), host::sim::scalar(2147483647.0), host::sim::scalar(3.0)},
  };
  for (const auto& in : calls) {
    // The outcome is ignored on purpose; only the matrix left in the host matters. It must equal A
    // exactly, without a tolerance.
    run(c, in);
    const Variable* back = host::sim::variable(1);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->col_pos, A.col_pos);
    EXPECT_EQ(back->row_counts, A.row_counts);
    EXPECT_EQ(back->values, A.values);
  }
}

// restart + 1 would be 2147483648, one more than a 32-bit int can hold. The small limit of 3 does
// not save the call, whereas a restart of 2147483646 is accepted.
TEST_P(PlainCommand, ImpossibleHessenbergSizeIsNoMoreMemory) {
  const Command c = GetParam();
  // restart = 2^31 - 1 passes the range check; (restart + 1) rows do not fit.
  const auto r = run(c, {host_sparse(tall()), host_column(rhs()), host::sim::scalar(2147483647.0),
                         host::sim::scalar(3.0)});
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.error_code, 112);
  EXPECT_EQ(r.error_message, std::string(c.name) + ": No more memory.\n");
  EXPECT_TRUE(r.outputs.empty());
}

TEST_P(PlainCommand, LongRestartCostsOnlyTheColumnsUsed) {
  const Command c = GetParam();
  // restart 200000 asks for a 200001 x 200000 Hessenberg block (about 320 GB
  // of address space) on a problem that converges in a few steps.
  const lsq::Triplets A = tall();
  // A consistent b lets both methods bring their measure below 1e-6, so AB can't end on its
  // least-squares test with a large residual.
  const std::vector<double> b = lsq::dense_mult(8, 5, A.dense(), lsq::random_vector(5, 11));
  const auto r = run(c, {host_sparse(A), host_column(b), host::sim::scalar(200000.0)});
  ASSERT_FALSE(r.failed) << r.error_message;
  EXPECT_LT(r.outputs[2].values[0], 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Rows, PlainCommand, ::testing::Values(kBA, kAB),
                         [](const ::testing::TestParamInfo<Command>& p) {
                           // GoogleTest needs unique suffixes made of letters, digits or
                           // underscores, so the row is turned into a plain word.
                           return std::string(p.param.row == 1 ? "gmresba" : "gmresab");
                         });

TEST(PlainCommandWarning, WarningComesBetweenResultOneAndResultsTwoAndThree) {
  // Non-convergence (limit 2, tolerance 0) is no error: all three results.
  for (const Command& c : {kBA, kAB}) {
    const auto r = run(c, {host_sparse(tall()), host_column(rhs()), host::sim::scalar(5.0),
                           host::sim::scalar(2.0), host::sim::scalar(0.0)});
    ASSERT_FALSE(r.failed) << r.error_message;
    ASSERT_EQ(r.outputs.size(), 3u);
    // Tolerance 0 is not met within the two steps allowed, so the count is limit + 1 = 3.
    EXPECT_EQ(r.outputs[1].values[0], 3.0);
    EXPECT_EQ(r.console, warning(c));
  }
}

// A generated 100000 x 100000 diagonal problem with entries in [1, 2]: the
// default restart (min(m, n) = 100000) must not cost a dense Hessenberg block.
TEST(PlainCommandScale, DefaultRestartWorksWithHundredThousandColumns) {
  const int n = 100000;
  lsq::Triplets t;
  t.m = t.n = n;
  std::vector<double> b(n);
  for (int i = 0; i < n; ++i) {
    // i % 97 runs from 0 to 96, so the diagonal has just 97 distinct values between 1 and 2. In
    // exact arithmetic the Krylov space then has at most 97 dimensions whatever n is, which leaves
    // the bound of 300 below ample room for rounding.
    t.add(i, i, 1.0 + static_cast<double>(i % 97) / 96.0);
    b[i] = 1.0 + static_cast<double>(i % 13);
  }
  for (const Command& c : {kBA, kAB}) {
    const auto r = run(c, {host_sparse(t), host_column(b)});
    ASSERT_FALSE(r.failed) << r.error_message;
    EXPECT_LT(r.outputs[1].values[0], 300.0);
    EXPECT_LT(r.outputs[2].values[0], 1e-6);
  }
}

}  // namespace
