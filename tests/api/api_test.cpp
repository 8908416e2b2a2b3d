// The public interface: the same x as the Scilab commands bit for bit (they
// share one solve), every view of A (rows or columns, 32- or 64-bit) giving
// the same answer, errors as vantra::Error, and the progress callback and
// the time limit stopping a solve with their own status.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "tests/solvers/command_runs.h"
#include "tests/solvers/lsq_fixtures.h"
#include "vantra/vantra.h"

namespace {

using command_runs::Triplets;

// A in compressed rows (columns ascending) and compressed columns.
struct Forms {
  // rp, ci and rv belong to the row form, cp, ri and cv to the column form. A pointer array has
  // one element more than there are rows or columns, and its last element is the number of
  // entries.
  std::vector<std::int32_t> rp, ci, cp, ri;
  std::vector<double> rv, cv;
};
Forms forms(const Triplets& t) {
  Forms f;
  const Triplets r = t.sorted_by_rows(), c = t.sorted_by_columns();
  f.rp.assign(static_cast<std::size_t>(t.m) + 1, 0);
  f.cp.assign(static_cast<std::size_t>(t.n) + 1, 0);
  for (std::size_t k = 0; k < t.nnz(); ++k) {
    // Counts go one place to the right, so that the running sums below turn them into start
    // positions. Rows with 2, 0 and 3 entries give 0, 2, 0, 3 here and 0, 2, 2, 5 afterwards; an
    // empty row has equal neighbours.
    f.rp[r.row[k] + 1] += 1;
    f.cp[c.col[k] + 1] += 1;
  }
  for (int i = 0; i < t.m; ++i) f.rp[i + 1] += f.rp[i];
  for (int j = 0; j < t.n; ++j) f.cp[j + 1] += f.cp[j];
  f.ci.assign(r.col.begin(), r.col.end());
  f.rv = r.val;
  f.ri.assign(c.row.begin(), c.row.end());
  f.cv = c.val;
  return f;
}

// The order must follow command_runs::kCommands: the first test uses one index k for both tables
// and checks that the names agree.
constexpr vantra::Method kMethods[] = {vantra::Method::GmresBA, vantra::Method::GmresAB,
                                       vantra::Method::RifBA,   vantra::Method::RifAB,
                                       vantra::Method::GrevBA,  vantra::Method::GrevAB,
                                       vantra::Method::NrsorBA};

TEST(Api, GivesTheCommandsXBitForBitForEveryViewOfA) {
  struct Case {
    const char* name;
    Triplets A;
    std::vector<double> b;
  };
  const Triplets tall = lsq::random_sparse(50, 15, 3, 3);
  const Triplets wide = lsq::random_sparse(15, 40, 4, 5);
  const Case cases[] = {{"tall", tall, lsq::random_vector(50, 4)},
                        {"wide", wide, lsq::random_vector(15, 6)}};
  for (const Case& c : cases) {
    const Forms f = forms(c.A);
    // The 64-bit views get pointers into these copies, so the vectors are named and live as long
    // as the views do.
    const std::vector<std::int64_t> rp(f.rp.begin(), f.rp.end()), ci(f.ci.begin(), f.ci.end());
    const std::vector<std::int64_t> cp(f.cp.begin(), f.cp.end()), ri(f.ri.begin(), f.ri.end());
    const vantra::MatrixView views[] = {
        vantra::MatrixView::rows(c.A.m, c.A.n, f.rp.data(), f.ci.data(), f.rv.data()),
        vantra::MatrixView::rows(c.A.m, c.A.n, rp.data(), ci.data(), f.rv.data()),
        vantra::MatrixView::columns(c.A.m, c.A.n, f.cp.data(), f.ri.data(), f.cv.data()),
        vantra::MatrixView::columns(c.A.m, c.A.n, cp.data(), ri.data(), f.cv.data())};
    for (int k = 0; k < 7; ++k) {
      const command_runs::Command& cmd = command_runs::kCommands[k];
      SCOPED_TRACE(std::string(c.name) + " " + cmd.name);
      const command_runs::Solve s = command_runs::run(cmd, c.A, c.b);
      // A failed command leaves no reference to compare with, so the test ends here instead of
      // reporting mismatches for every view.
      ASSERT_FALSE(s.failed) << s.error;
      // Dropping the first seven characters of the command name must leave the method name; this
      // catches a table that is out of order.
      EXPECT_EQ(std::string(vantra::method_name(kMethods[k])), std::string(cmd.name).substr(7));
      for (const vantra::MatrixView& v : views) {
        const vantra::Result r = vantra::solve(v, c.b.data(), kMethods[k]);
        // The vectors are compared exactly, without a tolerance: one rounding difference in one
        // element fails the test.
        EXPECT_EQ(r.x, s.x);
        EXPECT_EQ(r.report.status_word, s.status);
        EXPECT_EQ(r.command_iterations, s.iterations);
      }
    }
  }
}

TEST(Api, ThreadCountsGiveTheSameX) {
  // Large enough that the products and the m-vectors split over threads
  // (work per thread at least 32768 entries).
  const Triplets A = lsq::random_sparse(150000, 5000, 3, 11);
  const Forms f = forms(A);
  const vantra::MatrixView v =
      vantra::MatrixView::rows(150000, 5000, f.rp.data(), f.ci.data(), f.rv.data());
  const std::vector<double> b = lsq::random_vector(150000, 12);
  for (vantra::Method m : kMethods) {
    SCOPED_TRACE(vantra::method_name(m));
    // a short solve and a small factor keep the test quick
    vantra::Options one;
    // Convergence is not required here: both runs have the same limits, and only their x is
    // compared.
    one.maxit = 30;
    one.maxfill = 8;
    one.threads = 1;
    vantra::Options seven = one;
    // Seven divides neither 150000 nor 5000, so an even split is impossible and a result that
    // depends on block boundaries can show up.
    seven.threads = 7;
    EXPECT_EQ(vantra::solve(v, b.data(), m, one).x, vantra::solve(v, b.data(), m, seven).x);
  }
}

TEST(Api, ErrorsAreThrownWithTheirCodeAndMessage) {
  const Triplets A = lsq::random_sparse(20, 6, 2, 7);
  const Forms f = forms(A);
  const vantra::MatrixView v = vantra::MatrixView::rows(20, 6, f.rp.data(), f.ci.data(), f.rv.data());
  const std::vector<double> b = lsq::random_vector(20, 8);
  struct Case {
    const char* what;
    vantra::Options options;
    std::vector<double> b;
    std::string message;
  };
  vantra::Options bad_tol;
  // Just one bound is broken in each case, so the message can be matched in full, including its
  // final newline.
  bad_tol.tol = 2.0;
  vantra::Options nan_omega;
  // NaN has to be refused explicitly or by a negated comparison, since every ordered comparison
  // with it is false. The upper bound in the expected message is the largest double, printed with
  // six significant digits.
  nan_omega.omega = std::numeric_limits<double>::quiet_NaN();
  const vantra::Options defaults;
  std::vector<double> nan_b = b;
  // The planted value is infinity despite the vector's name; the expected message covers both
  // kinds, and a single bad element must be enough.
  nan_b[3] = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {"tol", bad_tol, b, "vantra: option tol must lie in [0, 1], not 2\n"},
      {"omega", nan_omega, b, "vantra: option omega must lie in [0, 1.79769e+308], not nan\n"},
      {"b", defaults, nan_b, "vantra: Wrong value for input argument #2: Must not contain NaN or Inf.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      vantra::solve(v, c.b.data(), vantra::Method::GmresBA, c.options);
      // Reached only if solve returns normally. The failure is recorded without leaving the test,
      // so the remaining cases still run.
      ADD_FAILURE() << "no error";
    } catch (const vantra::Error& e) {
      EXPECT_EQ(e.code(), 204);
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
  // A breakdown of the construction: two equal columns, droptol 0.
  Triplets twin = A;
  // n is raised before forms() is called, because the column pointers are sized from it: an entry
  // in column 6 is counted at cp[7].
  twin.n = 7;
  // Column 6 becomes an exact copy of column 0, so the seven columns have rank 6 at most. The loop
  // reads A and appends to twin, so it never visits the entries it adds.
  for (std::size_t k = 0; k < A.nnz(); ++k)
    if (A.col[k] == 0) twin.add(A.row[k], 6, A.val[k]);
  const Forms g = forms(twin);
  vantra::Options exact;
  exact.droptol = 0.0;
  try {
    vantra::solve(vantra::MatrixView::rows(20, 7, g.rp.data(), g.ci.data(), g.rv.data()), b.data(),
                  vantra::Method::RifBA, exact);
    ADD_FAILURE() << "no error";
  } catch (const vantra::Error& e) {
    EXPECT_EQ(e.code(), 204);
    EXPECT_EQ(std::string(e.what()),
              "vantra: preconditioning process breaks down because of non-full rank matrix \n");
  }
  // An unknown name must raise an error, not fall back to some method.
  EXPECT_THROW(vantra::method_from_name("lsqr"), vantra::Error);
}

TEST(Api, ProgressCallbackAndTimeLimitStopASolve) {
  const Triplets A = lsq::random_sparse(300, 100, 3, 9);
  const Forms f = forms(A);
  const vantra::MatrixView v =
      vantra::MatrixView::rows(300, 100, f.rp.data(), f.ci.data(), f.rv.data());
  const std::vector<double> b = lsq::random_vector(300, 10);
  for (vantra::Method m : kMethods) {
    SCOPED_TRACE(vantra::method_name(m));
    vantra::Options o;
    o.tol = 1e-14;
    // Captured by reference, so it holds the last iteration reported once solve has returned; it
    // starts at 0 again for each method.
    std::int64_t seen = 0;
    o.progress = [&seen](const vantra::Progress& p) {
      seen = p.iteration;
      // True lets the solve go on. Iterations 1 and 2 return true, and 3 < 3 is false, so the
      // solve must stop with exactly three iterations counted.
      return p.iteration < 3;
    };
    const vantra::Result r = vantra::solve(v, b.data(), m, o);
    // This also skips the time-limit half for the method, which could not be relied on to run out
    // of time before converging.
    if (r.report.converged()) continue;  // met the test within three iterations
    EXPECT_EQ(r.report.status, vantra::Status::Stopped) << r.report.status_word;
    EXPECT_EQ(seen, 3);
    EXPECT_EQ(r.report.iterations, 3);
    EXPECT_LE(r.report.nrel, 1.0);
    vantra::Options t;
    t.tol = 1e-14;
    // Far too short for any real iteration, yet the expected count is 1: the limit takes effect
    // after an iteration, not before the first one.
    t.time_limit = 1e-9;
    const vantra::Result q = vantra::solve(v, b.data(), m, t);
    EXPECT_EQ(q.report.status, vantra::Status::TimeLimit) << q.report.status_word;
    EXPECT_EQ(q.report.iterations, 1);
  }
}

}  // namespace
