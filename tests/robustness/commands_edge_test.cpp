// Adversarial but legal inputs for the seven commands through the in-process
// host: matrices without rows or columns, non-finite data, a residual that is
// exactly zero under a tolerance of 0, extreme scaling, and very long restart
// lengths. Every call must end cleanly, restore the host's matrix, and never
// claim convergence for an iterate that is wrong or not finite.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "host/sim/host_sim.h"

namespace {

namespace sim = host::sim;
using sim::Variable;

struct Command {
  int row;
  const char* name;
  int own_args;  // arguments between b and the solver controls
};
const Command kCommands[] = {
    {1, "vantra_gmresba", 0},     {2, "vantra_gmresab", 0},     {3, "vantra_rifgmresba", 1},
    {4, "vantra_rifgmresab", 1},  {5, "vantra_grevgmresba", 2}, {6, "vantra_grevgmresab", 2},
    {7, "vantra_nrsorgmresba", 2}};
const Command* const kGmres = kCommands;  // rows 1..6
constexpr int kGmresCount = 6;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string warning(const Command& c) {
  return std::string(c.name) + ": Warning :\nAlgorithm did not converge.\n";
}

// A, b, the command's own arguments as defaults ([]), then the controls given
// (restart, limit, tol for rows 1-6; limit, tol for row 7; -1 = default).
std::vector<Variable> inputs(const Command& c, const Variable& A, const Variable& b,
                             double restart = -1, double limit = -1, double tol = -1) {
  auto opt = [](double v) { return v == -1 ? sim::empty_matrix() : sim::scalar(v); };
  std::vector<Variable> in{A, b};
  for (int k = 0; k < c.own_args; ++k) in.push_back(sim::empty_matrix());
  if (c.row != 7) in.push_back(opt(restart));
  in.push_back(opt(limit));
  in.push_back(opt(tol));
  return in;
}

sim::CallResult run(const Command& c, const std::vector<Variable>& in) {
  sim::reset();
  sim::set_inputs(in);
  return sim::call(c.row, 3);
}

// As run(), with the report asked for as result 4.
sim::CallResult run_with_info(const Command& c, const std::vector<Variable>& in) {
  sim::reset();
  sim::set_inputs(in);
  return sim::call(c.row, 4);
}

// Under a tolerance of 0 only an exact x (measure exactly 0) is converged; the
// warning comes exactly when the status is not a converged one.
void expect_tolerance_zero_outcome(const Command& c, const sim::CallResult& r) {
  ASSERT_EQ(r.outputs.size(), 4u);
  const Variable& info = r.outputs[3];
  ASSERT_NE(info.field("status"), nullptr);
  const std::string status = info.field("status")->text;
  const double relres = info.field("relres")->values.at(0);
  const double nrel = info.field("nrel")->values.at(0);
  const bool ab = c.row == 2 || c.row == 4 || c.row == 6;
  if (status == "converged") {
    EXPECT_EQ(ab ? relres : nrel, 0.0);
  } else if (status == "least_squares") {
    EXPECT_TRUE(ab);
    EXPECT_EQ(nrel, 0.0);
  }
  const bool converged = status == "converged" || status == "least_squares";
  EXPECT_EQ(r.console, converged ? "" : warning(c)) << status;
}

void expect_host_matrix_unchanged(const Variable& A) {
  const Variable* now = sim::variable(1);
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->rows, A.rows);
  EXPECT_EQ(now->cols, A.cols);
  EXPECT_EQ(now->row_counts, A.row_counts);
  EXPECT_EQ(now->col_pos, A.col_pos);
  ASSERT_EQ(now->values.size(), A.values.size());
  for (std::size_t k = 0; k < A.values.size(); ++k)  // NaN entries compare by bits
    EXPECT_TRUE(now->values[k] == A.values[k] ||
                (std::isnan(now->values[k]) && std::isnan(A.values[k])));
}

bool all_finite(const std::vector<double>& v) {
  for (double e : v)
    if (!std::isfinite(e)) return false;
  return true;
}

