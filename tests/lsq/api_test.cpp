// The automatic method of the public interface: the command's x bit for bit,
// the choice in the report, and the progress callback and time limit
// stopping it like the other methods.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/sim/host_sim.h"
#include "tests/lsq/lsq_problems.h"
#include "tests/support/generators.h"
#include "tests/support/triplets.h"
#include "vantra/vantra.h"

namespace {

using vantra_test::Triplets;

// A matrix in compressed rows with the index type of the public interface. The view is built from
// raw pointers into these vectors, so the object is kept alive through the solve.
struct RowForm {
  std::vector<std::int32_t> ptr, col;
  std::vector<double> val;
};
RowForm row_form(const Triplets& t) {
  const Triplets r = t.sorted_by_rows();
  RowForm f;
  f.ptr.assign(static_cast<std::size_t>(t.m) + 1, 0);
  // Counts go one place to the right, so that the running sum below turns them into row starts.
  // Entries in rows 0, 0 and 2 of three rows give 0 2 0 1, then 0 2 2 3; the empty row 1 repeats
  // its start.
  for (std::size_t k = 0; k < r.nnz(); ++k) f.ptr[static_cast<std::size_t>(r.row[k]) + 1] += 1;
  for (int i = 0; i < t.m; ++i) f.ptr[i + 1] += f.ptr[i];
  f.col.assign(r.col.begin(), r.col.end());
  f.val = r.val;
  return f;
}

TEST(LsqApi, GivesTheCommandsXAndNamesTheChoice) {
  const Triplets cases[] = {vantra_test::random_merged_per_column(8000, 2000, 12, 3),
                            vantra_test::random_merged_per_column(300, 60, 4, 4),
                            vantra_test::random_merged_per_column(400, 1500, 2, 5)};
  for (const Triplets& t : cases) {
    const std::vector<double> b = lsq_test::right_hand_side(t, 0.1, 9);
    const RowForm f = row_form(t);
    const vantra::Result r = vantra::solve(
        vantra::MatrixView::rows(t.m, t.n, f.ptr.data(), f.col.data(), f.val.data()), b.data(),
        vantra::Method::Auto);
    EXPECT_TRUE(r.report.converged()) << r.report.status_word;
    EXPECT_FALSE(r.report.chosen.empty());
    // The two CGLS choices keep no basis to restart, so a restart length of at least 1 must appear
    // exactly when neither was chosen.
    EXPECT_EQ(r.report.restart >= 1,
              r.report.chosen != "scaled-cgls" && r.report.chosen != "cgls")
        << r.report.chosen;
    EXPECT_EQ(vantra::method_from_name("auto"), vantra::Method::Auto);

    host::sim::reset();
    // The host gets only the matrix and b, with no method named, so the command makes its own
    // choice.
    host::sim::set_inputs({vantra_test::host_sparse(t), vantra_test::host_column(b)});
    const host::sim::CallResult c = host::sim::call(8, 4);
    ASSERT_FALSE(c.failed) << c.error_message;
    EXPECT_EQ(c.outputs[0].values, r.x);
    EXPECT_EQ(c.outputs[3].field("chosen")->text, r.report.chosen);
  }
}

TEST(LsqApi, ProgressCallbackStopsTheSolve) {
  const Triplets t = lsq_test::gradient_3d(16);
  const std::vector<double> b = vantra_test::random_vector(t.m, 3);
  const RowForm f = row_form(t);
  vantra::Options o;
  std::int64_t seen = 0;
  // Keeps the number of the latest step reported, so seen ends at 14 only if no later step was
  // reported after the callback returned false.
  o.progress = [&seen](const vantra::Progress& p) {
    seen = p.iteration;
    return p.iteration < 14;  // past the pilot's 12 steps
  };
  const vantra::Result r = vantra::solve(
      vantra::MatrixView::rows(t.m, t.n, f.ptr.data(), f.col.data(), f.val.data()), b.data(),
      vantra::Method::Auto, o);
  EXPECT_EQ(r.report.status_word, "stopped");
  EXPECT_EQ(seen, 14);
  // The total includes the pilot's steps: 12 there and 2 after it, not a count begun again at the
  // next stage.
  EXPECT_EQ(r.report.iterations, 14);
}

}  // namespace
