// Whole solves through the plain commands, judged against a dense LAPACK
// least-squares (tall) or minimum-norm (wide) solution: real matrices from the
// shared corpus (skipped when absent) and generated problems.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/sim/host_sim.h"
#include "tests/solvers/lsq_fixtures.h"
#include "tests/support/lapack_reference.h"
#include "tests/support/matrix_files.h"

namespace {

struct Solve {
  std::vector<double> x;
  int iterations = -1;
  double tol = -1.0;
  std::string console;
};

// Runs command `row` (1 = BA, 2 = AB) with A, b and the optional scalars.
Solve run(int row, const lsq::Triplets& A, const std::vector<double>& b,
          const std::vector<double>& scalars) {
  host::sim::reset();
  std::vector<host::sim::Variable> in = {
      vantra_test::host_sparse(A),
      host::sim::dense(static_cast<int>(b.size()), 1, b)};
  for (double s : scalars) in.push_back(host::sim::scalar(s));
  host::sim::set_inputs(in);
  const host::sim::CallResult r = host::sim::call(row, 3);
  Solve s;
  EXPECT_FALSE(r.failed) << r.error_message;
  if (r.failed || r.outputs.size() != 3) return s;
  s.x = r.outputs[0].values;
  s.iterations = static_cast<int>(r.outputs[1].values[0]);
  s.tol = r.outputs[2].values[0];
  s.console = r.console;
  return s;
}

std::string data(const std::string& rel) { return std::string(VANTRA_DATA_DIR) + "/" + rel; }

bool load_well1850(lsq::Triplets* A, std::vector<double>* b) {
  std::vector<double> rhs;
  if (!vantra_test::read_mm_coordinate(data("mm/well1850.mtx"), A)) return false;
  if (!vantra_test::read_mm_array(data("mm/well1850_rhs1.mtx"), &rhs)) return false;
  *A = A->sorted_by_rows();
  *b = rhs;
  return A->m == 1850 && A->n == 712 && static_cast<int>(b->size()) == 1850;
}

// Tall, inconsistent, full rank (cond 1.1e2): BA-GMRES meets
// ||A^T r|| / ||A^T b|| < 1e-10; the forward error is bounded by about
// cond^2 * tol = 1.2e-6, checked against 1e-5.
TEST(RealMatrices, Well1850TallMatchesDenseLeastSquares) {
  lsq::Triplets A;
  std::vector<double> b;
  if (!load_well1850(&A, &b)) GTEST_SKIP() << "mm/well1850.mtx not found under " VANTRA_DATA_DIR;
  const std::vector<double> ref = vantra_test::dense_least_squares(A, b);

  const Solve ba = run(1, A, b, {712.0, 712.0, 1e-10});
  std::printf("well1850 BA: %d iterations, tol %.3e\n", ba.iterations, ba.tol);
  EXPECT_EQ(ba.console, "");
  EXPECT_LT(lsq::criteria(A, ba.x, b).normal, 10 * 1e-10);
  EXPECT_LT(lsq::rel_diff(ba.x, ref), 1e-5);

  // AB-GMRES cannot meet a relative residual test on an inconsistent system;
  // after a full cycle its iterate is still the least-squares solution.
  const Solve ab = run(2, A, b, {400.0, 400.0, 1e-10});
  std::printf("well1850 AB: %d iterations, tol %.6e\n", ab.iterations, ab.tol);
  const lsq::Criteria c = lsq::criteria(A, ab.x, b);
  EXPECT_LT(c.normal, 1e-8);
  EXPECT_NEAR(ab.tol, c.residual, 1e-12);
  EXPECT_LT(lsq::rel_diff(ab.x, ref), 1e-4);
}

// Wide and consistent (the transpose, 712 x 1850, full row rank): from x = 0
// both methods stay in the range of A^T, so the solution they converge to is
// the minimum-norm one.
TEST(RealMatrices, Well1850WideGivesMinimumNormSolution) {
  lsq::Triplets T;
  std::vector<double> unused;
  if (!load_well1850(&T, &unused)) GTEST_SKIP() << "mm/well1850.mtx not found under " VANTRA_DATA_DIR;
  const lsq::Triplets A = T.transposed().sorted_by_rows();
  const std::vector<double> b = lsq::random_vector(A.m, 2024);  // seed 2024
  const std::vector<double> ref = vantra_test::dense_least_squares(A, b);

  for (int row : {2, 1}) {
    SCOPED_TRACE(row == 2 ? "AB" : "BA");
    const Solve s = run(row, A, b, {712.0, 712.0, 1e-10});
    std::printf("well1850^T %s: %d iterations, tol %.3e\n", row == 2 ? "AB" : "BA", s.iterations,
                s.tol);
    EXPECT_EQ(s.console, "");
    EXPECT_LT(lsq::criteria(A, s.x, b).residual, 1e-8);
    EXPECT_LT(lsq::rel_diff(s.x, ref), 1e-6);
  }
}

// Generated problems (fixed seeds): tall inconsistent, tall consistent and
// wide, each against the dense reference; both methods with a short restart.
TEST(GeneratedProblems, MatchDenseReferenceForEveryShape) {
  struct Case {
    const char* what;
    int m, n;
    bool consistent;
    unsigned seed;
  };
  const Case cases[] = {{"tall inconsistent", 120, 40, false, 11},
                        {"tall consistent", 120, 40, true, 12},
                        {"wide", 40, 120, true, 13}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::printf("%s: seed %u\n", k.what, k.seed);
    const lsq::Triplets A = lsq::random_sparse(k.m, k.n, 3, k.seed);
    std::vector<double> b = lsq::random_vector(k.m, k.seed + 1);
    if (k.consistent && k.m > k.n)
      b = lsq::dense_mult(k.m, k.n, A.dense(), lsq::random_vector(k.n, k.seed + 2));
    const std::vector<double> ref = vantra_test::dense_least_squares(A, b);
    const Solve ba = run(1, A, b, {15.0, 2000.0, 1e-12});
    EXPECT_LT(lsq::rel_diff(ba.x, ref), 1e-8);
    if (k.consistent) {
      const Solve ab = run(2, A, b, {15.0, 2000.0, 1e-12});
      EXPECT_LT(lsq::rel_diff(ab.x, ref), 1e-8);
      EXPECT_LT(ab.tol, 1e-12);
    }
  }
}

}  // namespace
