// The Cholesky factor of the scaled normal matrix: its order, pattern and
// supernodes against a plain elimination of the graph, its limits, and
// M = (A^T A)^-1 (or (A A^T)^-1) with dependent and empty columns dropped.
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <thread>
#include <vector>

#include "common/team_placement.h"
#include "common/vantra_threads.h"
#include "lsq/factor_helper.h"
#include "lsq/lsq_operator.h"
#include "lsq/maps.h"
#include "lsq/min_degree.h"
#include "lsq/normal_factor.h"
#include "lsq/supernodes.h"
#include "lsq/vantralsq.h"
#include "solvers/cgls.h"
#include "tests/lsq/lsq_problems.h"
#include "tests/support/generators.h"
#include "tests/support/triplets.h"

namespace {

using vantra::lsq::FactorLimits;
using vantra::lsq::FactorPattern;
using vantra::lsq::SymmetricPattern;
using vantra_test::Triplets;

// A symmetric pattern kept as neighbour lists.
struct Graph {
  int n = 0;
  std::vector<long long> ptr;
  std::vector<int> adj;
  SymmetricPattern view() const { return {n, ptr.data(), adj.data()}; }
};

// Random edges with probability `density`; vertex 0 joined to every other
// (a dense vertex) when `hub`; the last `isolated` vertices have no edges.
Graph random_graph(int n, double density, bool hub, int isolated, unsigned seed) {
  std::mt19937 gen(seed);
  std::bernoulli_distribution edge(density);
  std::vector<std::vector<char>> a(static_cast<std::size_t>(n),
                                   std::vector<char>(static_cast<std::size_t>(n), 0));
  const int live = n - isolated;
  for (int i = 0; i < live; ++i)
    for (int j = i + 1; j < live; ++j)
      if (edge(gen) || (hub && i == 0))
        a[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] =
            a[static_cast<std::size_t>(j)][static_cast<std::size_t>(i)] = 1;
  Graph g;
  g.n = n;
  g.ptr.push_back(0);
  for (int i = 0; i < n; ++i) {
    // Neighbours in a scrambled order: the lists need not be sorted.
    std::vector<int> row;
    for (int j = 0; j < n; ++j)
      if (a[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)]) row.push_back(j);
    std::shuffle(row.begin(), row.end(), gen);
    g.adj.insert(g.adj.end(), row.begin(), row.end());
    g.ptr.push_back(static_cast<long long>(g.adj.size()));
  }
  return g;
}

// `groups` random vertices (edges with probability `density`), each made
// `copies` twins: joined to each other and to the twins of the group's
// neighbours, so that they have the same neighbours.
Graph twin_graph(int groups, int copies, double density, unsigned seed) {
  const Graph base = random_graph(groups, density, false, 0, seed);
  Graph g;
  g.n = groups * copies;
  g.ptr.push_back(0);
  for (int v = 0; v < g.n; ++v) {
    const int group = v / copies;
    for (int c = 0; c < copies; ++c)
      if (group * copies + c != v) g.adj.push_back(group * copies + c);
    for (long long e = base.ptr[static_cast<std::size_t>(group)];
         e < base.ptr[static_cast<std::size_t>(group) + 1]; ++e)
      for (int c = copies - 1; c >= 0; --c)
        g.adj.push_back(base.adj[static_cast<std::size_t>(e)] * copies + c);
    g.ptr.push_back(static_cast<long long>(g.adj.size()));
  }
  return g;
}

// The 5-point grid of nx x ny vertices: sparse, and much fill.
Graph grid_graph(int nx, int ny) {
  Graph g;
  g.n = nx * ny;
  g.ptr.push_back(0);
  for (int y = 0; y < ny; ++y)
    for (int x = 0; x < nx; ++x) {
      if (x > 0) g.adj.push_back(y * nx + x - 1);
      if (x + 1 < nx) g.adj.push_back(y * nx + x + 1);
      if (y > 0) g.adj.push_back((y - 1) * nx + x);
      if (y + 1 < ny) g.adj.push_back((y + 1) * nx + x);
      g.ptr.push_back(static_cast<long long>(g.adj.size()));
    }
  return g;
}

