// vantra_rifgmresba (row 3) and vantra_rifgmresab (row 4) through the
// in-process host: the choice of C, the breakdown report, argument checks,
// and solutions of real least-squares problems against a dense reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "common/memory_budget.h"
#include "host/sim/host_sim.h"
#include "precond/zrif_double.h"
#include "tests/rif/rif_data.h"

#ifdef VANTRA_HAVE_LAPACK
#include "tests/support/lapack_reference.h"
#endif

namespace {

namespace sim = host::sim;
using rif_data::Csc;

constexpr int kRifBA = 3;
constexpr int kRifAB = 4;
constexpr int kPlainBA = 1;
constexpr int kPlainAB = 2;

struct Solve {
  sim::CallResult r;
  std::vector<double> x;
  int iterations = -1;
  double tol = -1.0;
};

// Runs `row` with A, b and the optional inputs (nullptr-free list of scalars).
Solve run(int row, const Csc& A, const std::vector<double>& b,
          const std::vector<sim::Variable>& opt) {
  sim::reset();
  std::vector<sim::Variable> in = {rif_data::to_host(A), sim::dense(A.m, 1, b)};
  in.insert(in.end(), opt.begin(), opt.end());
  sim::set_inputs(in);
  Solve s;
  s.r = sim::call(row, 3);
  if (!s.r.failed && s.r.outputs.size() == 3) {
    s.x = s.r.outputs[0].values;
    s.iterations = static_cast<int>(s.r.outputs[1].values.at(0));
    s.tol = s.r.outputs[2].values.at(0);
  }
  return s;
}

std::vector<double> mult(const Csc& A, const std::vector<double>& x) {
  std::vector<double> y(A.m, 0.0);
  for (int j = 0; j < A.n; ++j)
    for (int p = A.ptr[j]; p < A.ptr[j + 1]; ++p) y[A.row[p]] += A.val[p] * x[j];
  return y;
}

double norm2(const std::vector<double>& a) {
  double s = 0.0;
  for (double e : a) s += e * e;
  return std::sqrt(s);
}

Csc dense_csc(int m, int n, const std::vector<double>& colmajor) {
  std::vector<int> ri, ci;
  std::vector<double> v;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < m; ++i)
      if (colmajor[i + m * j] != 0.0) {
        ri.push_back(i);
        ci.push_back(j);
        v.push_back(colmajor[i + m * j]);
      }
  return rif_data::from_triplets(m, n, ri, ci, v);
}

// A tall A factored as A^T, or a wide A factored as A, would break down
// (dependent columns), so a solve proves the choice of C. With droptol 0 the
// factor is exact and the solver may stop at once; only the absence of a
// preconditioner breakdown and the hand-over of all results matter here.
TEST(RifCommands, TallTakesAAndWideTakesItsTranspose) {
  struct Case {
    const char* name;
    int m, n;
    std::vector<double> a;  // column-major
  };
  const std::vector<Case> cases = {
      {"tall", 4, 2, {1, 2, 0, 1, 0, 1, 3, 1}},
      {"wide", 2, 4, {1, 0, 2, 1, 0, 3, 1, 1}},
  };
  for (const Case& c : cases) {
    const Csc A = dense_csc(c.m, c.n, c.a);
    const std::vector<double> b = mult(A, std::vector<double>(c.n, 1.0));
    for (int row : {kRifBA, kRifAB}) {
      SCOPED_TRACE(::testing::Message() << c.name << " row " << row);
      const Solve s = run(row, A, b, {sim::scalar(0.0)});
      ASSERT_FALSE(s.r.failed) << s.r.error_message;
      ASSERT_EQ(static_cast<int>(s.x.size()), c.n);
      EXPECT_GE(s.iterations, 1);
      // consistent and well conditioned: the exact factorisation solves it
      std::vector<double> r = mult(A, s.x);
      for (int i = 0; i < c.m; ++i) r[i] = b[i] - r[i];
      EXPECT_LE(norm2(r), 1e-6 * norm2(b));
      EXPECT_EQ(s.r.console, "");
    }
  }
}

