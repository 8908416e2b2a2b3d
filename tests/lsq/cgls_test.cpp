// Column-scaled CGLS: every way out, judged on the measures recomputed from
// x, on problems that reach them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "lsq/lsq_operator.h"
#include "lsq/maps.h"
#include "lsq/vantralsq.h"
#include "solvers/cgls.h"
#include "tests/lsq/lsq_problems.h"
#include "tests/support/generators.h"
#include "tests/support/triplets.h"

namespace {

using vantra::Outcome;
using vantra_test::Triplets;

// What one solve gives back, with the report kept whole. In the tests below ret is 0 after
// convergence and 1 after the step limit or a breakdown.
struct CglsRun {
  int ret = 0;
  int iterations = 0;
  vantra::SolveReport report;
  std::vector<double> x;
  double nrel = 0.0;    // recomputed from x
  double relres = 0.0;  // recomputed from x
  // The report's r, A^T r and A^T b are those of the returned x, bit for bit
  // (true when the report has none).
  bool true_vectors_match = true;
};

// Exact comparison without a tolerance. The lengths are compared first, which keeps the loop
// within got, and a NaN on either side counts as a difference because it equals nothing.
bool same_entries(const std::vector<double>& got, const MV_Vector_double& want) {
  if (got.size() != static_cast<std::size_t>(want.size())) return false;
  for (int k = 0; k < want.size(); ++k)
    if (!(got[static_cast<std::size_t>(k)] == want[k])) return false;
  return true;
}

// Runs one solve and measures its x again from A and b. A null x0 means a start from zero; plain
// switches the weights and the stopping test together, so that the two always fit each other.
CglsRun cgls(const Triplets& t, const std::vector<double>& bv, int limit, double tol,
         const std::vector<double>* x0 = nullptr, vantra::ProgressCallback progress = {},
         bool plain = false) {
  const CompRow_Mat_double R = vantra_test::to_comprow(t);
  const vantra::lsq::LsqOperator A(R);
  // Scaled and judged as BA, or plain (w = 1) and judged as AB.
  const std::vector<double> w =
      plain ? std::vector<double>(static_cast<std::size_t>(t.n), 1.0)
            : vantra::lsq::squared(vantra::lsq::reciprocal_column_norms(A.columns()));
  const MV_Vector_double b(bv.data(), static_cast<int>(bv.size()));
  MV_Vector_double x = x0 != nullptr ? MV_Vector_double(x0->data(), t.n) : MV_Vector_double(t.n, 0.0);
  CglsRun r;
  r.report.progress = std::move(progress);
  // Set before the call, since it asks the solver to leave in the report the vectors compared
  // below.
  r.report.keep_true_vectors = true;
  // As with the estimate below, the variable carries the bound in, and the solver's result
  // replaces it: here the limit, then the steps taken.
  r.iterations = limit;
  double estimate = tol, time = 0.0;
  r.ret = vantra::gmres_detail::cgls(A, x, b, w,
                                     plain ? vantra::gmres_detail::CglsTest::Residual
                                           : vantra::gmres_detail::CglsTest::Normal,
                                     r.iterations, estimate, time,
                                     vantra::gmres_detail::millisecond_clock(), &r.report);
  r.x.assign(x.data(), x.data() + t.n);
  const MV_Vector_double res = b - A * x;
  const double atb = vantra::gmres_detail::vector_norm(A.trans_mult(b));
  // With b = 0 the quotient would be 0 / 0, so the measure is set to 0 instead. A NaN norm also
  // fails the comparison and gives 0, so for a non-finite b these measures say nothing.
  r.nrel = atb > 0.0 ? vantra::gmres_detail::vector_norm(A.trans_mult(res)) / atb : 0.0;
  const double nb = vantra::gmres_detail::vector_norm(b);
  r.relres = nb > 0.0 ? vantra::gmres_detail::vector_norm(res) / nb : 0.0;
  // Without vectors in the report the flag stays true, so a test that expects them must also check
  // that residual is not empty.
  if (!r.report.residual.empty())
    r.true_vectors_match = same_entries(r.report.residual, res) &&
                           same_entries(r.report.normal, A.trans_mult(res)) &&
                           same_entries(r.report.normal_of_b, A.trans_mult(b));
  return r;
}

TEST(Cgls, ConvergesOnTheRecomputedMeasureAcrossATaxonomy) {
  struct Case {
    const char* name;
    Triplets a;
    double noise;
  };
  using lsq_test::paired_columns;
  using vantra_test::random_merged_per_column;
  // The fourth argument of paired_columns sets how far the columns of a pair differ: 0.0 makes
  // them equal and loses rank, 1e-3 leaves them nearly dependent. Noise moves b out of the range
  // of A, so that convergence has to show in A^T r and not in r.
  const Case cases[] = {
      {"tall inconsistent", random_merged_per_column(3000, 600, 6, 1), 0.5},
      {"tall consistent", random_merged_per_column(3000, 600, 6, 2), 0.0},
      {"rank-deficient", paired_columns(3000, 800, 6, 0.0, 3), 0.2},
      {"ill-conditioned", paired_columns(4000, 1000, 8, 1e-3, 4), 0.1},
      {"grid gradient", lsq_test::gradient_3d(8), 0.3},
      {"empty columns", lsq_test::with_empty_columns(paired_columns(3000, 900, 6, 1e-3, 5), 4),
       0.1},
  };
  const double tol = 1e-8;
  // Raised before each use, so the six cases draw their right-hand sides from seeds 11 to 16.
  unsigned seed = 10;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> b = lsq_test::right_hand_side(c.a, c.noise, ++seed);
    const CglsRun r = cgls(c.a, b, 20 * c.a.n, tol);
    EXPECT_EQ(r.ret, 0);
    EXPECT_EQ(r.report.outcome, Outcome::Converged);
    // One percent of leeway, because the measure is formed again here from x.
    EXPECT_LT(r.nrel, 1.01 * tol);
    EXPECT_FALSE(r.report.residual.empty()) << "a converged solve leaves its true vectors";
    EXPECT_TRUE(r.true_vectors_match);
    EXPECT_EQ(static_cast<int>(r.report.history.size()), r.iterations) << "one entry per step";
    EXPECT_GT(r.iterations, 0);
    if (std::string(c.name) == "empty columns") {
      // A^T r is zero in an empty column, so x keeps its starting 0 there. An infinite weight from
      // the column's zero norm would turn that into a NaN.
      for (int j = 0; j < c.a.n; j += 4) EXPECT_EQ(r.x[static_cast<std::size_t>(j)], 0.0) << j;
    }
  }
}

