// AB-GMRES with looks (the automatic solver's AB stages): the true residual
// is formed only at a look, and every way out is still judged on the
// measures recomputed from x.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "lsq/lsq_operator.h"
#include "solvers/gmresab.h"
#include "solvers/hessenberg_storage.h"
#include "tests/lsq/lsq_problems.h"
#include "tests/support/generators.h"
#include "tests/support/triplets.h"

namespace {

using vantra::Outcome;
using vantra_test::Triplets;

// A with its products counted.
struct Counted {
  // Held by reference, so the operator must outlive this wrapper and the solve that uses it.
  const vantra::lsq::LsqOperator& A;
  // Mutable because the products are const operations and still have to count themselves.
  mutable long long products = 0;
  MV_Vector_double operator*(const MV_Vector_double& x) const {
    ++products;
    return A * x;
  }
  // Products with A and with A^T go into one count, since each is one pass over the matrix.
  MV_Vector_double trans_mult(const MV_Vector_double& r) const {
    ++products;
    return A.trans_mult(r);
  }
  int NumNonzeros() const { return A.NumNonzeros(); }
  double val(int k) const { return A.val(k); }
  int dim(int d) const { return A.dim(d); }
};

// B = A^T through the counted A.
struct CountedTranspose {
  static constexpr bool is_transpose = false;
  const Counted& A;
  // Applying B goes through the counted trans_mult, so one application of AB adds two products.
  MV_Vector_double operator()(const MV_Vector_double& u) const { return A.trans_mult(u); }
};

// What one solve gives back. The last two fields do not rely on the solver's own estimates, which
// lets the tests check its verdict independently.
struct AbRun {
  Outcome outcome = Outcome::Limit;
  int iterations = 0;
  long long products = 0;
  std::size_t history = 0;
  double relres = 0.0, nrel = 0.0;  // recomputed from x
};

// Runs AB-GMRES from x = 0 and then measures the x it returns. With looks false the same solver
// runs without them, which gives the baseline for the product counts.
AbRun ab(const Triplets& t, const std::vector<double>& bv, double tol, bool looks,
         vantra::ProgressCallback progress = {}) {
  const CompRow_Mat_double R = vantra_test::to_comprow(t);
  const vantra::lsq::LsqOperator op(R);
  const Counted A{op};
  const CountedTranspose B{A};
  const MV_Vector_double b(bv.data(), t.m);
  MV_Vector_double x(t.n, 0.0);
  // AB acts on vectors of length m, so m sizes both this storage and the call below.
  vantra::PackedHessenberg H(t.m);
  vantra::SolveReport report;
  report.progress = std::move(progress);
  AbRun out;
  // Goes in as the limit on steps and comes back as the number of steps taken.
  out.iterations = 10 * t.m;
  // The estimate likewise carries the tolerance into the call.
  double estimate = tol, time = 0.0;
  vantra::gmres_detail::ab_gmres(A, x, b, B, H, t.m, out.iterations, estimate, time,
                                 vantra::gmres_detail::millisecond_clock(), false, &report, looks);
  out.outcome = report.outcome;
  out.products = A.products;
  out.history = report.history.size();
  // Formed with op rather than the counted A, so checking the answer does not add to the solver's
  // products.
  const MV_Vector_double r = b - op * x;
  out.relres = vantra::gmres_detail::vector_norm(r) / vantra::gmres_detail::vector_norm(b);
  out.nrel = vantra::gmres_detail::vector_norm(op.trans_mult(r)) /
             vantra::gmres_detail::vector_norm(op.trans_mult(b));
  return out;
}

TEST(AbGmresLooks, MeetTheTestsOnTheRecomputedMeasuresWithFewerProducts) {
  struct Case {
    const char* name;
    Triplets a;
    std::vector<double> b;
  };
  const Triplets wide = vantra_test::random_merged_per_column(300, 1200, 3, 21);
  // Rows in equal pairs with different b: inconsistent, least squares only.
  Triplets pairs;
  pairs.m = 2 * wide.m;
  pairs.n = wide.n;
  // Row i is written twice, as rows 2i and 2i + 1: an entry of row 3 appears in rows 6 and 7.
  for (std::size_t e = 0; e < wide.nnz(); ++e) {
    pairs.add(2 * wide.row[e], wide.col[e], wide.val[e]);
    pairs.add(2 * wide.row[e] + 1, wide.col[e], wide.val[e]);
  }
  std::vector<double> bp = lsq_test::right_hand_side(pairs, 0.0, 23);
  // Equal rows give equal entries of A x, but their b now differs by 1. The best any x can do is
  // leave 0.5 and -0.5 in each pair, a residual norm of about 12.2 over the 600 rows, so only the
  // normal equations can be met.
  for (int i = 0; i < pairs.m; ++i) bp[static_cast<std::size_t>(i)] += i % 2 == 0 ? 0.5 : -0.5;
  const Case cases[] = {{"consistent", wide, lsq_test::right_hand_side(wide, 0.0, 22)},
                        {"inconsistent", pairs, bp}};
  const double tol = 1e-8;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AbRun every = ab(c.a, c.b, tol, false);
    const AbRun looks = ab(c.a, c.b, tol, true);
    for (const AbRun* r : {&every, &looks}) {
      ASSERT_TRUE(vantra::is_converged(r->outcome)) << vantra::status_word(r->outcome);
      // Each way out is held to its own measure: the residual when b can be reached, A^T r when it
      // cannot.
      if (r->outcome == Outcome::Converged) {
        EXPECT_LT(r->relres, tol);
      } else {
        EXPECT_EQ(r->outcome, Outcome::LeastSquares);
        EXPECT_LT(r->nrel, tol);
      }
      EXPECT_EQ(r->history, static_cast<std::size_t>(r->iterations)) << "one entry per step";
    }
    EXPECT_EQ(looks.outcome, every.outcome);
    // A look at most every kLookEvery steps past the trigger's: about two
    // products a step, against four or five at every step.
    EXPECT_LE(looks.iterations, every.iterations + vantra::gmres_detail::kLookEvery);
    // The second term allows for the looks and the start, with whole-number division: 80 steps
    // must stay below 160 + 3 * (10 + 4) = 202 products.
    EXPECT_LT(looks.products, 2 * looks.iterations + 3 * (looks.iterations / 8 + 4));
    EXPECT_LT(2 * looks.products, every.products);
  }
}

TEST(AbGmresLooks, ACallerStopIsALookAtTheStepItStopsAt) {
  const Triplets a = vantra_test::random_merged_per_column(300, 1200, 3, 31);
  const std::vector<double> b = lsq_test::right_hand_side(a, 0.0, 32);
  // The tolerance is far too tight to be met in five steps, so the callback's false at step 5 is
  // what ends the run.
  const AbRun r = ab(a, b, 1e-12, true, [](long long it, double, double) { return it < 5; });
  EXPECT_EQ(r.outcome, Outcome::Stopped) << vantra::status_word(r.outcome);
  EXPECT_EQ(r.iterations, 5);
  EXPECT_EQ(r.history, 5u);
  // The start x = 0 has a relative residual of exactly 1, so a smaller value needs an x that has
  // moved.
  EXPECT_LT(r.relres, 1.0) << "x is the candidate of step 5, not x0";
}

}  // namespace