// A square A is factored as A. For this A the pivots of A vanish (the second
// is about 1e-18) while those of A^T do not (the second is about 1e-10).
TEST(RifCommands, SquareTakesA) {
  // A = [1 1; 0 1e-9]: its columns are parallel up to 1e-9 (the pivot of
  // column 1 is 1e-18 |c_1|^2, a breakdown), its rows are not (the pivot of
  // row 1 is |r_1|^2 / 2).
  const Csc A = dense_csc(2, 2, {1.0, 0.0, 1.0, 1e-9});
  const Csc candidates[2] = {A, rif_data::transpose(A)};
  for (int k = 0; k < 2; ++k) {
    double elapsed = 0.0;
    int breakdown = -1;
    CompCol_ZRIFPreconditioner_double P(rif_data::to_compcol(candidates[k]), 0.0, elapsed,
                                        breakdown);
    EXPECT_EQ(breakdown, k == 0 ? 1 : 0);
  }
  for (int row : {kRifBA, kRifAB}) {
    const Solve s = run(row, A, {1.0, 1.0}, {sim::scalar(0.0)});
    EXPECT_TRUE(s.r.failed);
    EXPECT_NE(s.r.error_message.find("preconditioning process breaks down"), std::string::npos);
  }
}

TEST(RifCommands, DependentColumnsReportBreakdownWithoutResults) {
  // Columns 0 and 2 are equal.
  const Csc A = dense_csc(4, 3, {1, 2, 0, 1, 0, 1, 1, 0, 1, 2, 0, 1});
  const std::vector<double> b = {1, 2, 3, 4};
  for (int row : {kRifBA, kRifAB}) {
    const char* name = row == kRifBA ? "vantra_rifgmresba" : "vantra_rifgmresab";
    const Solve s = run(row, A, b, {sim::scalar(0.0)});
    EXPECT_TRUE(s.r.failed);
    EXPECT_EQ(s.r.error_code, 204);
    EXPECT_EQ(s.r.error_message,
              std::string(name) +
                  ": preconditioning process breaks down because of non-full rank matrix \n");
    EXPECT_TRUE(s.r.outputs.empty());
    // the host's matrix reads back as it was passed
    const sim::Variable* a = sim::variable(1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->col_pos, rif_data::to_host(A).col_pos);
  }
}

// A memory budget too small for the factorisation ends both commands with
// code 112 and a second line naming what needed the memory and what to
// change; nothing stays charged and the host's matrix reads back as passed.
TEST(RifCommands, ShortMemoryBudgetEndsWithCode112AndSaysWhy) {
  const Csc A = rif_data::random_sparse(400, 300, 6, 61u);
  const std::vector<double> b(400, 1.0);
  for (int row : {kRifBA, kRifAB}) {
    const std::string name = row == kRifBA ? "vantra_rifgmresba" : "vantra_rifgmresab";
    vantra::MemoryScope tight(64 * 1024, "a test limit");
    const Solve s = run(row, A, b, {});
    EXPECT_TRUE(s.r.failed);
    EXPECT_EQ(s.r.error_code, 112);
    const std::string first = name + ": No more memory.\n";
    ASSERT_EQ(s.r.error_message.compare(0, first.size(), first), 0) << s.r.error_message;
    const std::string second = s.r.error_message.substr(first.size());
    EXPECT_NE(second.find("RIF"), std::string::npos) << second;
    EXPECT_NE(second.find("64 KiB memory budget (a test limit)"), std::string::npos) << second;
    EXPECT_NE(second.find("droptol"), std::string::npos) << second;
    EXPECT_EQ(second.back(), '\n');
    EXPECT_EQ(second.find('\n'), second.size() - 1);  // one line
    EXPECT_TRUE(s.r.outputs.empty());
    EXPECT_EQ(tight.used(), 0u);
    const sim::Variable* a = sim::variable(1);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->col_pos, rif_data::to_host(A).col_pos);
  }
}