TEST(Cgls, PlainOnAWideProblemIsJudgedAsABAndGivesTheMinimumNormSolution) {
  // Columns in equal pairs, the second of each pair doubled: v = 2 e_2c -
  // e_2c+1 spans the null space, so the minimum-norm solution has
  // x_2c+1 = 2 x_2c (x is orthogonal to v).
  Triplets a = lsq_test::paired_columns(300, 900, 3, 0.0, 11);
  // Only odd columns are doubled, so a pair a, a becomes a, 2a. This tells plain CGLS from the
  // scaled form: weights of one over the squared norm would lead to x_2c+1 = x_2c / 2 instead of 2
  // x_2c.
  for (std::size_t k = 0; k < a.col.size(); ++k)
    if (a.col[k] % 2 == 1) a.val[k] *= 2.0;
  struct Case {
    const char* name;
    double noise;
    Outcome outcome;
  };
  // b = A x_true is consistent, so relres must fall below tol; with
  // dependent rows, noise makes the problem inconsistent.
  const Triplets dependent = lsq_test::paired_columns(900, 300, 3, 0.0, 12).transposed();
  const double tol = 1e-8;
  for (const Case& c : {Case{"consistent", 0.0, Outcome::Converged},
                        Case{"inconsistent", 0.3, Outcome::LeastSquares}}) {
    SCOPED_TRACE(c.name);
    // The transposed matrix has its rows in equal pairs. Noise gives the two rows of a pair
    // different right-hand sides, which no x can match.
    const Triplets& t = c.outcome == Outcome::Converged ? a : dependent;
    const std::vector<double> b = lsq_test::right_hand_side(t, c.noise, 13);
    // The null x0 matters: from zero, each plain step stays in the range of A^T, which is what
    // makes the limit the minimum-norm solution. Another start could keep a part in the null
    // space.
    const CglsRun r = cgls(t, b, 20 * t.m, tol, nullptr, {}, true);
    EXPECT_EQ(r.ret, 0);
    EXPECT_EQ(r.report.outcome, c.outcome) << vantra::status_word(r.report.outcome);
    if (c.outcome == Outcome::Converged) {
      EXPECT_LT(r.relres, 1.01 * tol);
      double worst = 0.0, size = 0.0;
      // Takes the largest error over all pairs and the largest odd entry, so that the bound below
      // is relative to the size of x. Stopping at j + 1 < n keeps the second index of a pair in
      // range.
      for (int j = 0; j + 1 < t.n; j += 2) {
        worst = std::max(worst, std::fabs(2.0 * r.x[static_cast<std::size_t>(j)] -
                                          r.x[static_cast<std::size_t>(j) + 1]));
        size = std::max(size, std::fabs(r.x[static_cast<std::size_t>(j) + 1]));
      }
      EXPECT_LT(worst, 1e-8 * size);
    } else {
      EXPECT_LT(r.nrel, 1.01 * tol);
      // The residual stays above the tolerance, so the solve can only have ended on the normal
      // equations.
      EXPECT_GT(r.relres, tol);
    }
  }
}

