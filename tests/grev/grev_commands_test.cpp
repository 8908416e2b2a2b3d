// vantra_grevgmresba (row 5) and vantra_grevgmresab (row 6) through the
// in-process host: defaults, ranges, the stop at the first column of C, a C
// without columns, and solutions judged against a dense minimum-norm
// reference, including rank-deficient real matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <cstdlib>
#include <ostream>
#include <string>
#include <vector>

#include "common/memory_budget.h"
#include "host/sim/host_sim.h"
#include "tests/support/generators.h"
#include "tests/support/lapack_reference.h"
#include "tests/support/matrix_files.h"
#include "tests/support/triplets.h"

namespace {

namespace sim = host::sim;
using vantra_test::host_sparse;
using vantra_test::multiply;
using vantra_test::norm2;
using vantra_test::trans_multiply;
using vantra_test::Triplets;

constexpr int kBA = 5;
constexpr int kAB = 6;

// Runs a command; expects success and three results.
struct Solved {
  std::vector<double> x;
  double iterations = 0, residual = 0;
  std::string console;
};
Solved run(int row, const std::vector<sim::Variable>& inputs) {
  sim::reset();
  sim::set_inputs(inputs);
  const sim::CallResult r = sim::call(row, 3);
  Solved s;
  EXPECT_FALSE(r.failed) << r.error_message;
  if (r.failed || r.outputs.size() != 3) {
    ADD_FAILURE() << "no results";
    return s;
  }
  s.x = r.outputs[0].values;
  s.iterations = r.outputs[1].values.at(0);
  s.residual = r.outputs[2].values.at(0);
  s.console = r.console;
  return s;
}

// A 6 x 4 full-rank matrix and a consistent right-hand side.
Triplets small_tall() {
  Triplets t;
  t.m = 6;
  t.n = 4;
  const double a[6][4] = {{2, 0, 1, 0}, {0, 1, 0, 0}, {1, 0, 3, 1}, {0, 2, 0, 1}, {0, 0, 1, 4}, {1, 1, 0, 0}};
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 4; ++j)
      if (a[i][j] != 0.0) t.add(i, j, a[i][j]);
  return t;
}

// Leaving the optional inputs out (or giving []) selects droptol 0.001,
// deptol 1e-6, restart and limit min(m, n) and tol 1e-6.
// A memory budget too small for the construction ends both commands with
// code 112 and a second line naming what needed the memory and what to
// change; nothing stays charged and the host's matrix reads back as passed.
TEST(GrevCommands, ShortMemoryBudgetEndsWithCode112AndSaysWhy) {
  const vantra_test::Triplets t = vantra_test::random_merged_per_column(400, 300, 6, 61u);
  const sim::Variable A = host_sparse(t);
  for (int row : {kBA, kAB}) {
    const std::string name = row == kBA ? "vantra_grevgmresba" : "vantra_grevgmresab";
    vantra::MemoryScope tight(64 * 1024, "a test limit");
    sim::reset();
    sim::set_inputs({A, sim::dense(400, 1, std::vector<double>(400, 1.0))});
    const sim::CallResult r = sim::call(row, 3);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.error_code, 112);
    const std::string first = name + ": No more memory.\n";
    ASSERT_EQ(r.error_message.compare(0, first.size(), first), 0) << r.error_message;
    const std::string second = r.error_message.substr(first.size());
    EXPECT_NE(second.find("Greville"), std::string::npos) << second;
    EXPECT_NE(second.find("maxfill"), std::string::npos) << second;
    EXPECT_EQ(second.find('\n'), second.size() - 1);  // one line
    EXPECT_TRUE(r.outputs.empty());
    EXPECT_EQ(tight.used(), 0u);
    const sim::Variable* a = sim::variable(1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->col_pos, A.col_pos);
  }
}

TEST(GrevCommands, AbsentOptionalInputsSelectTheDefaults) {
  const std::uint32_t seed = 99u;
  std::printf("seed %u\n", seed);
  const Triplets t = vantra_test::random_merged_per_column(40, 25, 3, seed);
  const std::vector<double> b(40, 1.0);
  for (int row : {kBA, kAB}) {
    const Solved a = run(row, {host_sparse(t), sim::dense(40, 1, b)});
    const Solved e = run(row, {host_sparse(t), sim::dense(40, 1, b), sim::empty_matrix(), sim::empty_matrix(),
                               sim::empty_matrix(), sim::empty_matrix(), sim::empty_matrix()});
    const Solved x = run(row, {host_sparse(t), sim::dense(40, 1, b), sim::scalar(0.001), sim::scalar(1e-6),
                               sim::scalar(25), sim::scalar(25), sim::scalar(1e-6)});
    EXPECT_EQ(a.x, x.x);
    EXPECT_EQ(e.x, x.x);
    EXPECT_EQ(a.iterations, x.iterations);
    EXPECT_EQ(a.residual, x.residual);
  }
}

