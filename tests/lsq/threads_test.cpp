// The automatic solver gives the same bits for every thread count: the
// multicolour sweeps split each colour among the threads, and nothing else
// depends on the count.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lsq/vantralsq.h"
#include "tests/lsq/lsq_problems.h"
#include "tests/support/generators.h"
#include "tests/support/triplets.h"

namespace {

using vantra::lsq::LsqOptions;
using vantra::lsq::LsqSolver;
using vantra_test::Triplets;

// Builds a solver of its own for each call, since the thread count goes in through the options at
// construction. Besides x, it hands back what the callers compare between runs: `chosen`, the word
// for the method that the solve reports through its last argument, and `colours`, read from the
// solver's plan once the solve is done.
std::vector<double> solve(const Triplets& t, const std::vector<double>& bv, int threads,
                          std::string& chosen, int& colours) {
  const CompRow_Mat_double A = vantra_test::to_comprow(t);
  const MV_Vector_double b(bv.data(), static_cast<int>(bv.size()));
  LsqOptions o;
  o.threads = threads;
  const LsqSolver solver(A, o);
  MV_Vector_double x(t.n, 0.0);
  int iterations = 0;
  double estimate = 0.0;
  vantra::SolveReport report;
  vantra::lsq::LsqMethod used = vantra::lsq::LsqMethod::None;
  solver.solve(b, x, iterations, estimate, report, &used);
  chosen = vantra::lsq::method_word(used);
  colours = solver.plan().colours;
  return std::vector<double>(x.data(), x.data() + x.size());
}

// The one-thread run is the reference: its method must be the one the table names, and the runs on
// 2 and 7 threads must then repeat its method, colour count and every entry of x.
TEST(LsqThreads, OneTwoAndSevenThreadsGiveTheSameBits) {
  struct Case {
    const char* name;
    Triplets a;
    const char* chosen;
    // Only whether the plan has any colours, not how many; the grid gradient alone expects them.
    bool coloured;
  };
  // The grid has colours of more than two threads' worth of entries, so its
  // sweeps do run in parallel.
  const Case cases[] = {
      {"grid gradient", lsq_test::gradient_3d(40), "nrsor-ba", true},
      {"ill-conditioned", lsq_test::paired_columns(20000, 5000, 8, 1e-3, 3), "scaled-cgls", false},
      {"random tall", vantra_test::random_merged_per_column(20000, 5000, 8, 3), "scaled-cgls", false},
      {"two colours", lsq_test::random_two_colour(80000, 20000, 8), "scaled-ba", false},
      {"small tall", vantra_test::random_merged_per_column(500, 100, 4, 4), "scaled-cgls", false},
      {"banded", lsq_test::second_differences(3000, 2, 1e-3), "factored-cgls", false},
      {"wide banded", lsq_test::second_differences(3000, 1, 0.0), "factored-ab", false},
      {"wide", vantra_test::random_merged_per_column(1000, 4000, 2, 5), "scaled-ab", false},
      {"wide long", lsq_test::paired_columns(12000, 3000, 3, 0.0, 6).transposed(), "cgls", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The noise of 0.2 generally leaves b outside the range of the tall matrices, so their
    // residuals do not vanish at the solution.
    const std::vector<double> b = lsq_test::right_hand_side(c.a, 0.2, 7);
    std::string chosen;
    int colours = 0;
    const std::vector<double> x1 = solve(c.a, b, 1, chosen, colours);
    EXPECT_EQ(chosen, c.chosen);
    EXPECT_EQ(colours > 0, c.coloured);
    for (int threads : {2, 7}) {
      std::string chosen_t;
      int colours_t = 0;
      const std::vector<double> xt = solve(c.a, b, threads, chosen_t, colours_t);
      // Checked ahead of the entries, so that a switch of method shows up as such and not just as
      // differing numbers.
      EXPECT_EQ(chosen_t, chosen);
      EXPECT_EQ(colours_t, colours);
      // Fatal, because the loop below indexes xt by the length of x1.
      ASSERT_EQ(xt.size(), x1.size());
      for (std::size_t j = 0; j < x1.size(); ++j)
        ASSERT_EQ(xt[j], x1[j]) << "threads " << threads << ", entry " << j;
    }
  }
}

}  // namespace