TEST(RifCommands, RefusesOutOfRangeArguments) {
  const Csc A = dense_csc(3, 2, {1, 0, 1, 0, 1, 1});
  const std::vector<double> b = {1, 1, 1};
  struct Case {
    std::vector<sim::Variable> opt;
    const char* message;  // after "<name>: "
  };
  const std::vector<Case> cases = {
      {{sim::scalar(1.5)}, "Wrong value for input argument #3: Must be < 1.000000.\n"},
      {{sim::scalar(-0.5)}, "Wrong value for input argument #3: Must be > 0.000000.\n"},
      {{sim::scalar(0.01), sim::scalar(0.0)}, "Wrong value for input argument #4: Must be > 0.\n"},
      {{sim::scalar(0.01), sim::scalar(2.5)},
       "Wrong integer in argument #4: found 2.500000e+00 which is different from the closest "
       "integer 2.\n"},
      {{sim::scalar(0.01), sim::scalar(2), sim::scalar(-1)},
       "Wrong value for input argument #5: Must be > 0.\n"},
      {{sim::scalar(0.01), sim::scalar(2), sim::scalar(5), sim::scalar(2.0)},
       "Wrong value for input argument #6: Must be < 1.000000.\n"},
  };
  for (const Case& c : cases) {
    for (int row : {kRifBA, kRifAB}) {
      const std::string name = row == kRifBA ? "vantra_rifgmresba" : "vantra_rifgmresab";
      SCOPED_TRACE(c.message);
      const Solve s = run(row, A, b, c.opt);
      EXPECT_TRUE(s.r.failed);
      EXPECT_EQ(s.r.error_message, name + ": " + c.message);
      EXPECT_TRUE(s.r.outputs.empty());
    }
  }
  // nine inputs are too many
  sim::reset();
  sim::set_inputs({rif_data::to_host(A), sim::dense(3, 1, b), sim::scalar(0.1), sim::scalar(2),
                   sim::scalar(2), sim::scalar(1e-6), sim::empty_matrix(), sim::scalar(1),
                   sim::scalar(1)});
  const sim::CallResult too_many = sim::call(kRifAB, 1);
  EXPECT_TRUE(too_many.failed);
  EXPECT_EQ(too_many.error_code, 77);
}

TEST(RifCommands, DefaultsAndNonConvergenceWarning) {
  const Csc A = rif_data::random_sparse(30, 12, 4, 21u);
  std::vector<double> b(30);
  for (int k = 0; k < 30; ++k) b[k] = std::sin(1.0 + k);
  // An iteration limit of 0: zero x, the count 1, relative residual 1, and the warning.
  for (int row : {kRifBA, kRifAB}) {
    const char* name = row == kRifBA ? "vantra_rifgmresba" : "vantra_rifgmresab";
    const Solve s = run(row, A, b, {sim::empty_matrix(), sim::empty_matrix(), sim::scalar(0)});
    ASSERT_FALSE(s.r.failed) << s.r.error_message;
    EXPECT_EQ(s.x, std::vector<double>(12, 0.0));
    EXPECT_EQ(s.iterations, 1);
    EXPECT_DOUBLE_EQ(s.tol, 1.0);
    EXPECT_EQ(s.r.console, std::string(name) + ": Warning :\nAlgorithm did not converge.\n");
  }
  // Only A and b: droptol 0.001, one cycle of min(m, n) = 12 steps, tol 1e-6.
  for (int row : {kRifBA, kRifAB}) {
    const Solve s = run(row, A, b, {});
    ASSERT_FALSE(s.r.failed) << s.r.error_message;
    ASSERT_EQ(s.x.size(), 12u);
    EXPECT_LE(s.iterations, 13);
    // no warning, so the true test holds: nrel < tol for BA; relres or
    // nrel < tol for AB (an inconsistent b: the least-squares solution)
    EXPECT_EQ(s.r.console, "");
    std::vector<double> r = mult(A, s.x);
    for (int k = 0; k < 30; ++k) r[k] = b[k] - r[k];
    const double nrel = norm2(rif_oracle::trans_mult(A, r)) / norm2(rif_oracle::trans_mult(A, b));
    EXPECT_LE(nrel, 1e-6 * (1 + 1e-6));
  }
}