// An inexact preconditioner (droptol 0.5) on a small consistent tall system:
// both commands recover the solution. (With an exact one the Krylov space is
// invariant after one step, which the solvers report as a breakdown.)
TEST(GrevCommands, SolveASmallTallSystem) {
  const Triplets t = small_tall();
  const std::vector<double> xs = {1, -2, 0.5, 3};
  const std::vector<double> b = multiply(t, xs);
  for (int row : {kBA, kAB}) {
    const Solved s = run(row, {host_sparse(t), sim::dense(6, 1, b), sim::scalar(0.5)});
    ASSERT_EQ(s.x.size(), 4u);
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(s.x[j], xs[j], 1e-5) << row;
    EXPECT_LT(s.residual, 1e-6);
    EXPECT_EQ(s.console, "");
  }
}

TEST(GrevCommands, WideMatrixGivesTheMinimumNormSolution) {
  const Triplets t = small_tall().transposed();  // 4 x 6, full row rank
  const std::vector<double> b = {1, 2, -1, 0.5};
  const std::vector<double> ref = vantra_test::dense_min_norm(t, b, 1e-12);
  for (int row : {kBA, kAB}) {
    const Solved s = run(row, {host_sparse(t), sim::dense(4, 1, b), sim::scalar(0.5)});
    ASSERT_EQ(s.x.size(), 6u);
    for (int j = 0; j < 6; ++j) EXPECT_NEAR(s.x[j], ref[j], 1e-6) << row << " " << j;
  }
}

TEST(GrevCommands, HostMatrixReadsBackUnchanged) {
  const Triplets t = small_tall();
  const sim::Variable A = host_sparse(t);
  sim::reset();
  sim::set_inputs({A, sim::dense(6, 1, std::vector<double>(6, 1.0))});
  sim::call(kBA, 1);
  EXPECT_EQ(sim::variable(1)->col_pos, A.col_pos);
  sim::set_inputs({A, sim::dense(6, 1, std::vector<double>(6, 1.0)), sim::scalar(1.5)});
  EXPECT_TRUE(sim::call(kAB, 1).failed);
  EXPECT_EQ(sim::variable(1)->col_pos, A.col_pos);
}

// Refused arguments: position, code and text.
struct Refusal {
  int pos;
  double value;
  const char* message;
};
void PrintTo(const Refusal& c, std::ostream* os) { *os << "input " << c.pos << " = " << c.value; }

class GrevRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(GrevRefusal, NamesThePositionAndTheBound) {
  const Refusal c = GetParam();
  const Triplets t = small_tall();
  for (int row : {kBA, kAB}) {
    std::vector<sim::Variable> in = {host_sparse(t), sim::dense(6, 1, std::vector<double>(6, 1.0))};
    while (static_cast<int>(in.size()) < c.pos - 1) in.push_back(sim::empty_matrix());
    in.push_back(sim::scalar(c.value));
    sim::reset();
    sim::set_inputs(in);
    const sim::CallResult r = sim::call(row, 3);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.error_code, 204);
    const std::string name = row == kBA ? "vantra_grevgmresba" : "vantra_grevgmresab";
    EXPECT_EQ(r.error_message, name + c.message);
    EXPECT_TRUE(r.outputs.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, GrevRefusal,
    ::testing::Values(Refusal{3, 1.5, ": Wrong value for input argument #3: Must be < 1.000000.\n"},
                      Refusal{3, -0.5, ": Wrong value for input argument #3: Must be > 0.000000.\n"},
                      Refusal{4, 2.0, ": Wrong value for input argument #4: Must be < 1.000000.\n"},
                      Refusal{5, 0.0, ": Wrong value for input argument #5: Must be > 0.\n"},
                      Refusal{6, -1.0, ": Wrong value for input argument #6: Must be > 0.\n"},
                      Refusal{7, 2.0, ": Wrong value for input argument #7: Must be < 1.000000.\n"}));

TEST(GrevCommands, TooManyInputsAreRefusedByTheCountCheck) {
  const Triplets t = small_tall();
  std::vector<sim::Variable> in = {host_sparse(t), sim::dense(6, 1, std::vector<double>(6, 1.0))};
  for (int k = 0; k < 8; ++k) in.push_back(sim::empty_matrix());
  sim::reset();
  sim::set_inputs(in);
  const sim::CallResult r = sim::call(kBA, 1);
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.error_code, 77);
}

