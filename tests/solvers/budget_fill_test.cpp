// The memory budget and the fill bound as the commands and the C++ interface
// take them: VANTRA_MEMORY_LIMIT (or Options::memory_limit) too small ends a
// solve with code 112 and a line saying what needed the memory; maxfill 1
// keeps the diagonal only and reports that the bound was applied.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/solvers/command_runs.h"
#include "tests/solvers/lsq_fixtures.h"
#include "vantra/vantra.h"

namespace {

using namespace command_runs;

// A problem whose RIF and Greville factors fill in: 400 x 200, 6 per row.
Triplets fill_problem() { return lsq::random_sparse(400, 200, 6, 31); }

// Holds an environment variable for one scope. The destructor runs even when an ASSERT_ macro
// leaves the test early, so a limit can't leak into the next test. It removes the variable rather
// than putting back an earlier value, so two scopes for the same name must not nest.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) { setenv(name, value, 1); }
  ~ScopedEnv() { unsetenv(name_); }

 private:
  // Only the pointer is kept, so the name must outlive the object; the tests pass string literals.
  const char* name_;
};

TEST(Budget, TooSmallALimitEndsTheCommandsWithNoMoreMemory) {
  const Triplets A = fill_problem();
  const std::vector<double> b = lsq::random_vector(400, 32);
  // Built from the same triplets that run() hands to the host, so its column positions are what
  // the host must hold after the failed call.
  const sim::Variable host_a = host_sparse(A);
  ScopedEnv limit("VANTRA_MEMORY_LIMIT", "64K");
  for (int row : {3, 4, 5, 6}) {
    const Command& c = kCommands[row - 1];
    SCOPED_TRACE(c.name);
    const Solve s = run(c, A, b);
    EXPECT_TRUE(s.failed);
    EXPECT_EQ(s.code, 112);
    const std::string first = std::string(c.name) + ": No more memory.\n";
    ASSERT_EQ(s.error.compare(0, first.size(), first), 0) << s.error;
    // The search starts behind the first line, so the variable must be named in the text that
    // follows it.
    EXPECT_NE(s.error.find("VANTRA_MEMORY_LIMIT", first.size()), std::string::npos) << s.error;
    EXPECT_EQ(sim::variable(1)->col_pos, host_a.col_pos);  // the host's matrix restored
  }
}

TEST(Budget, KrylovBasesGrowOnlyWithinTheBudget) {
  // 2000 columns: every basis vector is 16 KB; 200 KB hold about a dozen.
  const Triplets A = lsq::random_sparse(4000, 2000, 3, 37);
  const std::vector<double> b = lsq::random_vector(4000, 38);
  ScopedEnv limit("VANTRA_MEMORY_LIMIT", "200K");
  for (int row : {1, 2, 7}) {
    const Command& c = kCommands[row - 1];
    SCOPED_TRACE(c.name);
    // The tight tolerance keeps the solve from stopping before its basis has outgrown the budget.
    const Solve s = run(c, A, b, 1e-12);
    EXPECT_TRUE(s.failed);
    EXPECT_EQ(s.code, 112);
    // The message names the basis that ran out, which shows that the limit struck there and not in
    // an earlier allocation.
    EXPECT_NE(s.error.find(row == 7 ? "The NR-SOR basis" : "The GMRES basis"), std::string::npos)
        << s.error;
  }
}

TEST(Budget, MalformedLimitIsRefused) {
  const Triplets A = lsq::random_sparse(20, 5, 2, 33);
  ScopedEnv limit("VANTRA_MEMORY_LIMIT", "lots");
  const Solve s = run(kCommands[0], A, lsq::random_vector(20, 34));
  EXPECT_TRUE(s.failed);
  EXPECT_NE(s.error.find("VANTRA_MEMORY_LIMIT"), std::string::npos) << s.error;
}

TEST(Budget, InterfaceMemoryLimitThrowsNoMoreMemory) {
  const Triplets A = fill_problem();
  const Triplets r = A.sorted_by_rows();
  std::vector<int> ptr(401, 0);
  // Entries of row i are counted in ptr[i + 1], and the next loop sums them up: row counts 2 and 3
  // give ptr 0, 2, 5. This fits r.col and r.val only because r is sorted by rows.
  for (int i : r.row) ptr[i + 1] += 1;
  for (int i = 0; i < 400; ++i) ptr[i + 1] += ptr[i];
  const vantra::MatrixView v = vantra::MatrixView::rows(400, 200, ptr.data(), r.col.data(), r.val.data());
  const std::vector<double> b = lsq::random_vector(400, 35);
  vantra::Options o;
  o.memory_limit = 64 * 1024;
  try {
    vantra::solve(v, b.data(), vantra::Method::GrevBA, o);
    ADD_FAILURE() << "no error";
  } catch (const vantra::Error& e) {
    EXPECT_EQ(e.code(), 112);
    // rfind with start 0 can match only at the beginning, so this is a prefix test. The prefix is
    // "vantra:" here, not a command's name.
    EXPECT_EQ(std::string(e.what()).rfind("vantra: No more memory.\n", 0), 0u) << e.what();
  }
}

TEST(Fill, BoundOfOneKeepsTheDiagonalAndSaysSo) {
  const Triplets A = fill_problem();
  const std::vector<double> b = lsq::random_vector(400, 36);
  for (int row : {3, 5}) {
    const Command& c = kCommands[row - 1];
    SCOPED_TRACE(c.name);
    std::vector<sim::Variable> in{host_sparse(A), sim::dense(400, 1, b)};
    // For row 3 this pushes 1 + 4 empty arguments after A and b, so maxfill becomes argument 8;
    // for row 5 it becomes argument 9.
    for (int k = 0; k < c.own_args + 4; ++k) in.push_back(sim::empty_matrix());  // to x0
    in.push_back(sim::scalar(1.0));                                              // maxfill
    sim::reset();
    sim::set_inputs(in);
    const sim::CallResult r = sim::call(c.row, 4);
    ASSERT_FALSE(r.failed) << r.error_message;
    const sim::Variable& info = r.outputs[3];
    EXPECT_EQ(info.field("fill_bound")->values.at(0), 1.0);
    EXPECT_EQ(info.field("fill_bound_applied")->values.at(0), 1.0);
    // the unbounded default keeps more
    const Solve d = run(c, A, b);
    ASSERT_FALSE(d.failed) << d.error;
    sim::reset();
    sim::set_inputs(in);
    const double bounded = sim::call(c.row, 4).outputs[3].field("preconditioner_nnz")->values.at(0);
    // With A and b alone every control takes its default, so this count is the one without a
    // bound.
    std::vector<sim::Variable> plain{host_sparse(A), sim::dense(400, 1, b)};
    sim::reset();
    sim::set_inputs(plain);
    const double unbounded = sim::call(c.row, 4).outputs[3].field("preconditioner_nnz")->values.at(0);
    EXPECT_LT(bounded, unbounded);
  }
  // maxfill 0 is below the range
  std::vector<sim::Variable> in{host_sparse(A), sim::dense(400, 1, b)};
  // Row 3 has one argument of its own, so five empty ones put the 0 at position 8, the number in
  // the expected message.
  for (int k = 0; k < 5; ++k) in.push_back(sim::empty_matrix());
  in.push_back(sim::scalar(0.0));
  sim::reset();
  sim::set_inputs(in);
  const sim::CallResult r = sim::call(3, 1);
  EXPECT_TRUE(r.failed);
  EXPECT_EQ(r.error_message, "vantra_rifgmresba: Wrong value for input argument #8: Must be > 1.\n");
}

}  // namespace