TEST(Cgls, StartsFromX0AndStopsAtOnceOnAnExactOrZeroProblem) {
  const Triplets a = vantra_test::random_merged_per_column(400, 100, 4, 6);
  // b = 0: x = 0 is the answer, with no step.
  const CglsRun zero = cgls(a, std::vector<double>(400, 0.0), 100, 1e-6);
  // A relative test would divide by the norm of A^T b, which is zero here, so this input has to be
  // settled before any step.
  EXPECT_EQ(zero.report.outcome, Outcome::Converged);
  EXPECT_EQ(zero.iterations, 0);
  for (double v : zero.x) EXPECT_EQ(v, 0.0);
  // Started from the solution of a consistent problem (integer entries, so
  // A x = b holds exactly), tol = 0 included.
  const Triplets ai = vantra_test::random_exact_per_column(400, 100, 4, 6, true);
  // The solution is 1, 2, ..., 100, and b is summed from it entry by entry. Whole numbers of this
  // size add without rounding, so the residual at xs is exactly zero.
  std::vector<double> xs(100);
  for (int j = 0; j < 100; ++j) xs[static_cast<std::size_t>(j)] = 1.0 + j;
  std::vector<double> b(400, 0.0);
  for (std::size_t k = 0; k < ai.row.size(); ++k)
    b[static_cast<std::size_t>(ai.row[k])] += ai.val[k] * xs[static_cast<std::size_t>(ai.col[k])];
  // No residual can be below a tolerance of 0, so this passes only if an exactly zero one counts
  // as converged.
  const CglsRun exact = cgls(ai, b, 100, 0.0, &xs);
  EXPECT_EQ(exact.iterations, 0);
  EXPECT_EQ(exact.report.outcome, Outcome::Converged) << vantra::status_word(exact.report.outcome);
  // Both ways out at step 0 leave the true vectors of x (from x0 = 0 and
  // from a given x0).
  EXPECT_FALSE(zero.report.residual.empty());
  EXPECT_TRUE(zero.true_vectors_match);
  EXPECT_FALSE(exact.report.residual.empty());
  EXPECT_TRUE(exact.true_vectors_match);
}

TEST(Cgls, LimitAndStopReturnTheBestIterateLookedAt) {
  const Triplets a = lsq_test::paired_columns(4000, 1000, 8, 1e-4, 7);
  const std::vector<double> b = lsq_test::right_hand_side(a, 0.1, 8);
  // Five steps cannot reach 1e-12 on columns this close to dependent, so the limit is what ends
  // the run.
  const CglsRun limit = cgls(a, b, 5, 1e-12);
  EXPECT_EQ(limit.ret, 1);
  // Either outcome fits a run that used up its steps; the test does not fix which of them this
  // matrix gives.
  EXPECT_TRUE(limit.report.outcome == Outcome::Limit ||
              limit.report.outcome == Outcome::BestIterate)
      << vantra::status_word(limit.report.outcome);
  EXPECT_EQ(limit.iterations, 5);
  EXPECT_EQ(limit.report.history.size(), 5u);
  EXPECT_TRUE(limit.report.residual.empty()) << "no true vectors without convergence";
  // At x = 0 the measure is exactly 1, so the x returned must improve on the start even though the
  // solve failed.
  EXPECT_LT(limit.nrel, 1.0);

  long long calls = 0;
  // Stores the step number rather than counting calls. The limit of 1000 leaves room, so the false
  // at step 7 is what stops the solve.
  const CglsRun stopped = cgls(a, b, 1000, 1e-12, nullptr, [&calls](long long it, double, double) {
    calls = it;
    return it < 7;
  });
  EXPECT_EQ(stopped.report.outcome, Outcome::Stopped) << vantra::status_word(stopped.report.outcome);
  EXPECT_EQ(calls, 7);
  EXPECT_EQ(stopped.iterations, 7);
  EXPECT_EQ(stopped.report.history.size(), 7u);
}

TEST(Cgls, NonFiniteInputIsABreakdownNotAnAnswer) {
  const Triplets a = vantra_test::random_merged_per_column(400, 100, 4, 9);
  std::vector<double> b = lsq_test::right_hand_side(a, 0.1, 10);
  // One NaN is enough: it spreads through the products with A^T into the norms, where every
  // ordered comparison with it is false.
  b[3] = std::numeric_limits<double>::quiet_NaN();
  const CglsRun r = cgls(a, b, 100, 1e-6);
  EXPECT_EQ(r.ret, 1);
  // Only convergence is ruled out; the exact outcome is left open and printed if the check fails.
  EXPECT_FALSE(vantra::is_converged(r.report.outcome)) << vantra::status_word(r.report.outcome);
}

}  // namespace