TEST(GrevCommands, ZeroFirstColumnOrRowEndsWithoutResults) {
  // Tall: column 1 of A is zero. Wide: row 1 of A (column 1 of C = A^T) is zero.
  Triplets tall = small_tall();
  Triplets cut;
  cut.m = tall.m;
  cut.n = tall.n;
  for (std::size_t k = 0; k < tall.val.size(); ++k)
    if (tall.col[k] != 0) cut.add(tall.row[k], tall.col[k], tall.val[k]);
  const Triplets wide = cut.transposed();
  struct Case {
    Triplets A;
    const char* what;
  };
  for (const Case& c : {Case{cut, "column"}, Case{wide, "row"}}) {
    for (int row : {kBA, kAB}) {
      sim::reset();
      sim::set_inputs({host_sparse(c.A), sim::dense(c.A.m, 1, std::vector<double>(c.A.m, 1.0))});
      const sim::CallResult r = sim::call(row, 3);
      EXPECT_TRUE(r.failed);
      EXPECT_EQ(r.error_code, 204);
      const std::string name = row == kBA ? "vantra_grevgmresba" : "vantra_grevgmresab";
      EXPECT_EQ(r.error_message, name + ": preconditioning process breaks down because " + c.what +
                                     " 1 of input 1 is zero or nearly zero \n");
      EXPECT_TRUE(r.outputs.empty());
    }
  }
}

TEST(GrevCommands, NoColumnOfCAnswersAsThePlainCommands) {
  // A with no column (3 x 0) and A with no row (0 x 3, so C = A^T has none):
  // every map B is zero, and each command gives what the plain command of its
  // method gives: x = 0; AB on 3 x 0 with b != 0 cannot make r smaller and
  // warns, BA finds A^T b = 0 and stops at once.
  struct Case {
    int m, n;
  };
  for (const Case c : {Case{3, 0}, Case{0, 3}}) {
    for (int row : {kBA, kAB}) {
      SCOPED_TRACE(std::to_string(c.m) + "x" + std::to_string(c.n) + " row " + std::to_string(row));
      Triplets t;
      t.m = c.m;
      t.n = c.n;
      const std::vector<sim::Variable> in{host_sparse(t),
                                          sim::dense(c.m, 1, std::vector<double>(c.m, 1.0))};
      const Solved s = run(row, in);
      const Solved plain = run(row == kBA ? 1 : 2, in);
      EXPECT_EQ(s.x, std::vector<double>(c.n, 0.0));
      EXPECT_EQ(s.iterations, plain.iterations);
      EXPECT_EQ(s.residual, plain.residual);
      EXPECT_EQ(s.console, plain.console.empty() ? "" : "vantra_grevgmresab: Warning :\nAlgorithm did not converge.\n");
    }
  }
}

TEST(GrevCommands, ZeroTolerancesAreAcceptedAndLimitZeroWarns) {
  const Triplets t = small_tall();
  const std::vector<double> b(6, 1.0);
  const Solved ok = run(kBA, {host_sparse(t), sim::dense(6, 1, b), sim::scalar(0.0), sim::scalar(0.0)});
  ASSERT_EQ(ok.x.size(), 4u);
  // the exact pseudo-inverse of a full-rank C: the least-squares solution
  std::vector<double> r = multiply(t, ok.x);
  for (int i = 0; i < 6; ++i) r[i] = b[i] - r[i];
  EXPECT_LE(norm2(trans_multiply(t, r)), 1e-6 * norm2(trans_multiply(t, b)));
  EXPECT_EQ(ok.console, "");
  const Solved none = run(kAB, {host_sparse(t), sim::dense(6, 1, b), sim::empty_matrix(), sim::empty_matrix(),
                                sim::empty_matrix(), sim::scalar(0.0)});
  EXPECT_EQ(none.x, std::vector<double>(4, 0.0));
  EXPECT_EQ(none.iterations, 1.0);
  EXPECT_EQ(none.console, "vantra_grevgmresab: Warning :\nAlgorithm did not converge.\n");
}

// ---- real matrices against the dense minimum-norm solution -------------------