// The rows of L by eliminating the graph in `order` on a dense boolean
// matrix: column k holds the later vertices joined to the k-th, which then
// join each other.
std::vector<std::vector<int>> eliminated_columns(const Graph& g, const std::vector<int>& order) {
  const std::size_t n = static_cast<std::size_t>(g.n);
  std::vector<int> position(n);
  for (std::size_t k = 0; k < n; ++k)
    position[static_cast<std::size_t>(order[k])] = static_cast<int>(k);
  std::vector<std::vector<char>> a(n, std::vector<char>(n, 0));
  for (int v = 0; v < g.n; ++v)
    for (long long e = g.ptr[static_cast<std::size_t>(v)];
         e < g.ptr[static_cast<std::size_t>(v) + 1]; ++e)
      a[static_cast<std::size_t>(position[static_cast<std::size_t>(v)])][static_cast<std::size_t>(
          position[static_cast<std::size_t>(g.adj[static_cast<std::size_t>(e)])])] = 1;
  std::vector<std::vector<int>> columns(n);
  for (std::size_t k = 0; k < n; ++k) {
    for (std::size_t i = k + 1; i < n; ++i)
      if (a[i][k]) columns[k].push_back(static_cast<int>(i));
    for (const int i : columns[k])
      for (const int j : columns[k])
        if (i != j) a[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = 1;
  }
  return columns;
}

FactorLimits unlimited() {
  FactorLimits l;
  l.max_entries = 1LL << 40;
  l.max_work = 1e300;
  return l;
}

TEST(LsqFactorPattern, MatchesThePlainEliminationForTheNaturalAndTheMinimumDegreeOrder) {
  struct Case {
    const char* name;
    Graph g;
  };
  const Case cases[] = {
      {"sparse", random_graph(60, 0.03, false, 0, 1)},
      {"denser", random_graph(60, 0.12, false, 0, 2)},
      {"dense vertex and isolated ones", random_graph(200, 0.01, true, 7, 3)},
      {"no edges", random_graph(9, 0.0, false, 0, 4)},
      {"twins", twin_graph(40, 3, 0.06, 6)},
      {"dense", random_graph(150, 0.2, false, 0, 7)},
      {"grid, whose new lists outgrow the first room", grid_graph(40, 40)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> natural(static_cast<std::size_t>(c.g.n));
    std::iota(natural.begin(), natural.end(), 0);
    std::vector<int> md;
    ASSERT_TRUE(vantra::lsq::minimum_degree(c.g.view(), unlimited(), &md));
    std::vector<int> sorted = md;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ(sorted, natural) << "not a permutation";
    long long natural_entries = 0, md_entries = 0;
    for (const std::vector<int>* order : {&natural, &md}) {
      FactorPattern p;
      ASSERT_TRUE(vantra::lsq::factor_pattern(c.g.view(), *order, unlimited(), &p));
      const std::vector<std::vector<int>> want = eliminated_columns(c.g, *order);
      ASSERT_EQ(p.ptr.size(), want.size() + 1);
      for (std::size_t k = 0; k < want.size(); ++k) {
        const std::vector<int> got(p.rows.begin() + p.ptr[k], p.rows.begin() + p.ptr[k + 1]);
        ASSERT_EQ(got, want[k]) << "column " << k;
      }
      (order == &md ? md_entries : natural_entries) = static_cast<long long>(p.rows.size());
    }
    // The point of the order: no more fill than the natural one here.
    EXPECT_LE(md_entries, natural_entries);
  }
}

TEST(LsqFactorPattern, GivesUpBeyondItsLimits) {
  const Graph g = random_graph(80, 0.1, false, 0, 5);
  std::vector<int> order;
  ASSERT_TRUE(vantra::lsq::minimum_degree(g.view(), unlimited(), &order));
  FactorPattern full;
  ASSERT_TRUE(vantra::lsq::factor_pattern(g.view(), order, unlimited(), &full));
  const long long entries = static_cast<long long>(full.rows.size());
  double work = 0.0;
  for (std::size_t k = 0; k + 1 < full.ptr.size(); ++k) {
    const double c = static_cast<double>(full.ptr[k + 1] - full.ptr[k]);
    work += c * c;
  }
  FactorLimits tight = unlimited();
  tight.max_entries = entries - 1;
  FactorPattern untouched;
  untouched.rows = {42};
  EXPECT_FALSE(vantra::lsq::factor_pattern(g.view(), order, tight, &untouched));
  EXPECT_EQ(untouched.rows, std::vector<int>{42});
  tight = unlimited();
  tight.max_work = work - 1.0;
  EXPECT_FALSE(vantra::lsq::factor_pattern(g.view(), order, tight, &untouched));
  tight.max_entries = entries;
  tight.max_work = work;
  EXPECT_TRUE(vantra::lsq::factor_pattern(g.view(), order, tight, &untouched));
  tight.max_work = 10.0;
  std::vector<int> none;
  EXPECT_FALSE(vantra::lsq::minimum_degree(g.view(), tight, &none));
}

TEST(LsqSupernodes, HoldEveryColumnsRowsAndExactlyTheLastColumnsBelowThem) {
  struct Case {
    const char* name;
    Graph g;
    bool wide;  // runs of several columns expected
  };
  const Case cases[] = {
      {"sparse", random_graph(60, 0.03, false, 0, 1), false},
      {"dense vertex and isolated ones", random_graph(200, 0.01, true, 7, 3), false},
      {"no edges", random_graph(9, 0.0, false, 0, 4), false},
      {"twins", twin_graph(40, 3, 0.06, 6), true},
      {"dense", random_graph(150, 0.2, false, 0, 7), true},
      {"grid", grid_graph(40, 40), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> order;
    ASSERT_TRUE(vantra::lsq::minimum_degree(c.g.view(), unlimited(), &order));
    const std::vector<std::vector<int>> want = eliminated_columns(c.g, order);
    vantra::lsq::SupernodalPattern p;
    double work = 0.0;
    ASSERT_TRUE(vantra::lsq::supernodal_pattern(c.g.view(), order, unlimited(), &p, &work));
    ASSERT_EQ(p.first.front(), 0);
    ASSERT_EQ(p.first.back(), c.g.n);
    long long entries = 0;
    double want_work = 0.0;
    for (const std::vector<int>& column : want) {
      entries += static_cast<long long>(column.size());
      want_work += static_cast<double>(column.size()) * static_cast<double>(column.size());
    }
    EXPECT_EQ(p.entries, entries);
    EXPECT_EQ(work, want_work);
    int widest = 1;
    for (int s = 0; s < p.supernodes(); ++s) {
      const std::size_t us = static_cast<std::size_t>(s);
      const int s0 = p.first[us], s1 = p.first[us + 1] - 1;
      ASSERT_LE(s0, s1);
      widest = std::max(widest, s1 - s0 + 1);
      const std::vector<int> rows(p.rows.begin() + p.row_ptr[us],
                                  p.rows.begin() + p.row_ptr[us + 1]);
      const std::size_t width = static_cast<std::size_t>(s1 - s0 + 1);
      ASSERT_GE(rows.size(), width);
      for (std::size_t i = 0; i < width; ++i) ASSERT_EQ(rows[i], s0 + static_cast<int>(i));
      const std::vector<int> below(rows.begin() + static_cast<std::ptrdiff_t>(width), rows.end());
      EXPECT_EQ(below, want[static_cast<std::size_t>(s1)]) << "supernode " << s;
      for (int k = s0; k <= s1; ++k)
        for (const int r : want[static_cast<std::size_t>(k)])
          ASSERT_TRUE(r <= s1 || std::binary_search(below.begin(), below.end(), r))
              << "column " << k << " row " << r;
      // The stored lower part, zeros of merged runs included: at most a
      // tenth of it.
      const long long w = static_cast<long long>(width);
      const long long block = w * static_cast<long long>(rows.size()) - w * (w - 1) / 2;
      long long held = 0;
      for (int k = s0; k <= s1; ++k)
        held += static_cast<long long>(want[static_cast<std::size_t>(k)].size()) + 1;
      EXPECT_LE(10 * (block - held), block) << "supernode " << s;
    }
    if (c.wide) {
      EXPECT_GT(widest, 2);
    }
  }
}

TEST(LsqSupernodes, GiveUpBeyondTheirLimits) {
  const Graph g = random_graph(80, 0.1, false, 0, 5);
  std::vector<int> order;
  ASSERT_TRUE(vantra::lsq::minimum_degree(g.view(), unlimited(), &order));
  vantra::lsq::SupernodalPattern full;
  double work = 0.0;
  ASSERT_TRUE(vantra::lsq::supernodal_pattern(g.view(), order, unlimited(), &full, &work));
  vantra::lsq::SupernodalPattern untouched;
  untouched.rows = {42};
  FactorLimits tight = unlimited();
  tight.max_entries = full.entries - 1;
  EXPECT_FALSE(vantra::lsq::supernodal_pattern(g.view(), order, tight, &untouched));
  tight = unlimited();
  tight.max_work = work - 1.0;
  EXPECT_FALSE(vantra::lsq::supernodal_pattern(g.view(), order, tight, &untouched));
  EXPECT_EQ(untouched.rows, std::vector<int>{42});
  tight.max_entries = full.entries;
  tight.max_work = work;
  EXPECT_TRUE(vantra::lsq::supernodal_pattern(g.view(), order, tight, &untouched));
  EXPECT_EQ(untouched.rows, full.rows);
}

double norm(const std::vector<double>& v) {
  double s = 0.0;
  for (const double e : v) s += e * e;
  return std::sqrt(s);
}

// M applied to g.
std::vector<double> applied(const vantra::lsq::NormalFactor& f, const std::vector<double>& g) {
  std::vector<double> out(g.size(), -1.0);
  f.apply(g.data(), out.data());
  return out;
}

TEST(LsqNormalFactor, InvertsTheNormalMatrixOfTallAndWideMatrices) {
  for (const bool columns : {true, false}) {
    SCOPED_TRACE(columns ? "A^T A" : "A A^T");
    const Triplets tall = vantra_test::random_merged_per_column(400, 80, 6, 6);
    const Triplets a = columns ? tall : tall.transposed();
    const CompRow_Mat_double R = vantra_test::to_comprow(a);
    const CompCol_Mat_double C(R);
    const std::vector<double> s =
        columns ? vantra::lsq::reciprocal_column_norms(C) : vantra::lsq::reciprocal_row_norms(R);
    vantra::lsq::NormalFactor f;
    ASSERT_TRUE(f.factor(R, C, columns, s, unlimited()));
    EXPECT_EQ(f.dropped(), 0);
    const int size = columns ? a.n : a.m;
    ASSERT_EQ(f.size(), size);
    for (unsigned seed : {7u, 8u}) {
      const std::vector<double> v = vantra_test::random_vector(size, seed);
      const std::vector<double> g =
          columns ? vantra_test::trans_multiply(a, vantra_test::multiply(a, v))
                  : vantra_test::multiply(a, vantra_test::trans_multiply(a, v));
      const std::vector<double> back = applied(f, g);
      std::vector<double> d(v.size());
      for (std::size_t k = 0; k < d.size(); ++k) d[k] = back[k] - v[k];
      EXPECT_LT(norm(d), 1e-10 * norm(v));
    }
  }
}

TEST(LsqNormalFactor, InvertsTheNormalMatrixOfAGridWhoseFactorHasWideSupernodes) {
  // The 3-D gradient with one node held (a row of its own): the factor of
  // its Laplacian fills into wide dense blocks at the separators.
  Triplets a = lsq_test::gradient_3d(9);
  a.add(a.m++, 0, 1.0);
  const CompRow_Mat_double R = vantra_test::to_comprow(a);
  const CompCol_Mat_double C(R);
  vantra::lsq::NormalFactor f;
  ASSERT_TRUE(f.factor(R, C, true, vantra::lsq::reciprocal_column_norms(C), unlimited()));
  EXPECT_EQ(f.dropped(), 0);
  const std::vector<double> v = vantra_test::random_vector(a.n, 3);
  const std::vector<double> back =
      applied(f, vantra_test::trans_multiply(a, vantra_test::multiply(a, v)));
  std::vector<double> d(v.size());
  for (std::size_t k = 0; k < d.size(); ++k) d[k] = back[k] - v[k];
  EXPECT_LT(norm(d), 1e-8 * norm(v));
}

TEST(LsqNormalFactor, IsNotMadeWhenItsEntriesOverflow) {
  // Entries of 1e160: their products overflow, whatever the scales.
  Triplets a = vantra_test::random_merged_per_column(100, 20, 4, 12);
  for (double& v : a.val) v *= 1e160;
  const CompRow_Mat_double R = vantra_test::to_comprow(a);
  const CompCol_Mat_double C(R);
  vantra::lsq::NormalFactor f;
  EXPECT_FALSE(f.factor(R, C, true, vantra::lsq::reciprocal_column_norms(C), unlimited()));
  EXPECT_EQ(f.size(), 0);
}

TEST(LsqNormalFactor, DropsDependentAndEmptyColumnsAndStillPreconditionsCgls) {
  // Column 7 repeats column 2 times 3 (exactly), column 13 is column 4 plus
  // 1e-7 of column 5 (nearly), column 11 is empty.
  const Triplets base = vantra_test::random_merged_per_column(300, 40, 5, 9);
  Triplets a;
  a.m = base.m;
  a.n = base.n;
  for (std::size_t e = 0; e < base.nnz(); ++e) {
    const int j = base.col[e];
    if (j == 7 || j == 11 || j == 13) continue;
    a.add(base.row[e], j, base.val[e]);
    if (j == 2) a.add(base.row[e], 7, 3.0 * base.val[e]);
    if (j == 4) a.add(base.row[e], 13, base.val[e]);
    if (j == 5) a.add(base.row[e], 13, 1e-7 * base.val[e]);
  }
  const CompRow_Mat_double R = vantra_test::to_comprow(a);
  const vantra::lsq::LsqOperator A(R);
  const std::vector<double> s = vantra::lsq::reciprocal_column_norms(A.columns());
  vantra::lsq::NormalFactor f;
  ASSERT_TRUE(f.factor(R, A.columns(), true, s, unlimited()));
  EXPECT_EQ(f.dropped(), 3);
  // The empty column's entry of M g is zero whatever g.
  const std::vector<double> ones(static_cast<std::size_t>(a.n), 1.0);
  EXPECT_EQ(applied(f, ones)[11], 0.0);
  // CGLS with M reaches a tight tolerance on the true measure in a few
  // steps, the nearly dependent column included.
  for (const double noise : {0.0, 0.3}) {
    SCOPED_TRACE(noise);
    std::vector<double> bv = vantra_test::multiply(a, vantra_test::random_vector(a.n, 10));
    const std::vector<double> extra = vantra_test::random_vector(a.m, 11);
    for (std::size_t i = 0; i < bv.size(); ++i) bv[i] += noise * extra[i];
    const MV_Vector_double b(bv.data(), a.m);
    MV_Vector_double x(a.n, 0.0);
    int iterations = 50;
    double tol = 1e-12, time = 0.0;
    const int ret =
        vantra::gmres_detail::cgls(A, x, b, f, vantra::gmres_detail::CglsTest::Normal, iterations,
                                   tol, time, vantra::gmres_detail::millisecond_clock(), nullptr);
    EXPECT_EQ(ret, 0);
    EXPECT_LE(iterations, 12);
    const std::vector<double> xv(x.data(), x.data() + x.size());
    std::vector<double> r = vantra_test::multiply(a, xv);
    for (std::size_t i = 0; i < r.size(); ++i) r[i] = bv[i] - r[i];
    EXPECT_LT(norm(vantra_test::trans_multiply(a, r)),
              1e-12 * norm(vantra_test::trans_multiply(a, bv)));
    EXPECT_EQ(xv[11], 0.0);
  }
}

// nrel = ||A^T (b - A x)|| / ||A^T b||, recomputed.
double nrel(const Triplets& a, const std::vector<double>& b, const std::vector<double>& x) {
  std::vector<double> r = vantra_test::multiply(a, x);
  for (std::size_t i = 0; i < r.size(); ++i) r[i] = b[i] - r[i];
  return norm(vantra_test::trans_multiply(a, r)) / norm(vantra_test::trans_multiply(a, b));
}

// One solve with `solver` from x0 = 0: what it returns and reports, and x's
// recomputed nrel.
struct Solved {
  int ret = 0;
  int iterations = 0;
  std::size_t history = 0;
  vantra::lsq::LsqMethod used = vantra::lsq::LsqMethod::None;
  double nrel = 0.0;
};

Solved solve_once(const vantra::lsq::LsqSolver& solver, const Triplets& a,
                  const std::vector<double>& bv) {
  const MV_Vector_double b(bv.data(), static_cast<int>(bv.size()));
  MV_Vector_double x(a.n, 0.0);
  double estimate = 0.0;
  vantra::SolveReport report;
  Solved s;
  s.ret = solver.solve(b, x, s.iterations, estimate, report, &s.used);
  s.history = report.history.size();
  s.nrel = nrel(a, bv, std::vector<double>(x.data(), x.data() + x.size()));
  return s;
}

TEST(LsqNormalFactor, TheSolverMakesItAfterThePilotAndReusesItForTheNextRightHandSide) {
  const Triplets a = lsq_test::second_differences(1000, 2, 1e-3);
  const CompRow_Mat_double R = vantra_test::to_comprow(a);
  const vantra::lsq::LsqSolver solver(R, vantra::lsq::LsqOptions{});
  ASSERT_TRUE(solver.plan().factor);
  for (unsigned seed : {11u, 12u}) {
    SCOPED_TRACE(seed);
    const Solved s = solve_once(solver, a, lsq_test::right_hand_side(a, 0.1, seed));
    EXPECT_EQ(s.ret, 0);
    EXPECT_EQ(s.used, vantra::lsq::LsqMethod::FactoredCGLS);
    EXPECT_EQ(s.history, static_cast<std::size_t>(s.iterations));
    // The first solve runs the pilot and makes the factor at its first try,
    // a step or two before the end; the second starts with the factor.
    if (seed == 11u) {
      EXPECT_GT(s.iterations, vantra::lsq::kFactorPilot);
      EXPECT_LE(s.iterations, vantra::lsq::kFactorPilot + 3);
    } else {
      EXPECT_LE(s.iterations, 3);
    }
    EXPECT_LT(s.nrel, 1e-6);
  }
  // The first try takes more columns than the small problems have (banded,
  // so the factor is cheap while CGLS would need hundreds of steps).
  {
    const Triplets big = lsq_test::second_differences(12000, 2, 1e-3);
    const CompRow_Mat_double B = vantra_test::to_comprow(big);
    const vantra::lsq::LsqSolver large(B, vantra::lsq::LsqOptions{});
    const Solved s = solve_once(large, big, lsq_test::right_hand_side(big, 0.1, 14));
    EXPECT_EQ(s.used, vantra::lsq::LsqMethod::FactoredCGLS);
    EXPECT_LE(s.iterations, vantra::lsq::kFactorPilot + 3);
    EXPECT_LT(s.nrel, 1e-6);
  }
  // A memory budget too small for the factor's entries leaves the solve to
  // column-scaled CGLS (which does not reach 1e-6 here within its limit).
  vantra::lsq::LsqOptions small;
  small.memory_limit = 64.0 * 1024;
  const vantra::lsq::LsqSolver tight(R, small);
  const Solved s = solve_once(tight, a, lsq_test::right_hand_side(a, 0.1, 13));
  EXPECT_EQ(s.used, vantra::lsq::LsqMethod::ScaledCGLS);
}

// A factor made at a later try: on a helper thread when the process may use
// several (2 and 7 here) and on the solve's own with one, the same steps and
// the same bits; the next right-hand side starts with it. Before them, a
// smooth b converges without the factor (after the helper's analysis, which
// the next solve then takes up).
TEST(LsqNormalFactor, ALaterTryGivesTheSameBitsWithAndWithoutTheHelper) {
  const Triplets a = lsq_test::blur(2000, 16, 1e-2);
  const CompRow_Mat_double R = vantra_test::to_comprow(a);
  std::vector<double> smooth(static_cast<std::size_t>(a.n));
  for (std::size_t j = 0; j < smooth.size(); ++j)
    smooth[j] = std::sin(32.0 * M_PI * static_cast<double>(j) / static_cast<double>(a.n));
  const std::vector<double> smooth_b = vantra_test::multiply(a, smooth);
  std::vector<std::vector<double>> first;
  for (int threads : {1, 2, 7}) {
    SCOPED_TRACE(threads);
    vantra::set_thread_count(threads);
    const vantra::lsq::LsqSolver solver(R, vantra::lsq::LsqOptions{});
    ASSERT_FALSE(solver.op().threaded());
    std::vector<std::vector<double>> xs;
    for (unsigned seed : {0u, 21u, 22u}) {
      const std::vector<double> bv =
          seed == 0u ? smooth_b : lsq_test::right_hand_side(a, 0.1, seed);
      const MV_Vector_double b(bv.data(), static_cast<int>(bv.size()));
      MV_Vector_double x(a.n, 0.0);
      int iterations = 0;
      double estimate = 0.0;
      vantra::SolveReport report;
      vantra::lsq::LsqMethod used = vantra::lsq::LsqMethod::None;
      EXPECT_EQ(solver.solve(b, x, iterations, estimate, report, &used), 0);
      xs.emplace_back(x.data(), x.data() + x.size());
      EXPECT_LT(nrel(a, bv, xs.back()), 1e-6);
      if (seed == 0u) {
        EXPECT_EQ(used, vantra::lsq::LsqMethod::ScaledCGLS);
        EXPECT_GT(iterations, 2 * vantra::lsq::kFactorLaterTry);
        continue;
      }
      EXPECT_EQ(used, vantra::lsq::LsqMethod::FactoredCGLS);
      if (seed == 21u) {
        EXPECT_GT(iterations, vantra::lsq::kFactorLaterTry);
      } else {
        EXPECT_LE(iterations, 3);
      }
    }
    if (first.empty()) {
      first = xs;
    } else {
      for (std::size_t k = 0; k < xs.size(); ++k)
        for (std::size_t j = 0; j < xs[k].size(); ++j)
          ASSERT_EQ(xs[k][j], first[k][j]) << "solve " << k << ", entry " << j;
    }
  }
  vantra::set_thread_count(0);
}

// The helper answers as the factor would: an analysis within a search limit
// exactly when analyse() within that limit makes one, and the same factor.
// Ended while it works, it stops and lets go of everything (checked under
// the sanitizers).
TEST(LsqNormalFactor, TheHelperAnswersAsTheFactorAndStopsWhenEnded) {
  const Triplets a = lsq_test::blur(2000, 16, 1e-2);
  const CompRow_Mat_double R = vantra_test::to_comprow(a);
  const CompCol_Mat_double C(R);
  const std::vector<double> s = vantra::lsq::reciprocal_column_norms(R);
  FactorLimits unlimited;
  unlimited.max_entries = 1LL << 40;
  unlimited.max_work = HUGE_VAL;
  vantra::lsq::NormalFactor reference;
  ASSERT_TRUE(reference.factor(R, C, true, s, unlimited));
  const double needed = reference.search_work();
  for (double limit : {0.5 * needed, needed, 2.0 * needed}) {
    SCOPED_TRACE(limit);
    vantra::lsq::NormalFactor alone;
    FactorLimits limits = unlimited;
    limits.max_work = limit;
    const bool analysed = alone.analyse(R, C, true, s, limits);
    vantra::lsq::FactorHelper helper(R, C, true, s, unlimited);
    EXPECT_EQ(helper.analysed_within(limit), analysed);
    EXPECT_TRUE(helper.analysed_within(needed));
    EXPECT_EQ(helper.numeric_work(), reference.numeric_work());
    vantra::lsq::NormalFactor taken;
    ASSERT_TRUE(helper.take(&taken));
    std::vector<double> g(static_cast<std::size_t>(a.n)), y1(g.size()), y2(g.size());
    for (std::size_t j = 0; j < g.size(); ++j) g[j] = std::sin(static_cast<double>(j));
    reference.apply(g.data(), y1.data());
    taken.apply(g.data(), y2.data());
    EXPECT_EQ(y1, y2);
  }
  // Ended at once, and after its analysis.
  { vantra::lsq::FactorHelper helper(R, C, true, s, unlimited); }
  {
    vantra::lsq::FactorHelper helper(R, C, true, s, unlimited);
    EXPECT_TRUE(helper.analysed_within(needed));
  }
}

// The helper thread moves off the processor of the thread that made it, then
// takes its own mask back: it may not stay bound to one processor (one that
// other work may come to hold), whatever mask it starts with.
TEST(LsqNormalFactor, TheHelperLeavesItsMakersProcessorWithItsMaskKept) {
  cpu_set_t all;
  CPU_ZERO(&all);
  ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof all, &all), 0);
  cpu_set_t first;
  CPU_ZERO(&first);
  for (int c = 0; c < CPU_SETSIZE; ++c)
    if (CPU_ISSET(c, &all)) {
      CPU_SET(c, &first);
      break;
    }
  // The whole mask, one processor (nowhere else to go), and no processor known.
  const cpu_set_t* masks[] = {&all, &first, &all};
  for (int k = 0; k < 3; ++k) {
    SCOPED_TRACE(k);
    std::thread t([&, k] {
      const cpu_set_t& mask = *masks[k];
      ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof mask, &mask), 0);
      vantra::leave_processor(k == 2 ? -1 : vantra::current_processor());
      cpu_set_t after;
      CPU_ZERO(&after);
      ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof after, &after), 0);
      EXPECT_TRUE(CPU_EQUAL(&after, &mask));
    });
    t.join();
  }
}

}  // namespace
