// The distributed back end against the single-process one, on every process
// count it is run with: products, Gram-Schmidt, and the automatic solve on a
// taxonomy of generated problems. Every check compares values reduced over
// all processes, so that all of them take the same path through a test.
#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "distributed/dist_lsq.h"
#include "lsq/vantralsq.h"
#include "solvers/gmres_common.h"
#include "tools/generate/generated_problem.h"

namespace {

using vantra::dist::DistOperator;
using vantra::dist::LocalRows;
using vantra::dist::Segment;

int rank_of() {
  int r = 0;
  MPI_Comm_rank(MPI_COMM_WORLD, &r);
  return r;
}
int size_of() {
  int s = 1;
  MPI_Comm_size(MPI_COMM_WORLD, &s);
  return s;
}

long long block_start(long long m, int rank, int size) {
  const long long q = m / size, r = m % size;
  return rank * q + (rank < r ? rank : r);
}

vantra_generate::Generator kind_of(const std::string& text) {
  vantra_generate::Generator s;
  std::string error;
  if (!vantra_generate::parse_kind(text, &s, &error)) throw std::invalid_argument(error);
  return s;
}

// A problem as every process holds it: its block of rows, and the whole
// (for the single-process reference).
struct Problem {
  vantra_generate::Generator gen;
  LocalRows rows;
  std::vector<double> b;        // this process's rows of b
  vantra_generate::RowBlock all;  // the whole matrix and b
};

// Rows r0 .. r1 - 1 of `gen`, or with "pairs:" before the kind, of the
// matrix whose rows 2i and 2i + 1 both are row i of the kind, with b_i + 1
// and b_i - 1 there: dependent rows, an inconsistent problem. With
// "spread:" the pair is s_i row i and s_i row i / 10, s_i from 1e-2 to 1
// by i: row norms over three decades as well.
void rows_of(const vantra_generate::Generator& gen, bool paired, long long r0, long long r1,
             vantra_generate::RowBlock* out, bool spread = false) {
  if (!paired) {
    vantra_generate::generate_rows(gen, r0, r1, out);
    return;
  }
  vantra_generate::RowBlock base;
  const long long b0 = r0 / 2, b1 = r1 > r0 ? (r1 - 1) / 2 + 1 : b0;
  vantra_generate::generate_rows(gen, b0, b1, &base);
  *out = vantra_generate::RowBlock();
  out->ptr.assign(1, 0);
  for (long long r = r0; r < r1; ++r) {
    const std::size_t i = static_cast<std::size_t>(r / 2 - b0);
    const double golden = 0.6180339887498949 * static_cast<double>(r / 2);
    const double s = !spread ? 1.0
                             : std::pow(10.0, -2.0 + 2.0 * (golden - std::floor(golden))) *
                                   (r % 2 == 0 ? 1.0 : 0.1);
    for (long long k = base.ptr[i]; k < base.ptr[i + 1]; ++k) {
      out->col.push_back(base.col[static_cast<std::size_t>(k)]);
      out->val.push_back(s * base.val[static_cast<std::size_t>(k)]);
    }
    out->ptr.push_back(static_cast<long long>(out->col.size()));
    out->b.push_back(base.b[i] + (r % 2 == 0 ? 1.0 : -1.0));
  }
}

Problem problem(const std::string& text) {
  Problem p;
  const bool spread = text.rfind("spread:", 0) == 0;
  const bool paired = spread || text.rfind("pairs:", 0) == 0;
  p.gen = kind_of(paired ? text.substr(spread ? 7 : 6) : text);
  const vantra_generate::Generator base = p.gen;
  if (paired) p.gen.m *= 2;
  const long long r0 = block_start(p.gen.m, rank_of(), size_of());
  const long long r1 = block_start(p.gen.m, rank_of() + 1, size_of());
  vantra_generate::RowBlock block;
  rows_of(base, paired, r0, r1, &block, spread);
  p.rows.m = p.gen.m;
  p.rows.n = p.gen.n;
  p.rows.ptr = block.ptr;
  p.rows.col = block.col;
  p.rows.val = block.val;
  p.b = block.b;
  rows_of(base, paired, 0, p.gen.m, &p.all, spread);
  return p;
}

CompRow_Mat_double whole_matrix(const Problem& p) {
  std::vector<int> ptr(p.all.ptr.begin(), p.all.ptr.end());
  return CompRow_Mat_double(static_cast<int>(p.gen.m), static_cast<int>(p.gen.n),
                            static_cast<int>(p.all.col.size()), p.all.val.data(), ptr.data(),
                            p.all.col.data(), 0);
}

// The segment of a global vector that this process holds, from offset `first`.
Segment segment_of(const std::vector<double>& global, long long first, int length) {
  return Segment(MV_Vector_double(global.data() + first, length));
}

// max over all processes of max_k |a_k - ref[first + k]|.
double max_difference(const Segment& a, const std::vector<double>& ref, long long first) {
  double d = 0.0;
  for (int k = 0; k < a.size(); ++k)
    d = std::max(d, std::fabs(a[k] - ref[static_cast<std::size_t>(first + k)]));
  return vantra::dist::max_all(d);
}

std::vector<double> pseudo_random(long long n, unsigned seed) {
  std::vector<double> v(static_cast<std::size_t>(n));
  unsigned s = seed;
  for (double& t : v) {
    s = s * 1664525u + 1013904223u;
    t = static_cast<double>(s >> 8) / 16777216.0 - 0.5;
  }
  return v;
}

TEST(DistOperator, ProductsEqualTheSingleProcessOnes) {
  const Problem p = problem("random:3000:700:5");
  const DistOperator A(p.rows);
  EXPECT_EQ(A.rows(), 3000);
  EXPECT_EQ(A.columns(), 700);
  EXPECT_EQ(A.entries(), static_cast<long long>(p.all.col.size()));
  const CompRow_Mat_double W = whole_matrix(p);
  const std::vector<double> x = pseudo_random(700, 7), r = pseudo_random(3000, 11);
  const MV_Vector_double ax = W * MV_Vector_double(x.data(), 700);
  const MV_Vector_double atr = W.trans_mult(MV_Vector_double(r.data(), 3000));
  const Segment y = A * segment_of(x, A.first_column(), A.local_columns());
  const Segment w = A.trans_mult(segment_of(r, A.first_row(), A.local_rows()));
  EXPECT_LE(max_difference(y, std::vector<double>(ax.data(), ax.data() + 3000), A.first_row()), 1e-13);
  EXPECT_LE(max_difference(w, std::vector<double>(atr.data(), atr.data() + 700), A.first_column()), 1e-13);
  // The norm of the whole, from the blocks.
  EXPECT_NEAR(vantra::dist::vector_norm(y), std::sqrt(::dot(ax, ax)), 1e-12 * std::sqrt(::dot(ax, ax)));
}

TEST(DistGramSchmidt, KeepsANearlyDependentBasisOrthogonal) {
  // v_k = v_{k-1} + 1e-9 noise: one pass of classical Gram-Schmidt would
  // lose orthogonality; the second pass must restore it. (One process runs
  // the single-process modified Gram-Schmidt instead, tested with it.)
  if (size_of() < 2) GTEST_SKIP() << "one process uses modified Gram-Schmidt";
  const long long n = 5000;
  const int k = 25;
  const long long first = block_start(n, rank_of(), size_of());
  const int len = static_cast<int>(block_start(n, rank_of() + 1, size_of()) - first);
  std::vector<Segment> v;
  MV_ColMat_double H(k + 1, k, 0.0);
  const std::vector<double> base = pseudo_random(n, 3);
  Segment w = segment_of(base, first, len);
  const double beta = vantra::dist::vector_norm(w);
  for (int t = 0; t < len; ++t) w[t] /= beta;
  v.push_back(w);
  for (int i = 0; i < k - 1; ++i) {
    const std::vector<double> noise = pseudo_random(n, 100 + i);
    Segment u = v.back();
    for (int t = 0; t < len; ++t) u[t] = base[static_cast<std::size_t>(first + t)] / beta + 1e-9 * noise[static_cast<std::size_t>(first + t)];
    vantra::dist::orthogonalise(u, v, H, i);
    vantra::gmres_detail::extend_basis(v, u, H(i + 1, i), i);
  }
  double worst = 0.0;
  for (std::size_t a = 0; a < v.size(); ++a)
    for (std::size_t c = 0; c <= a; ++c)
      worst = std::max(worst, std::fabs(vantra::dist::dot(v[a], v[c]) - (a == c ? 1.0 : 0.0)));
  EXPECT_LT(worst, 1e-12);
}

struct SolveCase {
  const char* gen;
  const char* chosen;  // what the automatic solve picks for it
  bool consistent;     // wide problems: A x = b can be met
  long long maxit;     // the limit (-1: the default)
  double tol = 1e-8;
};

class DistLsq : public ::testing::TestWithParam<SolveCase> {};

TEST_P(DistLsq, MeetsTheTrueMeasureAsTheSingleProcessSolveDoes) {
  const SolveCase c = GetParam();
  const Problem p = problem(c.gen);
  const double tol = c.tol;
  vantra::lsq::LsqOptions options;
  options.tol = tol;
  options.maxit = c.maxit;
  options.threads = 1;

  // The single-process reference, on the whole problem.
  const CompRow_Mat_double W = whole_matrix(p);
  const MV_Vector_double b_all(p.all.b.data(), static_cast<int>(p.gen.m));
  const vantra::lsq::LsqSolver single(W, options);
  MV_Vector_double x_ref(static_cast<int>(p.gen.n), 0.0);
  vantra::SolveReport ref_report;
  int ref_its = 0;
  double estimate = 0.0;
  vantra::lsq::LsqMethod ref_used = single.plan().method;
  single.solve(b_all, x_ref, ref_its, estimate, ref_report, &ref_used);

  const DistOperator A(p.rows);
  const Segment b(MV_Vector_double(p.b.data(), static_cast<int>(p.b.size())));
  const vantra::dist::DistLsqSolver solver(A, options);
  Segment x(A.local_columns(), 0.0);
  vantra::SolveReport report;
  int its = 0;
  vantra::lsq::LsqMethod used = solver.plan().method;
  solver.solve(b, x, its, report, &used);

  // Every process took the same steps to the same outcome.
  EXPECT_EQ(vantra::dist::max_all(static_cast<long long>(its)),
            -vantra::dist::max_all(-static_cast<long long>(its)));
  EXPECT_STREQ(vantra::lsq::method_word(used), c.chosen);
  EXPECT_EQ(used, ref_used);
  EXPECT_EQ(solver.plan().nin, single.plan().nin);
  EXPECT_EQ(solver.plan().restart, single.plan().restart);
  EXPECT_EQ(static_cast<int>(report.history.size()), its) << "one history entry per step";

  // The outcome is backed by the measures recomputed from x.
  const vantra::dist::Measures mx = vantra::dist::measures(A, b, x);
  ASSERT_TRUE(vantra::is_converged(report.outcome)) << vantra::status_word(report.outcome);
  const bool residual_test = used == vantra::lsq::LsqMethod::ScaledAB ||
                             used == vantra::lsq::LsqMethod::AB ||
                             used == vantra::lsq::LsqMethod::Cgls;
  if (report.outcome == vantra::Outcome::Converged && residual_test) {
    EXPECT_LT(mx.relres, tol);
  } else {
    EXPECT_LT(mx.nrel, tol);
  }
  if (c.consistent) {
    EXPECT_LT(mx.relres, tol);
  }

  // The same least-squares fit as the single process: A x agrees.
  const MV_Vector_double ax_ref = W * x_ref;
  const Segment ax = A * x;
  const double nb = std::sqrt(::dot(b_all, b_all));
  EXPECT_LE(max_difference(ax, std::vector<double>(ax_ref.data(), ax_ref.data() + p.gen.m), A.first_row()),
            1e-5 * nb);
  if (size_of() == 1) {
    // One process runs the single-process solve, up to rounding.
    EXPECT_EQ(solver.plan().omega, single.plan().omega);
    EXPECT_NEAR(its, ref_its, 1);
    EXPECT_LE(max_difference(x, std::vector<double>(x_ref.data(), x_ref.data() + p.gen.n), 0),
              1e-6 * std::max(1.0, std::sqrt(::dot(x_ref, x_ref))));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Taxonomy, DistLsq,
    ::testing::Values(// A random pattern has more than two colours: CGLS at
                      // once, with the default limit or a given one.
                      SolveCase{"random:400:100", "scaled-cgls", false, -1},
                      SolveCase{"random:30000:5000", "scaled-cgls", false, -1},
                      SolveCase{"illcond:20000:2000", "scaled-cgls", false, -1},
                      SolveCase{"random:30000:5000", "scaled-cgls", false, 150},
                      SolveCase{"illcond:20000:2000", "scaled-cgls", false, 150},
                      // Two colours: the column-scaled pilot converges on a
                      // small grid (no NR-SOR planned; the limit of 1000 lets
                      // it run, the default one of 100 would skip it), not on
                      // larger ones.
                      SolveCase{"grad3d:3", "scaled-ba", false, 1000},
                      SolveCase{"grad3d:18", "nrsor-ba", false, -1},
                      SolveCase{"grad2d:150", "nrsor-ba", false, -1},
                      SolveCase{"random:400:3000:6", "scaled-ab", true, -1},
                      // Wide, its residual too long for a full basis, rows in
                      // equal pairs with different b: the AB-GMRES pilot
                      // cannot meet relres, CGLS goes on to least squares.
                      SolveCase{"pairs:random:1500:9000:4", "cgls", false, -1},
                      // Wide with the full basis, inconsistent, row norms
                      // over three decades: row-scaled AB-GMRES stalls and
                      // plain AB-GMRES goes on from x0.
                      SolveCase{"spread:random:200:900:6", "ab", false, -1, 1e-6}));

TEST(DistLsqEmptyColumns, StayZeroEvenWhenAProcessHoldsOnlyEmptyColumns) {
  // random:40000:3000 without its first 900 columns: with up to four
  // processes the first one's whole column block is empty.
  Problem p = problem("random:40000:3000");
  LocalRows kept;
  kept.m = p.rows.m;
  kept.n = p.rows.n;
  kept.ptr.assign(1, 0);
  for (std::size_t i = 0; i + 1 < p.rows.ptr.size(); ++i) {
    for (long long k = p.rows.ptr[i]; k < p.rows.ptr[i + 1]; ++k) {
      if (p.rows.col[static_cast<std::size_t>(k)] < 900) continue;
      kept.col.push_back(p.rows.col[static_cast<std::size_t>(k)]);
      kept.val.push_back(p.rows.val[static_cast<std::size_t>(k)]);
    }
    kept.ptr.push_back(static_cast<long long>(kept.col.size()));
  }
  const DistOperator A(kept);
  const Segment b(MV_Vector_double(p.b.data(), static_cast<int>(p.b.size())));
  vantra::lsq::LsqOptions options;
  options.tol = 1e-8;
  options.threads = 1;
  const vantra::dist::DistLsqSolver solver(A, options);
  Segment x(A.local_columns(), 0.0);
  vantra::SolveReport report;
  int its = 0;
  solver.solve(b, x, its, report);
  EXPECT_TRUE(vantra::is_converged(report.outcome)) << vantra::status_word(report.outcome);
  EXPECT_LT(vantra::dist::measures(A, b, x).nrel, 1e-8);
  double nonzero = 0.0;
  for (int k = 0; k < x.size(); ++k)
    if (A.first_column() + k < 900 && x[k] != 0.0) nonzero = 1.0;
  EXPECT_EQ(vantra::dist::max_all(nonzero), 0.0) << "an empty column entered x";
}

TEST(DistOperatorRefusal, AProcessWithoutRowsIsRefusedOnEveryProcess) {
  if (size_of() < 2) GTEST_SKIP() << "needs two processes or more";
  // Fewer rows than processes: the last process gets none; every process
  // must throw (none may wait in a collective call for it).
  const Problem p = problem("random:" + std::to_string(size_of() - 1) + ":1:1");
  EXPECT_THROW(DistOperator A(p.rows), std::invalid_argument);
}

}  // namespace