// 3 x 3 nonsingular, solution (2/9, 1/9, 13/9) for b = (1, 2, 3).
Variable square() { return sim::sparse_from_dense(3, 3, {4, 1, 0, 1, 3, 1, 0, 1, 2}); }
Variable square_scaled(double s) {
  return sim::sparse_from_dense(3, 3, {4 * s, 1 * s, 0, 1 * s, 3 * s, 1 * s, 0, 1 * s, 2 * s});
}
Variable rhs() { return sim::dense(3, 1, {1, 2, 3}); }
const std::vector<double> kSolution{2.0 / 9.0, 1.0 / 9.0, 13.0 / 9.0};

double max_diff(const std::vector<double>& a, const std::vector<double>& b) {
  double d = 0.0;
  for (std::size_t k = 0; k < a.size(); ++k) d = std::fmax(d, std::fabs(a[k] - b[k]));
  return a.size() == b.size() ? d : 1e300;
}

TEST(CommandEdges, MatrixWithoutRowsOrColumnsGivesZeroSolution) {
  struct Shape {
    int m, n;
  };
  for (const Shape s : {Shape{0, 5}, Shape{5, 0}, Shape{0, 0}}) {
    for (const Command& c : kCommands) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(s.m) + "x" + std::to_string(s.n));
      const Variable A = sim::sparse_from_dense(s.m, s.n, {});
      const Variable b = sim::dense(s.m, 1, std::vector<double>(s.m, 1.0));
      const sim::CallResult r = run(c, inputs(c, A, b));
      ASSERT_FALSE(r.failed) << r.error_message;
      ASSERT_EQ(r.outputs.size(), 3u);
      EXPECT_EQ(r.outputs[0].rows, s.n);
      EXPECT_EQ(r.outputs[0].values, std::vector<double>(s.n, 0.0));
      expect_host_matrix_unchanged(A);
    }
  }
}

TEST(CommandEdges, NonFiniteDataIsNeverReportedConverged) {
  struct Data {
    const char* what;
    Variable A, b;
  };
  const Data cases[] = {
      {"NaN in A", sim::sparse_from_dense(3, 3, {4, 1, 0, 1, kNaN, 1, 0, 1, 2}), rhs()},
      {"Inf in A", sim::sparse_from_dense(3, 3, {4, 1, 0, 1, HUGE_VAL, 1, 0, 1, 2}), rhs()},
      {"NaN in b", square(), sim::dense(3, 1, {1, kNaN, 3})},
      {"-Inf in b", square(), sim::dense(3, 1, {1, -HUGE_VAL, 3})},
  };
  for (const Data& d : cases) {
    for (const Command& c : kCommands) {
      SCOPED_TRACE(std::string(c.name) + ", " + d.what);
      const sim::CallResult r = run(c, inputs(c, d.A, d.b));
      // Either an error without results, or results with the warning.
      if (r.failed) {
        EXPECT_TRUE(r.outputs.empty());
      } else {
        ASSERT_EQ(r.outputs.size(), 3u);
        if (!all_finite(r.outputs[0].values)) {
          EXPECT_EQ(r.console, warning(c));
        }
      }
      expect_host_matrix_unchanged(d.A);
    }
  }
}

TEST(CommandEdges, ZeroRightHandSideWithToleranceZeroKeepsZeroSolution) {
  // r = 0 from the start: x = 0 is exact, so even a tolerance of 0 is met; no
  // cycle may divide by beta = 0 and turn x = 0 into NaN.
  const Variable b = sim::dense(3, 1, {0, 0, 0});
  for (int k = 0; k < kGmresCount; ++k) {
    const Command& c = kGmres[k];
    SCOPED_TRACE(c.name);
    const sim::CallResult r = run_with_info(c, inputs(c, square(), b, -1, -1, 0.0));
    ASSERT_FALSE(r.failed) << r.error_message;
    EXPECT_EQ(r.outputs[0].values, std::vector<double>(3, 0.0));
    EXPECT_EQ(r.outputs[2].values.at(0), 0.0);
    EXPECT_EQ(r.console, "");
    expect_tolerance_zero_outcome(c, r);
  }
}

TEST(CommandEdges, ExactSolutionUnderToleranceZeroSurvivesFurtherCycles) {
  // restart 3, limit 100000, tol 0 on a 3 x 3 system: the first cycle reaches
  // the solution, later cycles start from a residual that may be exactly 0.
  for (int k = 0; k < kGmresCount; ++k) {
    const Command& c = kGmres[k];
    SCOPED_TRACE(c.name);
    const sim::CallResult r = run_with_info(c, inputs(c, square(), rhs(), 3, 100000, 0.0));
    ASSERT_FALSE(r.failed) << r.error_message;
    EXPECT_LT(max_diff(r.outputs[0].values, kSolution), 1e-12);
    EXPECT_TRUE(std::isfinite(r.outputs[2].values.at(0)));
    expect_tolerance_zero_outcome(c, r);
  }
}

