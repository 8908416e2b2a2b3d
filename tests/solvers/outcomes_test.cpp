// What the seven commands claim, checked against the measures recomputed from
// the x they return (r = b - A x, relres = ||r|| / ||b||, nrel = ||A^T r|| /
// ||A^T b||), over a taxonomy of generated problems: a converged status is
// backed by its measure, no x is worse than x = 0, the warning comes exactly
// with a status that is not converged, and scaling the data changes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "host/sim/host_sim.h"
#include "tests/solvers/lsq_fixtures.h"
#include "tests/solvers/command_runs.h"
#include "tests/support/triplets.h"

namespace {

using namespace command_runs;

// ---------------------------------------------------------------- problems

// m x n, full column rank: a diagonal block in [1, 2] over sparse random
// rows, columns scaled by 10^(-decades j / (n - 1)) (condition number about
// 10^decades).
Triplets tall(int m, int n, double decades, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0), p(0.0, 1.0);
  Triplets t;
  t.m = m;
  t.n = n;
  for (int i = 0; i < m; ++i)
    for (int j = 0; j < n; ++j) {
      const double s = std::pow(10.0, -decades * j / (n - 1));
      if (i == j)
        t.add(i, j, (1.0 + static_cast<double>(j) / n) * s);
      else if (i >= n && p(gen) < 0.2)
        t.add(i, j, u(gen) * s);
    }
  return t;
}

Triplets scaled(Triplets t, double s) {
  for (double& v : t.val) v *= s;
  return t;
}

std::vector<double> scaled(std::vector<double> v, double s) {
  for (double& e : v) e *= s;
  return v;
}

// A column of A repeated as a last column: rank n - 1.
Triplets with_repeated_column(const Triplets& a) {
  Triplets t = a;
  t.n = a.n + 1;
  for (std::size_t k = 0; k < a.nnz(); ++k)
    if (a.col[k] == 0) t.add(a.row[k], a.n, a.val[k]);
  return t;
}

struct Problem {
  std::string name;
  Triplets A;
  std::vector<double> b;
};

std::vector<Problem> taxonomy() {
  std::vector<Problem> out;
  const Triplets t = tall(60, 20, 1.0, 3);
  out.push_back({"tall consistent", t, vantra_test::multiply(t, std::vector<double>(20, 1.0))});
  out.push_back({"tall inconsistent", t, lsq::random_vector(60, 4)});
  const Triplets w = t.transposed();
  out.push_back({"wide consistent", w, lsq::random_vector(20, 5)});
  const Triplets ill = tall(80, 16, 5.0, 6);
  out.push_back({"tall ill-conditioned inconsistent", ill, lsq::random_vector(80, 7)});
  out.push_back({"rank-deficient inconsistent", with_repeated_column(t), lsq::random_vector(60, 8)});
  out.push_back({"zero right-hand side", t, std::vector<double>(60, 0.0)});
  return out;
}

TEST(Outcomes, EveryStatusIsBackedByTheRecomputedMeasures) {
  for (const Problem& p : taxonomy()) {
    for (const Command& c : kCommands) {
      SCOPED_TRACE(p.name + ", " + c.name);
      const Solve s = run(c, p.A, p.b);
      if (s.failed) {
        // RIF has no factorisation of a rank-deficient C; the command says so.
        EXPECT_TRUE(p.name.rfind("rank-deficient", 0) == 0 && (c.row == 3 || c.row == 4))
            << s.error;
        EXPECT_EQ(s.code, 204);
        continue;
      }
      expect_honest(c, p.A, p.b, s, 1e-6);
    }
  }
}

TEST(Outcomes, AbOnATallInconsistentProblemStopsAtTheLeastSquaresSolution) {
  const Triplets A = tall(300, 40, 1.0, 11);
  const std::vector<double> b = lsq::random_vector(300, 12);
  for (const Command& c : kCommands) {
    if (!c.ab) continue;
    SCOPED_TRACE(c.name);
    const Solve s = run(c, A, b);
    expect_honest(c, A, b, s, 1e-6);
    EXPECT_EQ(s.status, "least_squares") << s.message;
    EXPECT_LT(s.iterations, 40.0);  // well before the limit min(m, n)
  }
}

TEST(Outcomes, ModifiedGramSchmidtKeepsALongRestartAccurate) {
  // One cycle of up to n steps on an ill-conditioned problem: the basis must
  // stay orthogonal for the rotations' estimate to lead to an accurate x
  // (classical Gram-Schmidt loses orthogonality here and stalls).
  const Triplets A = tall(400, 120, 4.0, 21);
  const std::vector<double> b = lsq::random_vector(400, 22);
  const Command& ba = kCommands[0];
  const Solve s = run(ba, A, b, 1e-10);
  expect_honest(ba, A, b, s, 1e-10);
  EXPECT_EQ(s.status, "converged") << s.message;
}

