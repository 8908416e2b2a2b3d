// vantra_nrsorgmresba through the in-process host: defaults, argument
// refusals, the solver's outcomes as results or messages, the cases the
// solver does not handle itself (maxit = 0, empty matrices, huge work sizes)
// and the host's matrix reading back unchanged on every path.
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "host/sim/host_sim.h"
#include "tests/nrsor/nrsor_support.h"
#include "tests/support/lapack_reference.h"

namespace {

namespace sim = host::sim;
using namespace nrsor_test;
using vantra_test::dense_least_squares;
using vantra_test::host_column;
using vantra_test::host_sparse;

// Calls the command the way a user of the host would and checks the three results, the console
// text and the error code with its message. Each test builds a matrix and a right-hand side, wraps
// them as host variables and passes them to run(), which resets the simulated host, makes the call
// and compares the sparse input with its original. Expected numbers come from a direct run_bagmres
// call, a recomputed residual or a dense reference solution. A refusal must leave no outputs,
// while an unconverged solve still returns all of them together with a warning. Inputs are
// optional from the third on, and an empty matrix selects the default.
constexpr int kCommand = 7;
const std::string kName = "vantra_nrsorgmresba";
const double kInf = std::numeric_limits<double>::infinity();


// Runs the command with the inputs and checks that input 1 reads back as given.
sim::CallResult run(const std::vector<sim::Variable>& inputs, int lhs = 3) {
  // The simulated host keeps its state between calls, so it is cleared before the inputs are set;
  // otherwise an earlier call could show up in this result.
  sim::reset();
  sim::set_inputs(inputs);
  sim::CallResult r = sim::call(kCommand, lhs);
  // Host variables count from 1 and the vector from 0, so variable(1) is inputs[0]. The null test
  // covers calls after which the host no longer has that variable.
  const sim::Variable* a = sim::variable(1);
  if (a != nullptr && inputs[0].kind == sim::Kind::RealSparse) {
    EXPECT_EQ(a->col_pos, inputs[0].col_pos) << "host column positions changed";
    EXPECT_EQ(a->row_counts, inputs[0].row_counts);
    EXPECT_EQ(a->values, inputs[0].values);
  }
  return r;
}

// The complete console text expected when a solve stops without meeting its tolerance. Tests
// compare it by equality, so an extra or missing line fails them.
std::string warning() { return kName + ": Warning :\nAlgorithm did not converge.\n"; }

TEST(NrsorCommand, OnlyAAndBSelectOmega1OneSweepMaxitMinMnTol1e6) {
  const Triplets a = tall_full_rank(40, 15, 0.2, 101);
  const std::vector<double> b = random_vector(40, 102);
  // Options left untouched serve as the reference for the command's defaults: if either side
  // changes a default, x or the count will differ.
  const Outcome expected = run_bagmres(make_forms(a), b);  // defaults of Options
  ASSERT_EQ(expected.flag, 0);
  const sim::Variable e = sim::empty_matrix();
  // Leaving out the last four inputs and passing them as empty matrices must mean the same, so
  // both calls are held to one expected result.
  for (const auto& inputs : {std::vector<sim::Variable>{host_sparse(a), host_column(b)},
                             std::vector<sim::Variable>{host_sparse(a), host_column(b), e, e, e, e}}) {
    const sim::CallResult r = run(inputs);
    ASSERT_FALSE(r.failed) << r.error_message;
    ASSERT_EQ(r.outputs.size(), 3u);
    EXPECT_EQ(r.outputs[0].values, expected.x);
    EXPECT_EQ(r.outputs[1].values, std::vector<double>{static_cast<double>(expected.iter)});
    // The history has maxit rows, and the default maxit is min(40, 15) = 15.
    EXPECT_EQ(r.outputs[2].rows, 15);
    EXPECT_EQ(r.outputs[2].cols, 1);
    EXPECT_EQ(r.console, "");
  }
}

TEST(NrsorCommand, RefusesBadArgumentsWithoutResults) {
  const Triplets a = tall_full_rank(6, 3, 0.5, 111);
  const sim::Variable A = host_sparse(a);
  const sim::Variable b = host_column(random_vector(6, 112));
  char dbl_max[400];
  // The expected message contains DBL_MAX printed with %f, which takes 309 digits, a point and 6
  // decimals, 316 characters in all, so the 400-byte buffer holds it with its terminator.
  std::snprintf(dbl_max, sizeof dbl_max, "%f", DBL_MAX);
  struct Case {
    std::vector<sim::Variable> inputs;
    int code;
    std::string message;
  };
  // Each case breaks one rule and keeps the inputs before it valid, so the message must name
  // exactly that argument. A fractional count such as 1.5 has its own code, 999, instead of the
  // range code 204.
  const Case cases[] = {
      {{A, b, sim::scalar(kInf)},
       204,
       kName + ": Wrong value for input argument #3: Must be < " + dbl_max + ".\n"},
      {{A, b, sim::scalar(-1.0)},
       204,
       kName + ": Wrong value for input argument #3: Must be > 0.000000.\n"},
      {{A, b, sim::scalar(1.0), sim::scalar(-1.0)},
       204,
       kName + ": Wrong value for input argument #4: Must be > 0.\n"},
      {{A, b, sim::scalar(1.0), sim::scalar(1.5)},
       999,
       kName + ": Wrong integer in argument #4: found 1.500000e+00 which is different from the "
               "closest integer 1.\n"},
      {{A, b, sim::scalar(1.0), sim::scalar(1.0), sim::scalar(-2.0)},
       204,
       kName + ": Wrong value for input argument #5: Must be > 0.\n"},
      {{A, b, sim::scalar(1.0), sim::scalar(1.0), sim::scalar(3.0), sim::scalar(2.0)},
       204,
       kName + ": Wrong value for input argument #6: Must be < 1.000000.\n"},
      {{A, host_column(random_vector(5, 1))},
       204,
       kName + ": input 2 must have the same row length than input 1 \n"},
      {{A}, 77, kName + ": Wrong number of input argument(s): 2 to 7 expected.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const sim::CallResult r = run(c.inputs);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.error_code, c.code);
    EXPECT_EQ(r.error_message, c.message);
    // A refused call must not hand back partial results.
    EXPECT_TRUE(r.outputs.empty());
  }
}

TEST(NrsorCommand, OmegaZeroIsAcceptedAndLeavesXZeroWithTheWarning) {
  const Triplets a = tall_full_rank(10, 4, 0.4, 121);
  const std::vector<double> b = random_vector(10, 122);
  const sim::CallResult r = run({host_sparse(a), host_column(b), sim::scalar(0.0)});
  ASSERT_FALSE(r.failed) << r.error_message;
  EXPECT_EQ(r.console, warning());
  // With omega = 0 the sweeps change nothing, so x stays at its zero start and the run uses up the
  // default limit of min(10, 4) = 4 iterations.
  EXPECT_EQ(r.outputs[0].values, std::vector<double>(4, 0.0));
  EXPECT_EQ(r.outputs[1].values, std::vector<double>{4.0});
  const double atb = norm2(trans_multiply(a, b));
  ASSERT_EQ(r.outputs[2].values.size(), 4u);
  // Compared within a few units in the last place, not bit for bit, because trans_multiply may add
  // the terms in another order than the solver does.
  for (double e : r.outputs[2].values) EXPECT_DOUBLE_EQ(e, atb);
}

TEST(NrsorCommand, EmptyThirdColumnNamesColumn3WhateverTheOtherInputs) {
  const sim::Variable A = host_sparse(third_column_empty());
  const sim::Variable b = host_column({1.0, 2.0, 3.0});
  const sim::Variable zero_b = host_column({0.0, 0.0, 0.0});
  // The other inputs would each lead elsewhere with a sound matrix: a zero b converges at once,
  // and maxit = 0 returns before iterating. The same error in all four cases shows that the column
  // check has priority.
  const std::vector<std::vector<sim::Variable>> cases = {
      {A, b},
      {A, zero_b},
      {A, b, sim::scalar(1.2), sim::scalar(0.0), sim::scalar(0.0), sim::scalar(0.0)},
      {A, b, sim::scalar(0.0), sim::scalar(3.0), sim::scalar(100.0), sim::scalar(1.0)},
  };
  for (std::size_t k = 0; k < cases.size(); ++k) {
    SCOPED_TRACE("case " + std::to_string(k));
    const sim::CallResult r = run(cases[k]);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.error_code, 204);
    EXPECT_EQ(r.error_message, kName + ": ||aj|| = zero at j = 3\n");
    EXPECT_TRUE(r.outputs.empty());
  }
}

TEST(NrsorCommand, ConvergenceGivesTheCountTheHistoryAndNaNAfterIt) {
  const Triplets a = tall_full_rank(60, 20, 0.2, 131);
  const std::vector<double> b = random_vector(60, 132);
  const double tol = 1e-8;
  const sim::CallResult r = run({host_sparse(a), host_column(b), sim::scalar(1.0), sim::scalar(1.0),
                                 sim::scalar(50.0), sim::scalar(tol)});
  ASSERT_FALSE(r.failed) << r.error_message;
  EXPECT_EQ(r.console, "");
  // The host returns the count as a double; it is converted once here to index the history.
  const int k = static_cast<int>(r.outputs[1].values.at(0));
  ASSERT_GE(k, 1);
  // Stopping short of the limit guarantees that there are unused entries for the NaN check at the
  // end.
  ASSERT_LT(k, 50);
  const std::vector<double>& hist = r.outputs[2].values;
  ASSERT_EQ(r.outputs[2].rows, 50);
  const double atb = norm2(trans_multiply(a, b));
  // Entries before the last must have failed the strict test, so they are at or above tol * ||A^T
  // b||; the last one must lie below it.
  for (int i = 0; i < k - 1; ++i) EXPECT_GE(hist[i], tol * atb);
  EXPECT_LT(hist[k - 1], tol * atb);
  // The last history entry has to describe the x that was returned, so it is checked against a
  // residual computed from that x.
  EXPECT_NEAR(hist[k - 1], normal_residual(a, b, r.outputs[0].values), 1e-12 * atb);
  for (int i = k; i < 50; ++i) EXPECT_TRUE(std::isnan(hist[i])) << "entry " << i + 1;
}

TEST(NrsorCommand, LimitReachedWarnsAndReturnsEveryResult) {
  const Triplets a = tall_full_rank(30, 10, 0.3, 141);
  const sim::CallResult r = run({host_sparse(a), host_column(random_vector(30, 142)), sim::scalar(1.0),
                                 sim::scalar(1.0), sim::scalar(3.0), sim::scalar(0.0)});
  ASSERT_FALSE(r.failed) << r.error_message;
  EXPECT_EQ(r.console, warning());
  // Tolerance 0 cannot be met and the limit of 3 is below the 10 columns, so the count equals the
  // limit and all three entries are filled.
  EXPECT_EQ(r.outputs[1].values, std::vector<double>{3.0});
  ASSERT_EQ(r.outputs[2].values.size(), 3u);
  for (double e : r.outputs[2].values) EXPECT_TRUE(std::isfinite(e));
}

TEST(NrsorCommand, MaxitZeroReturnsXZeroAndAnEmptyHistory) {
  const Triplets a = tall_full_rank(8, 3, 0.5, 151);
  struct Case {
    std::vector<double> b;
    std::string console;
  };
  // No iteration runs in either case, yet only the first warns: with b = 0 the returned x = 0
  // already solves the problem.
  const Case cases[] = {{random_vector(8, 152), warning()}, {std::vector<double>(8, 0.0), ""}};
  for (const Case& c : cases) {
    const sim::CallResult r =
        run({host_sparse(a), host_column(c.b), sim::empty_matrix(), sim::empty_matrix(), sim::scalar(0.0)});
    ASSERT_FALSE(r.failed) << r.error_message;
    EXPECT_EQ(r.console, c.console);
    EXPECT_EQ(r.outputs[0].values, std::vector<double>(3, 0.0));
    EXPECT_EQ(r.outputs[0].rows, 3);
    EXPECT_EQ(r.outputs[1].values, std::vector<double>{0.0});
    EXPECT_EQ(r.outputs[2].rows, 0);
  }
}

TEST(NrsorCommand, MatrixWithoutRowsOrColumnsGivesXZeroAndNoWarning) {
  struct Case {
    int m, n;
  };
  // A 0 x 3 matrix has three columns without entries, but it must not end in the zero-column
  // error. x still gets n rows, so the 4 x 0 case returns an empty x.
  for (const Case c : {Case{0, 3}, Case{4, 0}, Case{0, 0}}) {
    SCOPED_TRACE(std::to_string(c.m) + " x " + std::to_string(c.n));
    const sim::CallResult r = run({sim::sparse_from_triplets(c.m, c.n, {}, {}, {}),
                                   sim::dense(c.m, 1, std::vector<double>(c.m, 1.0))});
    ASSERT_FALSE(r.failed) << r.error_message;
    EXPECT_EQ(r.console, "");
    EXPECT_EQ(r.outputs[0].rows, c.n);
    EXPECT_EQ(r.outputs[0].values, std::vector<double>(c.n, 0.0));
    EXPECT_EQ(r.outputs[1].values, std::vector<double>{0.0});
    // The default limit is min(m, n) = 0 for all three shapes, so the history has no rows.
    EXPECT_EQ(r.outputs[2].rows, 0);
  }
}

TEST(NrsorCommand, ZeroNormalRightHandSideConvergesAtZeroWithoutWarning) {
  const Triplets a = tall_full_rank(9, 4, 0.5, 161);
  const sim::CallResult r = run({host_sparse(a), host_column(std::vector<double>(9, 0.0))});
  ASSERT_FALSE(r.failed) << r.error_message;
  EXPECT_EQ(r.console, "");
  EXPECT_EQ(r.outputs[0].values, std::vector<double>(4, 0.0));
  EXPECT_EQ(r.outputs[1].values, std::vector<double>{0.0});
  // The history keeps its default length of min(9, 4) = 4, but since no iteration ran every entry
  // is still NaN. This differs from maxit = 0, where the history has no rows at all.
  ASSERT_EQ(r.outputs[2].values.size(), 4u);
  for (double e : r.outputs[2].values) EXPECT_TRUE(std::isnan(e));
}

TEST(NrsorCommand, BreakdownNamesTheStep) {
  Triplets eye;
  eye.m = eye.n = 3;
  for (int i = 0; i < 3; ++i) eye.add(i, i, 1.0);
  const sim::Variable e = sim::empty_matrix();
  // Tolerance 0: the invariant space cannot meet the test.
  const sim::CallResult r = run({host_sparse(eye), host_column({2.0, 0.0, 0.0}), e, e, e, sim::scalar(0.0)});
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.error_code, 204);
  EXPECT_EQ(r.error_message, kName + ": breakdown at 1-th step\n");
  // The solver's negative iter must reach the user as a positive step number, with no results
  // handed over.
  EXPECT_TRUE(r.outputs.empty());
  // Default tolerance: the same space holds the exact solution.
  const sim::CallResult ok = run({host_sparse(eye), host_column({2.0, 0.0, 0.0})});
  ASSERT_FALSE(ok.failed) << ok.error_message;
  EXPECT_EQ(ok.outputs[0].values, (std::vector<double>{2.0, 0.0, 0.0}));
  // Only the tolerance differs from the failing call: the residual 0 is below the default
  // threshold, so step 1 counts as convergence.
  EXPECT_EQ(ok.outputs[1].values, std::vector<double>{1.0});
}