TEST(CommandEdges, TinyMatrixIsNotTakenForASolvedProblem) {
  // A = 1e-300 * (nonsingular): sums of squares underflow to 0, which must not
  // make the norms of b or A^T b vanish and x = 0 pass as converged.
  for (const double s : {1e-300, 1e-320}) {
    for (int k = 0; k < 2; ++k) {  // the plain commands
      const Command& c = kGmres[k];
      SCOPED_TRACE(std::string(c.name) + " scale " + std::to_string(s));
      const sim::CallResult r = run(c, inputs(c, square_scaled(s), rhs()));
      ASSERT_FALSE(r.failed) << r.error_message;
      EXPECT_EQ(r.console, warning(c));
    }
  }
}

TEST(CommandEdges, RifPivotOverflowIsABreakdown) {
  // Pivots of about 1e600 overflow: D = 1/inf = 0 would make B b = 0 and x = 0
  // look converged.
  for (int k = 2; k < 4; ++k) {
    const Command& c = kGmres[k];
    SCOPED_TRACE(c.name);
    const sim::CallResult r = run(c, inputs(c, square_scaled(1e300), rhs()));
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.error_code, 204);
    EXPECT_EQ(r.error_message,
              std::string(c.name) +
                  ": preconditioning process breaks down because of non-full rank matrix \n");
    EXPECT_TRUE(r.outputs.empty());
    expect_host_matrix_unchanged(square_scaled(1e300));
  }
}

TEST(CommandEdges, LongestRestartAndLimitSolveATinyProblem) {
  // restart = limit = 2^31 - 2: storage follows the steps taken, not the sizes
  // asked for (a dense Hessenberg block would need 2^65 bytes).
  for (int k = 0; k < kGmresCount; ++k) {
    const Command& c = kGmres[k];
    SCOPED_TRACE(c.name);
    const sim::CallResult r = run(c, inputs(c, square(), rhs(), 2147483646.0, 2147483646.0));
    ASSERT_FALSE(r.failed) << r.error_message;
    EXPECT_LT(max_diff(r.outputs[0].values, kSolution), 1e-6);
    EXPECT_EQ(r.console, "");
    // and with tol 0 the call ends at a breakdown or when x is exact, with the solution
    const sim::CallResult z =
        run_with_info(c, inputs(c, square(), rhs(), 2147483646.0, 2147483646.0, 0.0));
    ASSERT_FALSE(z.failed) << z.error_message;
    EXPECT_LT(max_diff(z.outputs[0].values, kSolution), 1e-6);
    expect_tolerance_zero_outcome(c, z);
  }
}

}  // namespace

TEST(CommandEdges, NaNPreconditionerToleranceIsRefused) {
  // NaN passes the range check, but a construction whose every comparison
  // fails gives a degenerate preconditioner (a Greville B of low rank made BA
  // report a wrong x as converged): the RIF and Greville commands refuse it.
  struct Case {
    int command;  // index into kCommands
    int pos;      // the NaN argument
  };
  const Case cases[] = {{2, 3}, {3, 3}, {4, 3}, {4, 4}, {5, 3}, {5, 4}};
  for (const Case& k : cases) {
    const Command& c = kCommands[k.command];
    SCOPED_TRACE(std::string(c.name) + " #" + std::to_string(k.pos));
    std::vector<Variable> in = inputs(c, square(), rhs());
    in[static_cast<std::size_t>(k.pos) - 1] = sim::scalar(kNaN);
    const sim::CallResult r = run(c, in);
    EXPECT_TRUE(r.failed);
    EXPECT_EQ(r.error_code, 204);
    EXPECT_EQ(r.error_message, std::string(c.name) + ": Wrong value for input argument #" +
                                   std::to_string(k.pos) + ": a number is expected, not NaN.\n");
    EXPECT_TRUE(r.outputs.empty());
    expect_host_matrix_unchanged(square());
  }
}
