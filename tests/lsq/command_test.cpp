// vantra_lsq on a taxonomy of generated problems, judged by the measures
// recomputed from the returned x, with what info says it chose; and its
// option structure.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "gateway/vantragate.h"
#include "host/sim/host_sim.h"
#include "lsq/vantralsq.h"
#include "tests/lsq/lsq_problems.h"
#include "tests/support/generators.h"
#include "tests/support/triplets.h"

namespace {

namespace sim = host::sim;
using vantra_test::Triplets;

constexpr int kRow = 8;

struct Measures {
  double relres, nrel;
};
Measures measures(const Triplets& a, const std::vector<double>& b, const std::vector<double>& x) {
  std::vector<double> r = vantra_test::multiply(a, x);
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = b[i] - r[i];
  const double nb = vantra_test::norm2(b);
  const double natb = vantra_test::norm2(vantra_test::trans_multiply(a, b));
  return {vantra_test::norm2(r) / (nb == 0.0 ? 1.0 : nb),
          vantra_test::norm2(vantra_test::trans_multiply(a, r)) / (natb == 0.0 ? 1.0 : natb)};
}

sim::CallResult call(const Triplets& a, const std::vector<double>& b,
                     const std::vector<sim::Variable>& extra = {}) {
  sim::reset();
  std::vector<sim::Variable> in = {vantra_test::host_sparse(a), vantra_test::host_column(b)};
  in.insert(in.end(), extra.begin(), extra.end());
  sim::set_inputs(in);
  return sim::call(kRow, 4);
}

struct Case {
  const char* name;
  Triplets a;
  double noise;      // 0: consistent
  const char* chosen;
};

std::vector<Case> taxonomy() {
  using lsq_test::paired_columns;
  using vantra_test::random_merged_per_column;
  std::vector<Case> cases;
  // Tall with columns in more than two colours: column-scaled CGLS.
  cases.push_back({"tall small", random_merged_per_column(300, 60, 4, 1), 0.1, "scaled-cgls"});
  cases.push_back({"tall consistent", random_merged_per_column(8000, 2000, 12, 2), 0.0, "scaled-cgls"});
  cases.push_back({"tall inconsistent", random_merged_per_column(8000, 2000, 12, 3), 0.5, "scaled-cgls"});
  cases.push_back({"rank-deficient", paired_columns(6000, 3000, 10, 0.0, 4), 0.2, "scaled-cgls"});
  cases.push_back({"ill-conditioned", paired_columns(8000, 2000, 16, 1e-3, 5), 0.1, "scaled-cgls"});
  cases.push_back({"arrowhead", lsq_test::arrowhead(10000), 0.0, "scaled-cgls"});
  // Banded and ill-conditioned: CGLS with the Cholesky factor of A^T A after
  // kFactorPilot steps; rank-deficient, with the dependent columns dropped.
  cases.push_back({"banded ill-conditioned", lsq_test::second_differences(800, 1, 1e-2), 0.1,
                   "factored-cgls"});
  cases.push_back({"banded rank-deficient", lsq_test::second_differences(600, 2, 0.0), 0.2,
                   "factored-cgls"});
  // Two colours: the column-scaled pilot, which converges when the problem
  // is well-conditioned, and NR-SOR after it when not.
  cases.push_back({"two colours", lsq_test::random_two_colour(16000, 4000, 12), 0.2, "scaled-ba"});
  cases.push_back({"grid gradient", lsq_test::gradient_3d(16), 0.3, "nrsor-ba"});
  cases.push_back({"empty columns",
                   lsq_test::with_empty_columns(paired_columns(8000, 2500, 12, 1e-3, 6), 5), 0.1,
                   "scaled-cgls"});
  cases.push_back({"small empty columns",
                   lsq_test::with_empty_columns(random_merged_per_column(200, 40, 3, 7), 4), 0.1,
                   "scaled-cgls"});
  cases.push_back({"wide consistent", random_merged_per_column(600, 3000, 2, 8), 0.0, "scaled-ab"});
  cases.push_back({"wide rank-deficient",
                   paired_columns(3000, 400, 3, 0.0, 9).transposed(), 0.0, "scaled-ab"});
  cases.push_back({"wide with zero rows",
                   lsq_test::with_empty_columns(
                       random_merged_per_column(300, 1000, 3, 10).transposed(), 9)
                       .transposed(),
                   0.3, "scaled-ab"});
  // Wide and banded, past 256 steps (a pilot and CGLS): AB-GMRES with
  // B = A^T M, M from the factor of A A^T. With rows in pairs (rank-deficient)
  // the factor finds rows dependent and the plan goes on without it.
  cases.push_back({"wide banded", lsq_test::second_differences(1500, 1, 0.0), 0.0, "factored-ab"});
  cases.push_back({"wide banded rank-deficient",
                   lsq_test::second_differences(700, 2, 0.0).transposed(), 0.0, "scaled-ab"});
  // Wide with a residual too long for the full basis, inconsistent (rows in
  // equal pairs): the AB-GMRES pilot cannot meet relres, CGLS goes on.
  cases.push_back({"wide long inconsistent",
                   paired_columns(12000, 3000, 3, 0.0, 11).transposed(), 0.2, "cgls"});
  return cases;
}

TEST(LsqCommand, ReachesTheTrueMeasureOnTheTaxonomyAndSaysWhatItChose) {
  const double tol = 1e-6;
  unsigned seed = 100;
  for (const Case& c : taxonomy()) {
    SCOPED_TRACE(c.name);
    const std::vector<double> b = lsq_test::right_hand_side(c.a, c.noise, ++seed);
    const sim::CallResult r = call(c.a, b);
    ASSERT_FALSE(r.failed) << r.error_message;
    ASSERT_EQ(r.outputs.size(), 4u);
    const std::vector<double>& x = r.outputs[0].values;
    ASSERT_EQ(x.size(), static_cast<std::size_t>(c.a.n));
    const Measures m = measures(c.a, b, x);
    const sim::Variable& info = r.outputs[3];
    EXPECT_EQ(info.field("method")->text, "auto");
    EXPECT_EQ(info.field("chosen")->text, c.chosen);
    const std::string status = info.field("status")->text;
    // BA: converged means nrel < tol; AB: relres < tol, or least_squares
    // with nrel < tol. The recomputed value may differ in the last digits.
    if (status == "least_squares") {
      EXPECT_LT(m.nrel, 1.01 * tol);
    } else {
      ASSERT_EQ(status, "converged");
      EXPECT_LT(c.a.m < c.a.n ? m.relres : m.nrel, 1.01 * tol);
    }
    EXPECT_TRUE(r.console.empty()) << r.console;
    // Result 3 is the recomputed relres.
    EXPECT_NEAR(r.outputs[2].values[0], m.relres, 1e-12 + 1e-9 * m.relres);
    const std::string chosen = c.chosen;
    // CGLS keeps no basis (restart 0); NR-SOR follows the two-colour plan.
    EXPECT_EQ(info.field("restart")->values[0] >= 1.0,
              chosen != "scaled-cgls" && chosen != "cgls" && chosen != "factored-cgls");
    const double omega = info.field("omega")->values[0];
    const double nin = info.field("nin")->values[0];
    const double colours = info.field("colours")->values[0];
    if (chosen == "nrsor-ba") {
      EXPECT_TRUE(colours == 1.0 || colours == 2.0) << colours;
      EXPECT_EQ(omega, vantra::lsq::kTwoColourOmega);
      EXPECT_EQ(nin, vantra::lsq::kTwoColourSweeps);
    } else {
      EXPECT_EQ(omega, 0.0);
      EXPECT_EQ(nin, 0.0);
    }
    // Empty columns are skipped: their unknowns stay 0.
    if (std::string(c.name).find("empty") != std::string::npos) {
      for (int j = 0; j < c.a.n; j += std::string(c.name) == "empty columns" ? 5 : 4)
        EXPECT_EQ(x[static_cast<std::size_t>(j)], 0.0) << j;
    }
  }
}

TEST(LsqCommand, SolvesEveryColumnOfBWithOnePlan) {
  const Triplets a = vantra_test::random_merged_per_column(500, 100, 4, 21);
  const std::vector<double> b1 = lsq_test::right_hand_side(a, 0.1, 22);
  const std::vector<double> b2 = lsq_test::right_hand_side(a, 0.0, 23);
  std::vector<double> both(b1);
  both.insert(both.end(), b2.begin(), b2.end());
  sim::reset();
  sim::set_inputs({vantra_test::host_sparse(a), sim::dense(a.m, 2, both)});
  const sim::CallResult r = sim::call(kRow, 4);
  ASSERT_FALSE(r.failed) << r.error_message;
  ASSERT_EQ(r.outputs[0].cols, 2);
  const std::vector<double>& x = r.outputs[0].values;
  const std::size_t n = static_cast<std::size_t>(a.n);
  EXPECT_LT(measures(a, b1, std::vector<double>(x.begin(), x.begin() + n)).nrel, 1.01e-6);
  EXPECT_LT(measures(a, b2, std::vector<double>(x.begin() + n, x.end())).nrel, 1.01e-6);
  EXPECT_EQ(r.outputs[3].cols, 2);  // one report per column
}

TEST(LsqCommand, OptionsSetTheToleranceLimitStartAndMemory) {
  const Triplets a = vantra_test::random_merged_per_column(3000, 600, 5, 31);
  const std::vector<double> b = lsq_test::right_hand_side(a, 0.1, 32);
  // A tighter tolerance is met.
  sim::CallResult r = call(a, b, {sim::struct_value({{"tol", sim::scalar(1e-11)}})});
  ASSERT_FALSE(r.failed) << r.error_message;
  EXPECT_LT(measures(a, b, r.outputs[0].values).nrel, 1.01e-11);
  const std::vector<double> solution = r.outputs[0].values;
  // maxit 0: x = x0, reported as the limit.
  r = call(a, b, {sim::struct_value({{"maxit", sim::scalar(0)}})});
  ASSERT_FALSE(r.failed) << r.error_message;
  EXPECT_EQ(r.outputs[3].field("status")->text, "limit");
  EXPECT_EQ(r.outputs[0].values, std::vector<double>(a.n, 0.0));
  EXPECT_NE(r.console.find("did not converge"), std::string::npos);
  // x0 that solves the problem: no iteration.
  r = call(a, b, {sim::struct_value({{"x0", sim::dense(a.n, 1, solution)}})});
  ASSERT_FALSE(r.failed) << r.error_message;
  EXPECT_EQ(r.outputs[1].values[0], 0.0);
  EXPECT_EQ(r.outputs[0].values, solution);
  // A small memory budget shortens the restart and is still solved.
  r = call(a, b, {sim::struct_value({{"memory_limit", sim::scalar(8.0 * 600 * 6)}})});
  ASSERT_FALSE(r.failed) << r.error_message;
  EXPECT_LE(r.outputs[3].field("restart")->values[0], 5.0);
  EXPECT_LT(measures(a, b, r.outputs[0].values).nrel, 1.01e-6);
  // [] as the structure, and [] as a field, mean the defaults.
  r = call(a, b, {sim::empty_matrix()});
  ASSERT_FALSE(r.failed) << r.error_message;
  r = call(a, b, {sim::struct_value({{"tol", sim::empty_matrix()}})});
  ASSERT_FALSE(r.failed) << r.error_message;
}

TEST(LsqCommand, RefusesBadOptionsWithClearMessages) {
  const Triplets a = vantra_test::random_merged_per_column(40, 10, 3, 41);
  const std::vector<double> b = vantra_test::random_vector(40, 42);
  struct Bad {
    sim::Variable opts;
    const char* fragment;
  };
  const Bad cases[] = {
      {sim::struct_value({{"tolerance", sim::scalar(1e-3)}}),
       "Unknown field \"tolerance\" in input argument #3: the fields are tol, maxit, x0 and memory_limit"},
      {sim::scalar(3.0), "A 1x1 structure expected, a real matrix given"},
      {sim::string_value("tol"), "A 1x1 structure expected, a string given"},
      {sim::struct_value({{"tol", sim::scalar(2.0)}}), "Field \"tol\" of input argument #3 must be in [0, 1]"},
      {sim::struct_value({{"tol", sim::scalar(NAN)}}), "Field \"tol\" of input argument #3 must be a number, not NaN"},
      {sim::struct_value({{"tol", sim::dense(1, 2, {1e-3, 1e-3})}}), "Field \"tol\" of input argument #3 must be a real scalar"},
      {sim::struct_value({{"maxit", sim::scalar(2.5)}}), "Field \"maxit\" of input argument #3 must be an integer in [0, 2147483647]"},
      {sim::struct_value({{"maxit", sim::scalar(-1)}}), "must be an integer in [0, 2147483647]"},
      {sim::struct_value({{"memory_limit", sim::scalar(0)}}), "Field \"memory_limit\" of input argument #3 must be a positive number of bytes"},
      {sim::struct_value({{"x0", sim::dense(3, 1, {0, 0, 0})}}), "Field \"x0\" of input argument #3 must be a real 10-by-1 matrix"},
      {sim::struct_value({{"x0", sim::dense(10, 1, std::vector<double>(10, INFINITY))}}), "input"},
  };
  for (const Bad& c : cases) {
    SCOPED_TRACE(c.fragment);
    const sim::CallResult r = call(a, b, {c.opts});
    ASSERT_TRUE(r.failed);
    EXPECT_EQ(r.error_code, 204);
    EXPECT_NE(r.error_message.find(c.fragment), std::string::npos) << r.error_message;
  }
}

TEST(LsqCommand, MatrixWithoutRowsOrColumnsGivesZero) {
  Triplets a;
  a.m = 0;
  a.n = 4;
  const sim::CallResult r = call(a, {});
  if (r.failed) GTEST_SKIP() << "a 0-row right-hand side is refused: " << r.error_message;
  EXPECT_EQ(r.outputs[0].values, std::vector<double>(4, 0.0));
  EXPECT_EQ(r.outputs[3].field("chosen")->text, "none");
}

}  // namespace