TEST(NrsorCommand, WorkSizesBeyondTheAddressSpaceReportNoMoreMemory) {
  // maxit (maxit + 1) doubles: beyond 64-bit byte counts, and beyond any
  // address space.
  const Triplets a = tall_full_rank(6, 3, 0.5, 171);
  // 2147483647 asks for about 4.6e18 doubles, whose byte count passes 2^64 and could wrap to a
  // small size. 67108864 is 2^26, which gives about 2^55 bytes: the count is representable, but no
  // allocation of that size can succeed.
  for (double maxit : {2147483647.0, 67108864.0}) {
    SCOPED_TRACE(maxit);
    const sim::CallResult r = run({host_sparse(a), host_column(random_vector(6, 172)), sim::scalar(1.0),
                                   sim::scalar(1.0), sim::scalar(maxit)});
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.error_code, 112);
    EXPECT_EQ(r.error_message, kName + ": No more memory.\n");
    EXPECT_TRUE(r.outputs.empty());
  }
}

TEST(NrsorCommand, HugeMaxitRunsWhenFewIterationsAreNeeded) {
  // H alone would be 80 GB if committed; only the columns written count.
  const Triplets a = tall_full_rank(40, 12, 0.3, 181);
  const std::vector<double> b = random_vector(40, 182);
  const sim::CallResult r = run({host_sparse(a), host_column(b), sim::scalar(1.0), sim::scalar(1.0),
                                 sim::scalar(100000.0), sim::scalar(1e-10)});
  ASSERT_FALSE(r.failed) << r.error_message;
  EXPECT_EQ(r.console, "");
  // The matrix has 12 columns, so the search space is exhausted after at most 12 steps however
  // large maxit is.
  EXPECT_LE(r.outputs[1].values.at(0), 12.0);
  // The history is still returned at its full requested length, not cut to the steps used.
  EXPECT_EQ(r.outputs[2].rows, 100000);
  EXPECT_LT(normal_residual(a, b, r.outputs[0].values), 2e-10 * norm2(trans_multiply(a, b)));
}