TEST(Outcomes, DegeneratePreconditionerIsNeverTakenForASolution) {
  // Greville with a dependence tolerance near 1 takes nearly every column for
  // dependent; RIF with droptol 1 keeps almost nothing of Z. Whatever the
  // outcome, a converged status must be true.
  const Triplets A = tall(80, 16, 3.0, 31);
  const std::vector<double> b = lsq::random_vector(80, 32);
  struct Case {
    int row;
    std::vector<double> own;
  };
  for (const Case& k : {Case{5, {0.001, 0.9}}, Case{6, {0.001, 0.9}}, Case{3, {1.0}},
                       Case{4, {1.0}}}) {
    const Command& c = kCommands[k.row - 1];
    SCOPED_TRACE(c.name);
    const Solve s = run(c, A, b, 1e-8, k.own);
    if (s.failed) continue;  // a breakdown of the construction is reported as an error
    expect_honest(c, A, b, s, 1e-8);
    if (s.status == "preconditioner_rank") {
      EXPECT_NE(s.message.find("deptol"), std::string::npos);
    }
  }
}

TEST(Outcomes, ScalingTheDataChangesNoDecision) {
  // (s A, s b) has the same solution, (s A, b) the solution divided by s:
  // same status, same iteration count and x up to rounding.
  const Triplets A = tall(60, 20, 2.0, 41);
  const std::vector<double> b = lsq::random_vector(60, 42);
  for (const Command& c : kCommands) {
    const Solve base = run(c, A, b);
    ASSERT_FALSE(base.failed) << base.error;
    for (double s : {1e-10, 1e-5, 1e5, 1e10}) {
      for (bool scale_b : {true, false}) {
        SCOPED_TRACE(std::string(c.name) + " s = " + std::to_string(s) +
                     (scale_b ? " (s A, s b)" : " (s A, b)"));
        const Solve t = run(c, scaled(A, s), scale_b ? scaled(b, s) : b);
        ASSERT_FALSE(t.failed) << t.error;
        EXPECT_EQ(t.status, base.status);
        EXPECT_EQ(t.iterations, base.iterations);
        const std::vector<double> want = scale_b ? base.x : scaled(base.x, 1.0 / s);
        double diff = 0.0, size = 0.0;
        for (std::size_t k = 0; k < want.size(); ++k) {
          diff = std::fmax(diff, std::fabs(t.x[k] - want[k]));
          size = std::fmax(size, std::fabs(want[k]));
        }
        EXPECT_LE(diff, 1e-8 * size);
      }
    }
  }
}

TEST(Outcomes, NonFiniteDataIsRefusedBeforeAnyWork) {
  // Long enough for the values to be looked at in several blocks: bad ones
  // at either end of A's values and of b, and on both sides of a block's
  // end.
  const Triplets A = tall(3000, 10, 0.0, 51);
  const std::vector<double> b = lsq::random_vector(3000, 52);
  ASSERT_GT(A.nnz(), 2048u);
  const std::size_t nnz = A.nnz();
  const double kInf = std::numeric_limits<double>::infinity();
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  for (const Command& c : kCommands) {
    for (double bad : {kNaN, kInf, -kInf}) {
      for (int pos : {1, 2}) {
        for (std::size_t at : {std::size_t{0}, std::size_t{1023}, std::size_t{1024},
                               (pos == 1 ? nnz : b.size()) - 1}) {
          SCOPED_TRACE(std::string(c.name) + " input " + std::to_string(pos) + " " +
                       std::to_string(bad) + " at " + std::to_string(at));
          Triplets a = A;
          std::vector<double> bb = b;
          if (pos == 1)
            a.val[at] = bad;
          else
            bb[at] = bad;
          const sim::Variable host_a = host_sparse(a);
          const Solve s = run(c, a, bb);
          EXPECT_TRUE(s.failed);
          EXPECT_EQ(s.code, 204);
          EXPECT_EQ(s.error, std::string(c.name) + ": Wrong value for input argument #" +
                                 std::to_string(pos) + ": Must not contain NaN or Inf.\n");
          EXPECT_EQ(sim::variable(1)->col_pos, host_a.col_pos);  // the host's matrix restored
        }
      }
    }
  }
}

TEST(Outcomes, NaNToleranceAndRelaxationAreRefused) {
  const Triplets A = tall(30, 10, 0.0, 61);
  const std::vector<double> b = lsq::random_vector(30, 62);
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  for (const Command& c : kCommands) {
    SCOPED_TRACE(c.name);
    std::vector<sim::Variable> in{host_sparse(A), sim::dense(A.m, 1, b)};
    for (int k = 0; k < c.own_args; ++k) in.push_back(sim::empty_matrix());
    if (c.row != 7) in.push_back(sim::empty_matrix());
    in.push_back(sim::empty_matrix());
    in.push_back(sim::scalar(kNaN));
    const int tol_pos = static_cast<int>(in.size());
    sim::reset();
    sim::set_inputs(in);
    const sim::CallResult r = sim::call(c.row, 4);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.error_message, std::string(c.name) + ": Wrong value for input argument #" +
                                   std::to_string(tol_pos) +
                                   ": a number is expected, not NaN.\n");
  }
  // omega, input 3 of the NR-SOR command
  sim::reset();
  sim::set_inputs({host_sparse(A), sim::dense(A.m, 1, b), sim::scalar(kNaN)});
  const sim::CallResult r = sim::call(7, 1);
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.error_message,
            "vantra_nrsorgmresba: Wrong value for input argument #3: a number is expected, not NaN.\n");
}

}  // namespace
