// Initial guesses and several right-hand sides for the seven commands, through
// the in-process host: a solve resumed from the x of a shorter one finishes
// the work, k columns give exactly the k single-column solves, and shapes
// that fit neither are refused with their messages.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/sim/host_sim.h"
#include "tests/solvers/lsq_fixtures.h"
#include "tests/solvers/command_runs.h"
#include "tests/support/triplets.h"

namespace {

using namespace command_runs;

// restart (GMRES commands only), limit, tol and x0; -1 / empty = default.
struct Controls {
  // A negative number is the mark for "use the default": run() turns it into an empty matrix,
  // while 0 would be passed on as a real value.
  double restart = -1, limit = -1, tol = -1;
  sim::Variable x0 = sim::empty_matrix();
};

// Calls one command with the inputs in the order A, b, the command's own arguments, restart,
// limit, tol, x0. The row in c both selects the command and decides whether there is a restart
// argument. With the default lhs the four outputs used below are requested.
sim::CallResult run(const Command& c, const Triplets& A, const sim::Variable& b,
                    const Controls& k, int lhs = 4) {
  auto opt = [](double v) { return v < 0 ? sim::empty_matrix() : sim::scalar(v); };
  std::vector<sim::Variable> in{host_sparse(A), b};
  // The command's own arguments are passed as empty matrices; they still have to be present,
  // because the inputs after them are found by position.
  for (int a = 0; a < c.own_args; ++a) in.push_back(sim::empty_matrix());
  // Row 7 has no restart argument, so limit, tol and x0 each move one place forward. A restart set
  // in Controls is silently ignored for that command.
  if (c.row != 7) in.push_back(opt(k.restart));
  in.push_back(opt(k.limit));
  in.push_back(opt(k.tol));
  in.push_back(k.x0);
  sim::reset();
  sim::set_inputs(in);
  return sim::call(c.row, lhs);
}

// Equal entry by entry, NaN equal to NaN (the unused rows of a history).
bool same(const std::vector<double>& a, const std::vector<double>& b) {
  // Compared first, so that the loop cannot read past the end of b when b is the shorter one.
  if (a.size() != b.size()) return false;
  for (std::size_t k = 0; k < a.size(); ++k)
    if (!(a[k] == b[k] || (std::isnan(a[k]) && std::isnan(b[k])))) return false;
  return true;
}

// Cuts column j, counted from 0, out of a column-major array: with rows = 40 and j = 2 it copies
// elements 80 to 119. The array must hold at least rows * (j + 1) values, since nothing is checked
// here.
std::vector<double> column(const std::vector<double>& colmajor, int rows, int j) {
  return {colmajor.begin() + static_cast<long>(rows) * j,
          colmajor.begin() + static_cast<long>(rows) * (j + 1)};
}

TEST(SeveralRightHandSides, KColumnsGiveTheKSingleSolvesBitForBit) {
  const Triplets A = lsq::random_sparse(40, 12, 3, 5);
  std::vector<double> B;
  // Seeds 10, 11 and 12 give three different columns, appended one after the other, which is the
  // column-major layout sim::dense is given below.
  for (unsigned j = 0; j < 3; ++j) {
    const std::vector<double> bj = lsq::random_vector(40, 10 + j);
    B.insert(B.end(), bj.begin(), bj.end());
  }
  for (const Command& c : kCommands) {
    SCOPED_TRACE(c.name);
    const sim::CallResult all = run(c, A, sim::dense(40, 3, B), Controls{});
    ASSERT_FALSE(all.failed) << all.error_message;
    // An ASSERT rather than an EXPECT, because the lines below index the outputs and would read
    // outside the vector if some were absent.
    ASSERT_EQ(all.outputs.size(), 4u);
    EXPECT_EQ(all.outputs[0].rows, 12);
    EXPECT_EQ(all.outputs[0].cols, 3);
    EXPECT_EQ(all.outputs[1].cols, 3);
    // The fourth output holds one info element for each right-hand side, and the loop indexes them
    // by j.
    ASSERT_EQ(all.outputs[3].elements.size(), 3u);
    for (int j = 0; j < 3; ++j) {
      SCOPED_TRACE(j);
      // The same controls are used as in the joint call, so a difference can come only from
      // solving the columns together.
      const sim::CallResult one = run(c, A, sim::dense(40, 1, column(B, 40, j)), Controls{});
      ASSERT_FALSE(one.failed) << one.error_message;
      EXPECT_EQ(column(all.outputs[0].values, 12, j), one.outputs[0].values);
      EXPECT_EQ(all.outputs[1].values.at(j), one.outputs[1].values.at(0));
      // The height of the history is taken from the single solve and used to find column j in the
      // joint output, so this also relies on both histories having the same number of rows.
      const int rows3 = one.outputs[2].rows;
      // Vector equality would fail here even for identical histories, because NaN does not compare
      // equal to itself; same() lets two NaNs match.
      EXPECT_TRUE(same(column(all.outputs[2].values, rows3, j), one.outputs[2].values));
      const sim::Variable& info = all.outputs[3].elements[j];
      EXPECT_EQ(info.field("status")->text, one.outputs[3].field("status")->text);
      EXPECT_EQ(info.field("nrel")->values, one.outputs[3].field("nrel")->values);
      EXPECT_EQ(info.field("history")->values, one.outputs[3].field("history")->values);
    }
  }
}

TEST(SeveralRightHandSides, ShapesOfNeitherKindAreRefusedWithTheirMessages) {
  const Triplets A = lsq::random_sparse(8, 4, 2, 7);
  struct Case {
    sim::Variable b;
    std::string message;
  };
  // A is 8 by 4. The 1 by 8 input has the right number of elements but is a row, the 5 by 1 input
  // is a column of the wrong length, and the 5 by 2 input is neither a column nor 8 rows high. The
  // length message is expected only for the true column.
  const Case cases[] = {
      {sim::dense(1, 8, std::vector<double>(8, 1.0)), ": input 2 must be a vector \n"},
      {sim::dense(5, 1, std::vector<double>(5, 1.0)),
       ": input 2 must have the same row length than input 1 \n"},
      {sim::dense(5, 2, std::vector<double>(10, 1.0)), ": input 2 must be a vector \n"},
  };
  for (const Command& c : kCommands) {
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(c.name) + k.message);
      const sim::CallResult r = run(c, A, k.b, Controls{});
      EXPECT_TRUE(r.failed);
      EXPECT_EQ(r.error_code, 204);
      // The whole text is compared, command name in front and trailing blank and newline included.
      EXPECT_EQ(r.error_message, c.name + k.message);
    }
  }
}