#ifdef VANTRA_HAVE_LAPACK
double dist(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0.0;
  for (std::size_t k = 0; k < a.size(); ++k) s += (a[k] - b[k]) * (a[k] - b[k]);
  return std::sqrt(s);
}

// Least-squares (m >= n) or minimum-norm (m < n) solution by dense QR / LQ.
std::vector<double> dense_reference(const Csc& A, const std::vector<double>& b) {
  int info = -1;
  const std::vector<double> x =
      vantra_test::dgels_solution(A.m, A.n, rif_data::to_triplets(A).dense(), b, &info);
  EXPECT_EQ(info, 0);
  return x;
}

// Real problems: the solutions agree with the dense reference, and the RIF
// commands need fewer iterations than the plain ones with the same settings.
TEST(RifCommandsData, SolveRealProblemsWithFewerIterationsThanPlain) {
  struct Problem {
    const char* matrix;
    const char* rhs;  // nullptr: b = A * (1, ..., 1), consistent
    double tol;
    bool ab;  // AB-GMRES too (it needs a consistent problem to reach tol)
  };
  const Problem problems[] = {
      {"mm/illc1033.mtx", "mm/illc1033_rhs1.mtx", 1e-13, false},  // tall, cond 1.9e4
      {"mm/lp_share1b.mtx", nullptr, 1e-12, true},                // wide, cond 1.0e5
  };
  int read = 0;
  for (const Problem& pr : problems) {
    Csc A;
    if (!rif_data::read_mm(vantra_test::data_path(pr.matrix), A)) continue;
    ++read;
    std::vector<double> b;
    if (pr.rhs != nullptr) {
      ASSERT_TRUE(vantra_test::read_mm_array(vantra_test::data_path(pr.rhs), &b));
    } else {
      b = mult(A, std::vector<double>(A.n, 1.0));
    }
    const std::vector<double> xref = dense_reference(A, b);
    const double atb = norm2(rif_oracle::trans_mult(A, b));
    const int limit = 3000;
    struct Pair {
      int rif, plain;
    };
    for (const Pair& pair : {Pair{kRifBA, kPlainBA}, Pair{kRifAB, kPlainAB}}) {
      if (pair.rif == kRifAB && !pr.ab) continue;
      SCOPED_TRACE(::testing::Message() << pr.matrix << " row " << pair.rif);
      const Solve rif =
          run(pair.rif, A, b,
              {sim::scalar(0.001), sim::scalar(limit), sim::scalar(limit), sim::scalar(pr.tol)});
      ASSERT_FALSE(rif.r.failed) << rif.r.error_message;
      EXPECT_EQ(rif.r.console, "");  // converged
      const Solve plain =
          run(pair.plain, A, b, {sim::scalar(limit), sim::scalar(limit), sim::scalar(pr.tol)});
      ASSERT_FALSE(plain.r.failed) << plain.r.error_message;
      EXPECT_LT(rif.iterations, plain.iterations);
      // Judged from the returned x: the normal-equations residual
      // ||A^T (b - A x)|| / ||A^T b|| and the forward error against the
      // dense solution (least squares when tall, minimum norm when wide).
      std::vector<double> r = mult(A, rif.x);
      for (int k = 0; k < A.m; ++k) r[k] = b[k] - r[k];
      const double normal = norm2(rif_oracle::trans_mult(A, r)) / atb;
      const double forward = dist(rif.x, xref) / norm2(xref);
      std::printf("%s row %d: RIF %d iterations (plain %d), normal residual %.2e, error %.2e\n",
                  pr.matrix, pair.rif, rif.iterations, plain.iterations, normal, forward);
      EXPECT_LT(normal, 1e-10);
      EXPECT_LT(forward, 1e-6);
    }
  }
  if (read == 0) GTEST_SKIP() << "shared data not found at " << VANTRA_DATA_DIR;
}
#endif

}  // namespace
