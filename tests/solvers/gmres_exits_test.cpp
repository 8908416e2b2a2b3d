// Every way out of the restarted AB-GMRES and BA-GMRES templates, on tiny
// constructed problems: return value, iteration count, returned tolerance
// value and iterate.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "solvers/gmresab.h"
#include "solvers/gmresba.h"
#include "tests/solvers/lsq_fixtures.h"

namespace {

using lsq::Triplets;

enum class Method { AB, BA };
const char* name(Method m) { return m == Method::AB ? "AB" : "BA"; }

struct Outcome {
  int ret = -1;
  int iterations = -1;
  double tol = std::numeric_limits<double>::quiet_NaN();
  double time = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> x;
};

// One plain solve; H is filled with NaN first (its contents on entry must not matter).
Outcome solve(Method method, const Triplets& t, const std::vector<double>& b, int restart,
              int limit, double tol, std::vector<double> x0 = {}) {
  const CompRow_Mat_double A = vantra_test::to_comprow(t);
  const MV_Vector_double bv = lsq::to_mv(b);
  MV_Vector_double x = x0.empty() ? MV_Vector_double(t.n, 0.0) : lsq::to_mv(x0);
  const int hr = restart > 0 ? restart : 0;
  MV_ColMat_double H(hr + 1, hr, std::numeric_limits<double>::quiet_NaN());
  Outcome o;
  o.iterations = limit;
  o.tol = tol;
  o.ret = method == Method::AB ? GMRESAB(A, x, bv, H, restart, o.iterations, o.tol, o.time)
                               : GMRESBA(A, x, bv, H, restart, o.iterations, o.tol, o.time);
  o.x = lsq::to_std(x);
  return o;
}

// The solver's own criterion recomputed from x: ||b - A x||/||b|| for AB,
// ||A^T (b - A x)|| / ||A^T b|| for BA.
double criterion(Method method, const Triplets& t, const std::vector<double>& x,
                 const std::vector<double>& b) {
  const lsq::Criteria c = lsq::criteria(t, x, b);
  return method == Method::AB ? c.residual : c.normal;
}

Triplets diag(const std::vector<double>& d) {
  const int n = static_cast<int>(d.size());
  std::vector<double> a(static_cast<std::size_t>(n) * n, 0.0);
  for (int i = 0; i < n; ++i) a[static_cast<std::size_t>(i) * n + i] = d[i];
  return vantra_test::from_dense_by_rows(n, n, a);
}

// 8 x 5 inconsistent problem with distinct singular values (seeds 7 and 3).
Triplets tall85() { return lsq::random_sparse(8, 5, 2, 7); }
std::vector<double> rhs8() { return lsq::random_vector(8, 3); }

class GmresExits : public ::testing::TestWithParam<Method> {};

TEST_P(GmresExits, InitialResidualBelowToleranceLeavesExactIterate) {
  const Method m = GetParam();
  const Triplets A = diag({1.0, 2.0, 3.0});
  const std::vector<double> x0 = {1.0, -1.0, 0.5};
  const std::vector<double> b = {1.0, -2.0, 1.5};  // b = A x0 exactly
  const Outcome o = solve(m, A, b, 3, 3, 1e-6, x0);
  EXPECT_EQ(o.ret, 0);
  EXPECT_EQ(o.iterations, 0);
  EXPECT_EQ(o.tol, 0.0);
  EXPECT_EQ(o.x, x0);
  EXPECT_GE(o.time, 0.0);
}

TEST_P(GmresExits, ZeroRightHandSideReturnsAtOnce) {
  const Method m = GetParam();
  const Outcome o = solve(m, tall85(), std::vector<double>(8, 0.0), 5, 5, 1e-6);
  EXPECT_EQ(o.ret, 0);
  EXPECT_EQ(o.iterations, 0);
  EXPECT_EQ(o.tol, 0.0);
  EXPECT_EQ(o.x, std::vector<double>(5, 0.0));
}

TEST_P(GmresExits, LimitZeroReturnsInitialResidualAndCountOne) {
  const Method m = GetParam();
  const Outcome o = solve(m, tall85(), rhs8(), 5, 0, 1e-6);
  EXPECT_EQ(o.ret, 1);
  EXPECT_EQ(o.iterations, 1);
  EXPECT_EQ(o.tol, 1.0);  // x = 0: relative residual exactly 1
  EXPECT_EQ(o.x, std::vector<double>(5, 0.0));
  EXPECT_GE(o.time, 0.0);
}

TEST_P(GmresExits, RestartBelowOneReturnsAtOnceWithoutIterating) {
  const Method m = GetParam();
  for (int restart : {0, -3}) {
    SCOPED_TRACE(restart);
    const Outcome o = solve(m, tall85(), rhs8(), restart, 5, 1e-6);
    EXPECT_EQ(o.ret, 1);
    EXPECT_EQ(o.iterations, 1);
    EXPECT_EQ(o.tol, 1.0);
    EXPECT_EQ(o.x, std::vector<double>(5, 0.0));
    // An initial iterate that already meets the tolerance still wins.
    const Outcome z = solve(m, tall85(), std::vector<double>(8, 0.0), restart, 5, 1e-6);
    EXPECT_EQ(z.ret, 0);
    EXPECT_EQ(z.iterations, 0);
  }
}

TEST_P(GmresExits, InvariantKrylovSpaceGivesTheExactSolution) {
  const Method m = GetParam();
  // A = I: the first new basis vector vanishes exactly (step 1); the space
  // spanned so far holds the solution.
  {
    const Outcome o = solve(m, diag({1.0, 1.0, 1.0}), {1.0, 2.0, 3.0}, 3, 3, 1e-12);
    EXPECT_EQ(o.ret, 0);
    EXPECT_EQ(o.iterations, 1);
    EXPECT_LT(o.tol, 1e-12);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(o.x[k], k + 1.0, 1e-12);
  }
  // A = diag(1, 2), b = (1, 1): invariant after two steps; step 2 breaks down
  // and returns the exact solution (1, 1/2).
  {
    const Outcome o = solve(m, diag({1.0, 2.0}), {1.0, 1.0}, 2, 2, 1e-12);
    EXPECT_EQ(o.ret, 0);
    EXPECT_EQ(o.iterations, 2);
    EXPECT_NEAR(o.x[0], 1.0, 1e-12);
    EXPECT_NEAR(o.x[1], 0.5, 1e-12);
    EXPECT_NEAR(o.tol, criterion(m, diag({1.0, 2.0}), o.x, {1.0, 1.0}), 1e-12);
  }
  // Tolerance 0 is met only by an exact iterate (a measure of exactly 0).
  {
    const Outcome o = solve(m, diag({1.0, 2.0}), {1.0, 1.0}, 2, 2, 0.0);
    const lsq::Criteria c = lsq::criteria(diag({1.0, 2.0}), o.x, {1.0, 1.0});
    const bool exact = c.normal == 0.0 || (m == Method::AB && c.residual == 0.0);
    EXPECT_EQ(o.ret, exact ? 0 : 1);
    EXPECT_EQ(o.iterations, 2);
    EXPECT_NEAR(o.x[1], 0.5, 1e-12);
  }
}

TEST(GmresAB, OrthogonalRightHandSideHasTheLeastSquaresSolutionZero) {
  // A = (1, 0)^T and b = (0, 1): A^T b = 0, so x = 0 is the least-squares
  // solution although ||b - A x|| = ||b||: return 0 at once, x = 0, tol = 1.
  Triplets A = vantra_test::from_dense_by_rows(2, 1, {1.0, 0.0});
  const Outcome o = solve(Method::AB, A, {0.0, 1.0}, 1, 5, 1e-6);
  EXPECT_EQ(o.ret, 0);
  EXPECT_EQ(o.iterations, 0);
  EXPECT_EQ(o.tol, 1.0);
  EXPECT_EQ(o.x, std::vector<double>(1, 0.0));
}

TEST_P(GmresExits, LimitExhaustedReturnsLastIterateAndLimitPlusOne) {
  const Method m = GetParam();
  const Triplets A = tall85();
  const std::vector<double> b = rhs8();
  const Outcome o = solve(m, A, b, 2, 3, 0.0);  // tolerance 0 is never met
  EXPECT_EQ(o.ret, 1);
  EXPECT_EQ(o.iterations, 4);
  EXPECT_NEAR(o.tol, criterion(m, A, o.x, b), 1e-12 * o.tol);
  EXPECT_GE(o.time, 0.0);
}

TEST_P(GmresExits, RestartHandsItsIterateToTheNextCycle) {
  const Method m = GetParam();
  const Triplets A = tall85();
  const std::vector<double> b = rhs8();
  // Two cycles of two steps and a cut third cycle of one step, in one call ...
  const Outcome whole = solve(m, A, b, 2, 5, 0.0);
  // ... equal the same cycles run one call at a time, each starting from the
  // iterate of the previous one.
  const Outcome c1 = solve(m, A, b, 2, 2, 0.0);
  const Outcome c2 = solve(m, A, b, 2, 2, 0.0, c1.x);
  const Outcome c3 = solve(m, A, b, 2, 1, 0.0, c2.x);
  EXPECT_EQ(whole.iterations, 6);
  EXPECT_EQ(whole.x, c3.x);
  EXPECT_EQ(whole.tol, c3.tol);
  EXPECT_LT(c2.tol, c1.tol);
  EXPECT_NE(c1.x, c2.x);
}

TEST_P(GmresExits, ConvergesInsideACycleAtTheFirstStepBelowTolerance) {
  const Method m = GetParam();
  const Triplets A = tall85();
  const std::vector<double> b = rhs8();
  // rho after k steps of one cycle (limit k, tolerance 0).
  std::vector<double> rho;
  for (int k = 1; k <= 4; ++k) rho.push_back(solve(m, A, b, 5, k, 0.0).tol);
  ASSERT_LT(rho[2], rho[1]);
  ASSERT_LT(rho[1], rho[0]);
  for (int step : {2, 3}) {
    SCOPED_TRACE(step);
    const double tol = 0.5 * (rho[step - 1] + rho[step - 2]);
    const Outcome o = solve(m, A, b, 5, 5, tol);
    EXPECT_EQ(o.ret, 0);
    if (m == Method::AB && o.iterations < step) {
      // the least-squares test of the inconsistent problem held first
      EXPECT_LT(lsq::criteria(A, o.x, b).normal, tol);
      continue;
    }
    EXPECT_EQ(o.iterations, step);
    EXPECT_LT(o.tol, tol);
    EXPECT_NEAR(o.tol, rho[step - 1], 1e-10 * rho[step - 1]);
    if (m == Method::AB) {
      EXPECT_EQ(o.tol, rho[step - 1]);  // the same true residual
    }
    EXPECT_NEAR(criterion(m, A, o.x, b), o.tol, 1e-10 * o.tol);
  }
}

TEST(GmresAB, ConvergenceInTheLastStepOfACycleIsCaughtByTheStepTest) {
  // The candidate of the last step is the iterate the cycle end forms, so the
  // step test decides first: iterations equal the steps taken.
  const Triplets A = tall85();
  const std::vector<double> b = vantra_test::multiply(A, std::vector<double>(5, 1.0));
  const double rho2 = solve(Method::AB, A, b, 2, 2, 0.0).tol;
  const double rho1 = solve(Method::AB, A, b, 2, 1, 0.0).tol;
  // (b consistent, so that only the residual test can stop the solve.)
  const Outcome o = solve(Method::AB, A, b, 2, 10, 0.5 * (rho1 + rho2));
  EXPECT_EQ(o.ret, 0);
  EXPECT_EQ(o.iterations, 2);
  EXPECT_EQ(o.tol, rho2);
}

// BA-GMRES tests its true preconditioned residual only at the end of a cycle;
// when rounding leaves the rotation estimate of the last step just above the
// true value, a tolerance between the two converges at the cycle end with
// iterations one more than the steps taken.
TEST(GmresBA, ConvergesAtTheEndOfACycleWithTheTrueResidual) {
  int found = 0;
  for (unsigned seed = 1; seed <= 40 && found < 3; ++seed) {
    const Triplets A = lsq::random_sparse(9, 6, 2, seed);
    const std::vector<double> b = lsq::random_vector(9, seed + 100);
    for (int restart = 2; restart <= 4; ++restart) {
      const double truth = solve(Method::BA, A, b, restart, restart, 0.0).tol;
      const double tol = std::nextafter(truth, 1.0);
      const Outcome o = solve(Method::BA, A, b, restart, restart, tol);
      if (o.iterations != restart + 1) continue;  // the estimate met tol first
      std::printf("seed %u, restart %d\n", seed, restart);
      ++found;
      EXPECT_EQ(o.ret, 0);
      EXPECT_EQ(o.tol, truth);
      EXPECT_NEAR(criterion(Method::BA, A, o.x, b), truth, 1e-10 * truth);
    }
  }
  EXPECT_GT(found, 0) << "no seed put the rotation estimate above the true residual";
}

// On an ill-conditioned problem the rotation estimate and the true residual
// part visibly; the value returned on convergence inside a cycle is the
// estimate, not a recomputed residual.
TEST(GmresBA, ReturnsTheRotationEstimateWhenConvergingInsideACycle) {
  // A (12 x 8): diag(10^(-8 i / 7)) times a Householder reflector on top of
  // a 4 x 8 block with 1e-3 on its diagonal.
  const int n = 8, m = 12;
  std::mt19937 gen(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> h(n);
  for (double& a : h) a = u(gen);
  const double hn = lsq::norm2(h);
  for (double& a : h) a /= hn;
  std::vector<double> d(static_cast<std::size_t>(m) * n, 0.0);
  for (int i = 0; i < n; ++i) {
    const double s = std::pow(10.0, -8.0 * i / (n - 1));
    for (int j = 0; j < n; ++j) d[static_cast<std::size_t>(j) * m + i] = s * ((i == j) - 2 * h[i] * h[j]);
  }
  for (int i = n; i < m; ++i) d[static_cast<std::size_t>(i - n) * m + i] = 1e-3;
  const Triplets A = vantra_test::from_dense_by_rows(m, n, d);
  const std::vector<double> b = lsq::random_vector(m, 9);

  const Outcome o = solve(Method::BA, A, b, n, n, 1e-6);
  ASSERT_EQ(o.ret, 0);
  ASSERT_LT(o.iterations, n);
  const double truth = solve(Method::BA, A, b, o.iterations, o.iterations, 0.0).tol;
  EXPECT_LT(o.tol, 1e-6);
  EXPECT_GT(std::fabs(o.tol - truth), 1e-7 * truth);  // not the true residual ...
  EXPECT_LT(std::fabs(o.tol - truth), 1e-3 * truth);  // ... but close to it
  EXPECT_NEAR(criterion(Method::BA, A, o.x, b), truth, 1e-9 * truth);
}

INSTANTIATE_TEST_SUITE_P(BothMethods, GmresExits, ::testing::Values(Method::AB, Method::BA),
                         [](const ::testing::TestParamInfo<Method>& p) { return name(p.param); });

// A preconditioner that applies B = A^T through the compressed-column matrix it
// is given, and records which matrix object it saw.
struct TransposePreconditioner {
  mutable int calls = 0;
  mutable const CompCol_Mat_double* seen = nullptr;
  mutable bool same = true;
  MV_Vector_double Bsolve(const CompCol_Mat_double& C, const MV_Vector_double& z) const {
    if (seen != nullptr && seen != &C) same = false;
    seen = &C;
    ++calls;
    return C.trans_mult(z);
  }
};

TEST(GmresPreconditioned, BsolveSeesOneCompressedColumnCopyPerCall) {
  const Triplets t = tall85();
  const CompRow_Mat_double A = vantra_test::to_comprow(t);
  const MV_Vector_double b = lsq::to_mv(rhs8());
  for (Method m : {Method::AB, Method::BA}) {
    SCOPED_TRACE(name(m));
    TransposePreconditioner M;
    MV_Vector_double x(5, 0.0);
    MV_ColMat_double H(4, 3, 0.0);
    int restart = 3, iterations = 7;
    double tol = 0.0, time = -1.0;
    const int ret = m == Method::AB ? GMRESAB(A, x, b, M, H, restart, iterations, tol, time)
                                    : GMRESBA(A, x, b, M, H, restart, iterations, tol, time);
    EXPECT_EQ(ret, 1);
    EXPECT_EQ(iterations, 8);
    EXPECT_TRUE(M.same);
    // AB: two applications per step; BA: one per step, plus B b and one per cycle end/start.
    EXPECT_EQ(M.calls, m == Method::AB ? 2 * 7 : 7 + 1 + 1 + 3);
    EXPECT_GE(time, 0.0);
    // Same iterate as the plain instance, up to the order of the additions.
    const Outcome plain = solve(m, t, rhs8(), 3, 7, 0.0);
    EXPECT_LT(lsq::rel_diff(lsq::to_std(x), plain.x), 1e-12);
  }
}

TEST(GmresPreconditioned, ABReportsZeroTimeOnTheInitialExit) {
  const CompRow_Mat_double A = vantra_test::to_comprow(tall85());
  const MV_Vector_double b(8, 0.0);
  TransposePreconditioner M;
  MV_Vector_double x(5, 0.0);
  MV_ColMat_double H(4, 3, 0.0);
  int restart = 3, iterations = 7;
  double tol = 1e-6, time = -1.0;
  EXPECT_EQ(GMRESAB(A, x, b, M, H, restart, iterations, tol, time), 0);
  EXPECT_EQ(iterations, 0);
  EXPECT_EQ(time, 0.0);
  EXPECT_EQ(M.calls, 0);
}

}  // namespace