TEST(NrsorCommand, OutputCountSelectsTheResultsHandedBack) {
  const Triplets a = tall_full_rank(12, 4, 0.4, 191);
  const sim::Variable b = host_column(random_vector(12, 192));
  // Results are handed back in a fixed order with x first, so asking for fewer drops them from the
  // end, and outputs[0] has the 4 rows of x every time.
  for (int lhs = 1; lhs <= 3; ++lhs) {
    const sim::CallResult r = run({host_sparse(a), b}, lhs);
    ASSERT_FALSE(r.failed) << r.error_message;
    EXPECT_EQ(static_cast<int>(r.outputs.size()), lhs);
    EXPECT_EQ(r.outputs[0].rows, 4);
  }
}

TEST(NrsorCommand, GeneratedProblemsMatchTheDenseLeastSquaresSolution) {
  // tall and square by columns, plus a tall matrix with known singular values
  // (cond 1e3); wide matrices have no unique solution and are judged by A^T r.
  std::vector<double> sigma;
  // Spaces the singular values evenly on a log scale, from 1 at j = 0 down to 1e-3 at j = 29.
  for (int j = 0; j < 30; ++j) sigma.push_back(std::pow(10.0, -3.0 * j / 29.0));
  struct Case {
    std::string name;
    Triplets a;
    std::vector<double> b;
  };
  const unsigned seed = 4242;
  const Case cases[] = {
      {"tall sparse", tall_full_rank(300, 80, 0.05, seed), random_vector(300, seed + 1)},
      {"known singular values", known_singular_values(90, sigma, seed + 2),
       random_vector(90, seed + 3)},
      {"wide", wide_full_rank(50, 120, 0.1, seed + 4), random_vector(50, seed + 5)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " (seed 4242)");
    const sim::CallResult r = run({host_sparse(c.a), host_column(c.b), sim::empty_matrix(),
                                   sim::empty_matrix(), sim::empty_matrix(), sim::scalar(1e-12)});
    ASSERT_FALSE(r.failed) << r.error_message;
    const std::vector<double>& x = r.outputs[0].values;
    const double atb = norm2(trans_multiply(c.a, c.b));
    // Ten times the requested 1e-12, to allow for rounding in the recomputed residual.
    EXPECT_LT(normal_residual(c.a, c.b, x), 1e-11 * atb);
    if (c.a.m >= c.a.n) {
      const std::vector<double> ref = dense_least_squares(c.a, c.b);
      ASSERT_FALSE(ref.empty());
      // Wider than the residual bound because the error in x grows with the square of the
      // condition number, 1e6 for the case with known singular values.
      EXPECT_LT(rel_diff(x, ref), 1e-6);
    } else {
      // With full row rank, A^T r = 0 forces r = 0, so the plain residual must be small as well,
      // although x itself is not unique.
      EXPECT_LT(norm2(residual(c.a, c.b, x)), 1e-8 * norm2(c.b));  // full row rank: consistent
    }
  }
}

}  // namespace