bool load(const std::string& rel, Triplets* t) {
  return vantra_test::read_matrix_file(vantra_test::data_path(rel), t);
}

// BA-GMRES gets an inconsistent right-hand side (or the file's own) and is
// judged by the normal-equations residual; AB-GMRES, whose test is the
// residual b - A x itself, gets a consistent one. Both are compared with the
// dense minimum-norm solution.
struct RealCase {
  const char* file;
  const char* rhs;  // "" : b = A xs (+ a component outside the range for BA)
  bool ab;          // also AB-GMRES (whose Krylov space of dimension <= rank may
                    // become invariant before the residual test is met)
  double deptol;    // 0: the default
};
void PrintTo(const RealCase& c, std::ostream* os) { *os << c.file; }

class GrevRealMatrix : public ::testing::TestWithParam<RealCase> {};

TEST_P(GrevRealMatrix, BothCommandsReachTheMinimumNormSolution) {
  const RealCase c = GetParam();
  Triplets t;
  if (!load(c.file, &t)) GTEST_SKIP() << "data file " << c.file << " not found";
  const std::uint32_t seed = 2024u;
  std::printf("seed %u\n", seed);
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  std::vector<double> xs(static_cast<std::size_t>(t.n));
  for (double& v : xs) v = d(gen);
  const std::vector<double> consistent = multiply(t, xs);
  std::vector<double> inconsistent = consistent;
  if (c.rhs[0] != '\0') {
    if (!vantra_test::read_mm_array(vantra_test::data_path(c.rhs), &inconsistent))
      GTEST_SKIP() << "right-hand side " << c.rhs << " not found";
  } else {
    for (double& v : inconsistent) v += 1e-2 * d(gen);
  }
  const double tol = 1e-10;
  for (int row : {kBA, kAB}) {
    if (row == kAB && !c.ab) continue;
    const std::vector<double>& b = row == kBA ? inconsistent : consistent;
    const std::vector<double> ref = vantra_test::dense_min_norm(t, b, 1e-10);
    ASSERT_FALSE(ref.empty());
    const sim::Variable deptol = c.deptol > 0.0 ? sim::scalar(c.deptol) : sim::empty_matrix();
    const Solved s = run(row, {host_sparse(t), sim::dense(t.m, 1, b), sim::empty_matrix(), deptol,
                               sim::empty_matrix(), sim::scalar(3000), sim::scalar(tol)});
    ASSERT_EQ(s.x.size(), ref.size());
    std::vector<double> r = multiply(t, s.x);
    for (std::size_t k = 0; k < r.size(); ++k) r[k] = b[k] - r[k];
    const double res = norm2(r) / norm2(b);
    const double nres = norm2(trans_multiply(t, r)) / norm2(trans_multiply(t, b));
    std::vector<double> e(ref.size());
    for (std::size_t k = 0; k < e.size(); ++k) e[k] = s.x[k] - ref[k];
    const double err = norm2(e) / norm2(ref);
    std::printf("%s row %d: iterations %.0f, ||r||/||b|| = %.2e, ||A^T r||/||A^T b|| = %.2e, "
                "||x - x+||/||x+|| = %.2e\n",
                c.file, row, s.iterations, res, nres, err);
    // BA: normal-equations residual below 1e4 tol (its own test is on the
    // preconditioned residual); AB: residual below 10 tol. Distance to the
    // minimum-norm solution below 1e-3 (ill-conditioned data).
    if (row == kBA)
      EXPECT_LT(nres, 1e4 * tol);
    else
      EXPECT_LT(res, 10 * tol);
    EXPECT_LT(err, 1e-3) << row;
  }
}

INSTANTIATE_TEST_SUITE_P(Data, GrevRealMatrix,
                         ::testing::Values(RealCase{"mm/well1033.mtx", "mm/well1033_rhs1.mtx", true, 0.0},
                                           RealCase{"mm/ash219.mtx", "", true, 0.0},
                                           // One dependent column of abb313 keeps
                                           // |C z|/|c| = 9.7e-6 after the default
                                           // dropping, above the default test
                                           // 1e-6 sqrt(82) = 9.1e-6: it would count
                                           // as independent and x, a least-squares
                                           // solution, would not be of minimum norm.
                                           RealCase{"mm/abb313.mtx", "", true, 1e-5},
                                           RealCase{"mm/lp_share1b.mtx", "", true, 0.0},
                                           RealCase{"hb/beacxc.rra", "", false, 0.0}));

}  // namespace