TEST(WarmStart, ResumingAShortSolveFinishesTheWork) {
  // Restarted GMRES(5): stopping after two whole cycles and resuming from
  // that x repeats the remaining cycles exactly; NR-SOR (no restarts)
  // resumes on a new Krylov space and must still meet the tolerance.
  const Triplets A = lsq::random_sparse(60, 20, 3, 9);
  const std::vector<double> b = lsq::random_vector(60, 19);
  const sim::Variable bv = sim::dense(60, 1, b);
  for (const Command& c : kCommands) {
    SCOPED_TRACE(c.name);
    Controls whole;
    // Set for all commands, but run() does not pass it to row 7.
    whole.restart = 5;
    whole.limit = 400;
    whole.tol = 1e-10;
    const sim::CallResult full = run(c, A, bv, whole);
    ASSERT_FALSE(full.failed) << full.error_message;
    const std::string full_status = full.outputs[3].field("status")->text;
    // Both endings count as success, since a random 60 by 20 system generally has no exact
    // solution and the solve may stop on the least-squares test instead.
    ASSERT_TRUE(full_status == "converged" || full_status == "least_squares") << full_status;
    const double steps = full.outputs[3].field("iterations")->values.at(0);
    // A run of 10 steps or fewer would already finish within the limit set below, leaving nothing
    // to resume.
    if (steps <= 10) continue;  // too fast to be cut
    Controls first = whole;
    // Ten steps are two cycles of 5, so the cut falls on a restart, where GMRES keeps nothing but
    // x. A limit such as 12 would stop inside a cycle and the resumed run would take a different
    // path.
    first.limit = 10;
    const sim::CallResult part = run(c, A, bv, first);
    ASSERT_FALSE(part.failed) << part.error_message;
    Controls rest = whole;
    // The two parts together get the same budget of 400 steps as the uncut run.
    rest.limit = 400 - 10;
    rest.x0 = sim::dense(20, 1, part.outputs[0].values);
    const sim::CallResult resumed = run(c, A, bv, rest);
    ASSERT_FALSE(resumed.failed) << resumed.error_message;
    const std::string status = resumed.outputs[3].field("status")->text;
    EXPECT_TRUE(status == "converged" || status == "least_squares") << status;
    const double more = resumed.outputs[3].field("iterations")->values.at(0);
    // Commands in even rows are the AB ones; row 7 is odd, so it reaches the last branch below.
    const bool ab = c.row % 2 == 0;
    if (c.row != 7 && !ab) {
      // If the uncut run took 37 steps, the resumed one must take 27 and end at the same x,
      // compared without a tolerance.
      EXPECT_EQ(more, steps - 10);
      EXPECT_EQ(resumed.outputs[0].values, full.outputs[0].values);
    } else if (ab) {
      // AB evaluates its least-squares test when relres stalls, which the
      // resumed solve may see a step earlier or later.
      EXPECT_LE(more, steps - 10);
    } else {
      // The criterion is computed afresh from A, x and b instead of being read from the command's
      // outputs; the factor 1 + 1e-6 leaves room for rounding between the two computations.
      const lsq::Criteria m = lsq::criteria(A, resumed.outputs[0].values, b);
      EXPECT_LT(m.normal, 1e-10 * (1 + 1e-6));
    }
  }
}

