// bagmres_ called directly: outcomes, edge cases and whole solves on
// generated least-squares problems, judged by recomputed residuals and a dense
// LAPACK reference.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/nrsor/nrsor_support.h"
#include "tests/support/lapack_reference.h"

namespace {

using namespace nrsor_test;
using vantra_test::dense_least_squares;

// Runs the solver on small generated systems and judges each run by its flag, its iteration count
// and what it wrote. Matrices start as Triplets, make_forms turns them into the compressed arrays,
// and run_bagmres returns an Outcome in which NaN marks entries the solver left alone. The tests
// rely on the meaning of flag: 0 converged, 1 limit reached, 2 zero column, 3 breakdown. For flag
// 2 iter carries a column number, and for flag 3 a negated step. Accuracy is judged by recomputing
// the normal-equations residual from the triplets instead of believing the returned history.
Triplets identity(int n) {
  Triplets t;
  t.m = n;
  t.n = n;
  for (int i = 0; i < n; ++i) t.add(i, i, 1.0);
  return t;
}

// Reads NaN as "never written". An empty vector also passes, so this says something only about
// outputs with a nonzero length.
bool all_nan(const std::vector<double>& v) {
  for (double e : v)
    if (!std::isnan(e)) return false;
  return true;
}

TEST(BagmresZeroColumn, StopsWithFlag2AtTheFirstDegenerateColumnBeforeAnyIteration) {
  const Forms f = make_forms(third_column_empty());
  struct Case {
    std::vector<double> b;
    double tol;
    int maxit;
  };
  // The second case has b = 0, which for a matrix without zero columns ends with flag 0 and iter
  // 0. Getting flag 2 here shows that the column check comes first.
  const Case cases[] = {
      {{1.0, 2.0, 3.0}, 1e-6, 3}, {{0.0, 0.0, 0.0}, 0.0, 1}, {{5.0, -1.0, 2.0}, 1.0, 50}};
  for (const Case& c : cases) {
    Options o;
    o.tol = c.tol;
    o.maxit = c.maxit;
    o.tinner = 1.5;
    o.touter = 2.5;
    const Outcome run = run_bagmres(f, c.b, o);
    EXPECT_EQ(run.flag, 2);
    EXPECT_EQ(run.iter, 3);
    EXPECT_TRUE(all_nan(run.x)) << "x must not be written";
    EXPECT_TRUE(all_nan(run.resnorm)) << "resnorm must not be written";
    // Exact equality: on this exit not even a small elapsed time is added to the passed values.
    EXPECT_EQ(run.tinner, 1.5);
    EXPECT_EQ(run.touter, 2.5);
  }
}

TEST(BagmresZeroColumn, StoredZerosCountAsAZeroColumn) {
  Triplets t;
  t.m = 2;
  t.n = 2;
  t.add(0, 0, 1.0);
  // Column 1 has two stored entries, both 0.0, so a check that only counts entries would miss it.
  // iter is 2 because columns are reported from 1.
  t.add(0, 1, 0.0);
  t.add(1, 1, 0.0);
  const Outcome run = run_bagmres(make_forms(t), {1.0, 1.0});
  EXPECT_EQ(run.flag, 2);
  EXPECT_EQ(run.iter, 2);
}

// Whole solves: the taxonomy of tall / wide / square, consistent /
// inconsistent, known singular values and a rank-deficient matrix.
struct SolveCase {
  std::string name;
  Triplets a;
  std::vector<double> b;
  // Decides whether x is compared with the dense reference. Without full column rank the
  // least-squares solution is not unique, and only the residual can be judged.
  bool full_column_rank;
};

std::vector<SolveCase> solve_cases() {
  std::vector<SolveCase> cases;
  const unsigned seed = 20240611;  // printed by the test on failure through the case name
  {
    Triplets a = tall_full_rank(60, 20, 0.2, seed);
    // Building b as A times a known vector puts it in the range of A, which makes the system
    // consistent.
    std::vector<double> b = times(a, random_vector(20, seed + 1));
    cases.push_back({"tall consistent", a, b, true});
  }
  {
    Triplets a = tall_full_rank(60, 20, 0.2, seed + 2);
    cases.push_back({"tall inconsistent", a, random_vector(60, seed + 3), true});
  }
  {
    Triplets a = tall_full_rank(25, 25, 0.0, seed);
    for (int i = 0; i + 1 < 25; ++i) a.add(i, i + 1, 0.5);  // upper bidiagonal, square
    cases.push_back({"square", a, random_vector(25, seed + 4), true});
  }
  {
    Triplets a = wide_full_rank(15, 40, 0.3, seed + 5);
    std::vector<double> b = times(a, random_vector(40, seed + 6));
    cases.push_back({"wide consistent (row form)", a, b, false});
  }
  {
    std::vector<double> sigma;
    for (int j = 0; j < 12; ++j) sigma.push_back(std::pow(10.0, -2.0 * j / 11.0));  // cond 100
    Triplets a = known_singular_values(30, sigma, seed + 7);
    cases.push_back({"known singular values, cond 1e2", a, random_vector(30, seed + 8), true});
  }
  {
    Triplets a = tall_full_rank(40, 10, 0.3, seed + 9);
    // The entry count is fixed in e before the loop because add() appends to the arrays being
    // walked.
    for (std::size_t k = 0, e = a.nnz(); k < e; ++k)
      if (a.col[k] == 0) a.add(a.row[k], 10, 2.0 * a.val[k]);  // column 11 = 2 * column 1
    // The new entries use column index 10, which is in range only once n is 11.
    a.n = 11;
    cases.push_back({"rank deficient", a, random_vector(40, seed + 10), false});
  }
  return cases;
}

TEST(BagmresSolve, ReachesTheToleranceOnTheNormalEquationsResidual) {
  const double tol = 1e-10;
  for (const SolveCase& c : solve_cases()) {
    SCOPED_TRACE(c.name + " (seed 20240611)");
    const Forms f = make_forms(c.a);
    Options o;
    o.tol = tol;
    const std::vector<double> b_before = c.b;
    const Outcome run = run_bagmres(f, c.b, o);
    ASSERT_EQ(run.flag, 0);
    ASSERT_GE(run.iter, 1);
    // The search space cannot grow beyond the smaller dimension, so a converged run needs at most
    // min(m, n) steps.
    ASSERT_LE(run.iter, std::min(c.a.m, c.a.n));
    EXPECT_EQ(c.b, b_before);
    const double atb = norm2(trans_multiply(c.a, c.b));
    // the routine's last entry is the true residual of the x it returns
    const double recomputed = normal_residual(c.a, c.b, run.x);
    // iter counts from 1, so the last written entry is at iter - 1. The margin is scaled by ||A^T
    // b|| because both values carry rounding of that size.
    EXPECT_NEAR(recomputed, run.resnorm[run.iter - 1], 1e-12 * atb);
    // The factor 2 leaves room for rounding between the routine's own residual, which passed the
    // test, and the one recomputed here.
    EXPECT_LT(recomputed, 2.0 * tol * atb);
    // the history stopped at the first entry below tol * ||A^T b||
    for (int k = 0; k + 1 < run.iter; ++k) EXPECT_GE(run.resnorm[k], tol * atb) << "k=" << k + 1;
    for (int k = run.iter; k < run.maxit; ++k) EXPECT_TRUE(std::isnan(run.resnorm[k]));
    if (c.full_column_rank) {
      const std::vector<double> ref = dense_least_squares(c.a, c.b);
      ASSERT_FALSE(ref.empty());
      // Looser than tol, since a small A^T r limits the error in x only up to the square of the
      // condition number, which reaches 1e4 for the cond 100 case.
      EXPECT_LT(rel_diff(run.x, ref), 1e-7);
    }
  }
}

TEST(BagmresSolve, ManySweepsAndOverRelaxationStillConverge) {
  const Triplets a = tall_full_rank(80, 30, 0.15, 7);
  const std::vector<double> b = random_vector(80, 8);
  const double atb = norm2(trans_multiply(a, b));
  // Nine combinations: the sweep count and omega change the preconditioner, and so the path to the
  // solution, but must not change what counts as converged.
  for (int nin : {1, 2, 5}) {
    for (double omega : {0.5, 1.0, 1.5}) {
      SCOPED_TRACE("nin=" + std::to_string(nin) + " omega=" + std::to_string(omega));
      Options o;
      o.nin = nin;
      o.omega = omega;
      o.tol = 1e-9;
      const Outcome run = run_bagmres(make_forms(a), b, o);
      ASSERT_EQ(run.flag, 0);
      EXPECT_LT(normal_residual(a, b, run.x), 2e-9 * atb);
    }
  }
}

TEST(BagmresLimit, ZeroToleranceRunsToMaxitWithTheWholeHistory) {
  const Triplets a = tall_full_rank(50, 20, 0.2, 11);
  Options o;
  // The stopping test is a strict "less than", so a threshold of 0 is out of reach. The limit of 8
  // also stays well below the 20 columns, so the run ends by count.
  o.tol = 0.0;
  o.maxit = 8;
  const Outcome run = run_bagmres(make_forms(a), random_vector(50, 12), o);
  EXPECT_EQ(run.flag, 1);
  EXPECT_EQ(run.iter, 8);
  for (double e : run.resnorm) EXPECT_TRUE(std::isfinite(e));
  for (double e : run.x) EXPECT_TRUE(std::isfinite(e));
}

TEST(BagmresLimit, ResidualEqualToThresholdDoesNotStop) {
  // A tol whose threshold tol * ||A^T b|| equals resnorm(1) exactly: the run
  // must go on past iteration 1; the next larger tol stops at 1. Row 0 of A
  // holds only a_00 = 1, so b = 4 e_0 gives A^T b = 4 e_0 and ||A^T b|| = 4
  // exactly; t = resnorm(1) / 4 is then exact and t * 4 == resnorm(1).
  const Triplets a = tall_full_rank(30, 10, 0.3, 21);
  std::vector<double> b(30, 0.0);
  b[0] = 4.0;
  const Forms f = make_forms(a);
  Options o;
  o.tol = 0.0;
  o.maxit = 3;
  // The first run only measures resnorm(1); the two later runs use it to place the threshold
  // exactly on it and just above it.
  const double r1 = run_bagmres(f, b, o).resnorm[0];
  ASSERT_GT(r1, 0.0);
  // ||A^T b|| exactly as the routine forms it: by columns, in position order
  std::vector<double> w(static_cast<std::size_t>(f.n));
  vantra::nrsor::normal_rhs(f.n, f.AC.data(), f.IA.data(), f.JP.data(), b.data(), w.data());
  const double atb = norm2(w);
  ASSERT_EQ(atb, 4.0);
  // Dividing by 4 changes only the exponent, so t * atb gives back r1 with no rounding, as the
  // next assertion confirms.
  const double t = r1 / atb;
  ASSERT_EQ(t * atb, r1);
  o.tol = t;
  const Outcome equal = run_bagmres(f, b, o);
  EXPECT_GT(equal.iter, 1) << "theta == resnorm(1) must not stop";
  // One step above t may still round to r1 after the multiplication, so the loop moves on until
  // the product is really larger.
  double above = std::nextafter(t, 2.0);
  while (!(above * atb > r1)) above = std::nextafter(above, 2.0);
  o.tol = above;
  const Outcome stops = run_bagmres(f, b, o);
  EXPECT_EQ(stops.flag, 0);
  EXPECT_EQ(stops.iter, 1);
}

TEST(BagmresBreakdown, InvariantSpaceHoldingTheSolutionConverges) {
  // A = I, one sweep with omega 1 is B = I exactly; b = 2 e_1 makes v_1 = e_1
  // and w = v_1 - (v_1.v_1) v_1 = 0: the space spanned by v_1 holds x = b.
  const Outcome run = run_bagmres(make_forms(identity(3)), {2.0, 0.0, 0.0});
  EXPECT_EQ(run.flag, 0);
  EXPECT_EQ(run.iter, 1);
  EXPECT_EQ(run.x, (std::vector<double>{2.0, 0.0, 0.0}));
  // Every value in this run is exact: x = 2 e_1 leaves b - x = 0, and 0 lies below the positive
  // default threshold.
  EXPECT_EQ(run.resnorm[0], 0.0);
}

TEST(BagmresBreakdown, InvariantSpaceNotMeetingTheTestGivesFlag3AndIterMinus1) {
  // The same breakdown with tol = 0, which no iterate meets.
  Options o;
  // The residual is again exactly 0, but 0 < 0 is false, so the same step counts as a breakdown.
  o.tol = 0.0;
  const Outcome run = run_bagmres(make_forms(identity(3)), {2.0, 0.0, 0.0}, o);
  EXPECT_EQ(run.flag, 3);
  // The sign marks the breakdown and the magnitude is the step, here step 1.
  EXPECT_EQ(run.iter, -1);
  EXPECT_TRUE(all_nan(run.x)) << "x keeps the caller's content at k = 1";
  EXPECT_TRUE(std::isnan(run.resnorm[0]));
}

TEST(BagmresZeroRhs, NormalRightHandSideZeroReturnsExactZeroSolution) {
  struct Case {
    std::string name;
    Triplets a;
    std::vector<double> b;
  };
  Triplets ones;  // A = (1; 1), b = (1, -1): A^T b = 0 with b != 0
  ones.m = 2;
  ones.n = 1;
  ones.add(0, 0, 1.0);
  ones.add(1, 0, 1.0);
  const Case cases[] = {{"b = 0 (tall)", tall_full_rank(8, 4, 0.5, 3), std::vector<double>(8, 0.0)},
                        {"b = 0 (wide)", wide_full_rank(3, 6, 0.5, 4), std::vector<double>(3, 0.0)},
                        {"b orthogonal to range", ones, {1.0, -1.0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Options o;
    o.touter = 5.0;
    const Outcome run = run_bagmres(make_forms(c.a), c.b, o);
    EXPECT_EQ(run.flag, 0);
    EXPECT_EQ(run.iter, 0);
    for (double e : run.x) EXPECT_EQ(e, 0.0);
    // Only a lower bound can be checked, because the elapsed time is added to the 5.0 passed in.
    EXPECT_GE(run.touter, 5.0);
  }
}

TEST(BagmresZeroPreconditioned, NoSweepOrZeroOmegaEndsAtMaxitWithXZeroAndNoNaN) {
  const Triplets a = tall_full_rank(12, 5, 0.4, 31);
  const std::vector<double> b = random_vector(12, 32);
  const Forms f = make_forms(a);
  std::vector<double> w(5);
  // Uses the library's own A^T b so that the history can be compared with atb by exact equality
  // below.
  vantra::nrsor::normal_rhs(f.n, f.AC.data(), f.IA.data(), f.JP.data(), b.data(), w.data());
  const double atb = norm2(w);
  struct Case {
    int nin;
    double omega;
  };
  // A negative sweep count acts like zero sweeps, and omega = 0 makes each sweep change nothing.
  // In all three cases the preconditioned vector is zero, x never moves, and every residual stays
  // at ||A^T b||.
  for (const Case c : {Case{0, 1.0}, Case{-3, 1.0}, Case{2, 0.0}}) {
    SCOPED_TRACE("nin=" + std::to_string(c.nin) + " omega=" + std::to_string(c.omega));
    Options o;
    o.nin = c.nin;
    o.omega = c.omega;
    o.maxit = 4;
    const Outcome run = run_bagmres(f, b, o);
    EXPECT_EQ(run.flag, 1);
    EXPECT_EQ(run.iter, 4);
    for (double e : run.x) EXPECT_EQ(e, 0.0);
    for (double e : run.resnorm) EXPECT_EQ(e, atb);
  }
}

TEST(BagmresArguments, MaxitBelowOneWritesNothing) {
  const Triplets a = tall_full_rank(6, 3, 0.5, 41);
  for (int maxit : {0, -5}) {
    Options o;
    o.maxit = maxit;
    o.tinner = 1.0;
    o.touter = 2.0;
    const Outcome run = run_bagmres(make_forms(a), random_vector(6, 42), o);
    // kUnset is what flag and iter hold before the call, so finding it afterwards shows that
    // neither was assigned.
    EXPECT_EQ(run.flag, Outcome::kUnset);
    EXPECT_EQ(run.iter, Outcome::kUnset);
    EXPECT_TRUE(all_nan(run.x));
    EXPECT_TRUE(all_nan(run.resnorm));
    EXPECT_GE(run.tinner, 1.0);
    EXPECT_GE(run.touter, 2.0);
  }
}

TEST(BagmresArguments, RowFormIsNotReadForTallMatrices) {
  const Triplets a = tall_full_rank(30, 10, 0.3, 51);
  const std::vector<double> b = random_vector(30, 52);
  const Forms good = make_forms(a);
  // Spoils only the row arrays. One read of them would bring in a NaN or a far out-of-range index,
  // so equal results show that a 30 x 10 solve uses the column arrays alone.
  Forms garbage = good;
  for (double& e : garbage.AR) e = kNaN;
  for (int& e : garbage.JA) e = -1000000;
  for (int& e : garbage.IP) e = 1000000;
  const Outcome expected = run_bagmres(good, b);
  const Outcome got = run_bagmres(garbage, b);
  EXPECT_EQ(got.flag, expected.flag);
  EXPECT_EQ(got.iter, expected.iter);
  EXPECT_EQ(got.x, expected.x);
}

TEST(BagmresArguments, NnzIsNotReadAndTimesAccumulateOntoThePassedValues) {
  const Triplets a = wide_full_rank(10, 25, 0.3, 61);
  const std::vector<double> b = random_vector(10, 62);
  const Forms f = make_forms(a);
  const Outcome expected = run_bagmres(f, b);
  Options o;
  // The matrix still has its entries; only the count handed over is 0. Equal results mean the
  // extents come from the position arrays.
  o.nnz_override = 0;
  o.tinner = 3.0;
  o.touter = 5.0;
  const Outcome got = run_bagmres(f, b, o);
  EXPECT_EQ(got.x, expected.x);
  EXPECT_EQ(got.iter, expected.iter);
  EXPECT_GE(got.tinner, 3.0);
  EXPECT_GE(got.touter, 5.0);
}

}  // namespace