TEST(WarmStart, ExactInitialGuessNeedsNoIteration) {
  const Triplets A = lsq::random_sparse(30, 10, 3, 11);
  const std::vector<double> x = lsq::random_vector(10, 12);
  // b is built as A * x, so the guess already solves the system and must come back unchanged, bit
  // for bit.
  const std::vector<double> b = vantra_test::multiply(A, x);
  for (const Command& c : kCommands) {
    SCOPED_TRACE(c.name);
    Controls k;
    k.x0 = sim::dense(10, 1, x);
    const sim::CallResult r = run(c, A, sim::dense(30, 1, b), k);
    ASSERT_FALSE(r.failed) << r.error_message;
    EXPECT_EQ(r.outputs[1].values.at(0), 0.0);
    EXPECT_EQ(r.outputs[0].values, x);
    EXPECT_EQ(r.console, "");
  }
}

TEST(WarmStart, InitialGuessOfTheWrongSizeOrNotFiniteIsRefused) {
  const Triplets A = lsq::random_sparse(8, 4, 2, 13);
  const sim::Variable b = sim::dense(8, 1, lsq::random_vector(8, 14));
  for (const Command& c : kCommands) {
    // The 1-based position of x0 in the list built by run(): A and b, the command's own arguments,
    // then three controls, or two for row 7, and one more. With one own argument and a restart
    // this is 2 + 1 + 3 + 1 = 7. It must change together with run().
    const int pos = 2 + c.own_args + (c.row != 7 ? 3 : 2) + 1;
    const std::string at = std::to_string(pos);
    struct Case {
      sim::Variable x0;
      std::string message;
    };
    // Built inside the loop because the messages contain the position, which differs between
    // commands. In turn: too few entries, the right number laid out as a row, the right shape with
    // a NaN, and a sparse matrix of the right size.
    const Case cases[] = {
        {sim::dense(3, 1, {1, 2, 3}), ": Wrong size for input argument #" + at + ": A 4-by-1 matrix expected.\n"},
        {sim::dense(1, 4, {1, 2, 3, 4}), ": Wrong size for input argument #" + at + ": A 4-by-1 matrix expected.\n"},
        {sim::dense(4, 1, {1, NAN, 3, 4}), ": Wrong value for input argument #" + at + ": Must not contain NaN or Inf.\n"},
        {sim::sparse_from_dense(4, 1, {1, 2, 3, 4}), ": Wrong type for input argument #" + at + ": A real matrix expected.\n"},
    };
    for (const Case& k : cases) {
      SCOPED_TRACE(std::string(c.name) + k.message);
      Controls ctl;
      ctl.x0 = k.x0;
      const sim::CallResult r = run(c, A, b, ctl);
      EXPECT_TRUE(r.failed);
      EXPECT_EQ(r.error_code, 204);
      EXPECT_EQ(r.error_message, c.name + k.message);
    }
  }
}

}  // namespace
