// CompCol_LLGrevPreconditioner_double: construction against the dense
// step-by-step oracle (bit for bit), the hand-checkable cases, application,
// accessors, copying and the default object.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "common/memory_budget.h"
#include "precond/fill_bound.h"
#include "precond/llgrev_double.h"
#include "tests/grev/grev_oracle.h"
#include "tests/support/generators.h"
#include "tests/support/corpus_list.h"
#include "tests/support/matrix_files.h"
#include "tests/support/triplets.h"

namespace {

using grev_test::OracleFactors;
using vantra_test::Triplets;
using Grev = CompCol_LLGrevPreconditioner_double;

template <class T>
struct Freed {
  T* p;
  explicit Freed(T* q) : p(q) {}
  ~Freed() { std::free(p); }
};

// First position where a and b differ bitwise, or -1.
template <class T>
long long first_difference(const T* a, const T* b, long long count) {
  for (long long k = 0; k < count; ++k)
    if (std::memcmp(a + k, b + k, sizeof(T)) != 0) return k;
  return -1;
}

// Every accessor of P against the oracle's arrays, at full capacity.
void expect_same_factors(const Grev& P, const OracleFactors& f, const std::string& what) {
  SCOPED_TRACE(what);
  const int m = P.get_dims()[0], n = P.get_dims()[1];
  ASSERT_EQ(P.get_breakdown(), f.stopped ? 1 : 0);
  const long long tri = static_cast<long long>(n) * (n + 1) / 2;
  Freed<double> D(P.get_D_val());
  Freed<double> Zv(P.get_Z_val());
  Freed<int> Zr(P.get_Z_rowind());
  Freed<int> Zp(P.get_Z_colptr());
  ASSERT_NE(D.p, nullptr);
  ASSERT_NE(Zv.p, nullptr);
  ASSERT_NE(Zr.p, nullptr);
  ASSERT_NE(Zp.p, nullptr);
  EXPECT_EQ(P.get_Z_nz(), f.Znz);
  if (f.stopped) return;  // D, Z and V after column 0 are not read
  EXPECT_EQ(first_difference(D.p, f.D.data(), n), -1);
  EXPECT_EQ(first_difference(Zp.p, f.Zptr.data(), n + 1), -1);
  EXPECT_EQ(first_difference(Zv.p, f.Zval.data(), tri), -1);
  EXPECT_EQ(first_difference(Zr.p, f.Zrow.data(), tri), -1);
  const long long rect = static_cast<long long>(n) * m;
  Freed<double> Vv(P.get_V_val());
  Freed<int> Vr(P.get_V_rowind());
  Freed<int> Vp(P.get_V_colptr());
  ASSERT_NE(Vv.p, nullptr);
  ASSERT_NE(Vr.p, nullptr);
  ASSERT_NE(Vp.p, nullptr);
  EXPECT_EQ(P.get_V_nz(), f.Vnz);
  EXPECT_EQ(first_difference(Vp.p, f.Vptr.data(), n + 1), -1);
  EXPECT_EQ(first_difference(Vv.p, f.Vval.data(), rect), -1);
  EXPECT_EQ(first_difference(Vr.p, f.Vrow.data(), rect), -1);
}

void expect_matches_oracle(const CompCol_Mat_double& C, double droptol, double deptol,
                           const std::string& what, int maxfill = 0) {
  double elapsed = -1.0;
  const Grev P(C, droptol, deptol, elapsed, maxfill);
  const OracleFactors f = grev_test::dense_greville(C, droptol, deptol, maxfill);
  expect_same_factors(P, f, what);
}

// Every column of Z within p entries and every column of V within p times
// the largest entry count of a column of C.
void expect_within_bound(const Grev& P, const CompCol_Mat_double& C, int p) {
  const int n = P.get_dims()[1];
  int cmax = 0;
  for (int j = 0; j < n; ++j) cmax = std::max(cmax, C.col_ptr(j + 1) - C.col_ptr(j));
  Freed<int> Zp(P.get_Z_colptr()), Vp(P.get_V_colptr());
  for (int j = 0; j < n; ++j) {
    EXPECT_LE(Zp.p[j + 1] - Zp.p[j], p) << "Z column " << j;
    EXPECT_LE(Vp.p[j + 1] - Vp.p[j], p * cmax) << "V column " << j;
  }
}

// Dense M = Z D V^T (n x m, column-major) from the accessors.
std::vector<double> dense_m(const Grev& P) {
  const int m = P.get_dims()[0], n = P.get_dims()[1];
  Freed<double> D(P.get_D_val()), Zv(P.get_Z_val()), Vv(P.get_V_val());
  Freed<int> Zr(P.get_Z_rowind()), Zp(P.get_Z_colptr()), Vr(P.get_V_rowind()),
      Vp(P.get_V_colptr());
  std::vector<double> M(static_cast<std::size_t>(n) * m, 0.0);
  for (int k = 0; k < n; ++k)
    for (int a = Zp.p[k]; a < Zp.p[k + 1]; ++a)
      for (int b = Vp.p[k]; b < Vp.p[k + 1]; ++b)
        M[static_cast<std::size_t>(Vr.p[b]) * n + Zr.p[a]] += Zv.p[a] * D.p[k] * Vv.p[b];
  return M;
}

Triplets from_dense(int m, int n, const std::vector<double>& rowmajor) {
  Triplets t;
  t.m = m;
  t.n = n;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < m; ++i)
      if (rowmajor[static_cast<std::size_t>(i) * n + j] != 0.0)
        t.add(i, j, rowmajor[static_cast<std::size_t>(i) * n + j]);
  return t;
}

// ---- hand-checkable cases ---------------------------------------------------

TEST(LLGrevConstruction, WorkedExampleGivesTheInverse) {
  const CompCol_Mat_double C = vantra_test::to_compcol(from_dense(2, 2, {1, 1, 0, 1}));
  double elapsed = -1.0;
  const Grev P(C, 0.01, 1e-6, elapsed);
  EXPECT_GE(elapsed, 0.0);
  EXPECT_EQ(P.get_breakdown(), 0);
  EXPECT_EQ(P.get_Z_nz(), 3);
  EXPECT_EQ(P.get_V_nz(), 2);
  EXPECT_EQ(P.get_dims()[0], 2);
  EXPECT_EQ(P.get_dims()[1], 2);
  Freed<double> D(P.get_D_val()), Zv(P.get_Z_val()), Vv(P.get_V_val());
  Freed<int> Zr(P.get_Z_rowind()), Zp(P.get_Z_colptr()), Vr(P.get_V_rowind()),
      Vp(P.get_V_colptr());
  EXPECT_EQ(std::vector<double>(D.p, D.p + 2), (std::vector<double>{1, 1}));
  EXPECT_EQ(std::vector<double>(Zv.p, Zv.p + 3), (std::vector<double>{1, -1, 1}));
  EXPECT_EQ(std::vector<int>(Zr.p, Zr.p + 3), (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(std::vector<int>(Zp.p, Zp.p + 3), (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(std::vector<double>(Vv.p, Vv.p + 4), (std::vector<double>{1, 1, 0, 0}));
  EXPECT_EQ(std::vector<int>(Vr.p, Vr.p + 4), (std::vector<int>{0, 1, 0, 0}));
  EXPECT_EQ(std::vector<int>(Vp.p, Vp.p + 3), (std::vector<int>{0, 1, 2}));
  // solve(x) = (x0 - x1, x1), trans_solve(x) = (x0, x1 - x0).
  const double xs[2] = {3.0, 5.0};
  const MV_Vector_double x(xs, 2);
  const MV_Vector_double s = P.solve(x), t = P.trans_solve(x), b = P.Bsolve(C, x);
  EXPECT_EQ(s[0], -2.0);
  EXPECT_EQ(s[1], 5.0);
  EXPECT_EQ(t[0], 3.0);
  EXPECT_EQ(t[1], 2.0);
  EXPECT_EQ(b[0], -2.0);  // square: solve
  EXPECT_EQ(b[1], 5.0);
}

TEST(LLGrevConstruction, SingleColumnKeepsEntriesAboveTheFloor) {
  Triplets t;
  t.m = 4;
  t.n = 1;
  t.add(0, 0, 2.0);
  t.add(1, 0, 1e-17);
  t.add(3, 0, -1.0);
  const CompCol_Mat_double C = vantra_test::to_compcol(t);
  double elapsed = 0.0;
  const Grev P(C, 0.001, 1e-6, elapsed);
  EXPECT_EQ(P.get_Z_nz(), 1);
  EXPECT_EQ(P.get_V_nz(), 2);
  Freed<double> D(P.get_D_val()), Vv(P.get_V_val());
  Freed<int> Vr(P.get_V_rowind());
  const double nrm = std::sqrt(4.0 + 1e-34 + 1.0);
  EXPECT_EQ(D.p[0], 1.0 / (nrm * nrm));
  EXPECT_EQ(Vv.p[0], 2.0);
  EXPECT_EQ(Vv.p[1], -1.0);
  EXPECT_EQ(Vr.p[1], 3);
  expect_matches_oracle(C, 0.001, 1e-6, "n = 1");
}

// Orthogonal columns of norm 1 and 2: Z = I, D = 1/||c_i||^2 and V = C while
// deptol*sqrt(O) < 1; from there on a column is dependent with D = 1 and an
// empty V column.
TEST(LLGrevConstruction, OrthogonalColumnsFollowTheDeptolThreshold) {
  Triplets t;
  t.m = 5;
  t.n = 5;
  for (int j = 0; j < 5; ++j) t.add(j, j, j % 2 == 0 ? 1.0 : 2.0);
  const CompCol_Mat_double C = vantra_test::to_compcol(t);
  // Orthogonal columns: |C z_i| = |c_i|, independent while 1 > deptol sqrt(i).
  // deptol = 1/sqrt(3.5) makes column 3 independent and column 4 dependent,
  // whatever the column norms.
  const double deptol = 1.0 / std::sqrt(3.5);
  double elapsed = 0.0;
  const Grev P(C, 0.001, deptol, elapsed);
  EXPECT_EQ(P.get_Z_nz(), 5);
  Freed<double> D(P.get_D_val());
  Freed<int> Vp(P.get_V_colptr());
  const std::vector<double> want_d = {1.0, 0.25, 1.0, 0.25, 1.0};
  const std::vector<int> want_vp = {0, 1, 2, 3, 4, 4};
  EXPECT_EQ(std::vector<double>(D.p, D.p + 5), want_d);
  EXPECT_EQ(std::vector<int>(Vp.p, Vp.p + 6), want_vp);
  expect_matches_oracle(C, 0.001, deptol, "orthogonal");

  // With a small deptol all are independent and solve gives (c_j^T x)/||c_j||^2.
  const Grev Q(C, 0.001, 1e-6, elapsed);
  const double xs[5] = {1, 2, 3, 4, 5};
  const MV_Vector_double y = Q.solve(MV_Vector_double(xs, 5));
  const std::vector<double> want = {1.0, 1.0, 3.0, 2.0, 5.0};
  for (int j = 0; j < 5; ++j) EXPECT_DOUBLE_EQ(y[j], want[j]) << j;
}

TEST(LLGrevConstruction, TwoEqualColumnsGiveThePseudoInverse) {
  // c = (1, 2, 0, 3): C^+ has both rows c^T / (2 ||c||^2).
  Triplets t;
  t.m = 4;
  t.n = 2;
  for (int j = 0; j < 2; ++j) {
    t.add(0, j, 1.0);
    t.add(1, j, 2.0);
    t.add(3, j, 3.0);
  }
  const CompCol_Mat_double C = vantra_test::to_compcol(t);
  double elapsed = 0.0;
  const Grev P(C, 0.1, 1e-6, elapsed);
  Freed<double> D(P.get_D_val());
  EXPECT_DOUBLE_EQ(D.p[1], 0.5);
  const std::vector<double> M = dense_m(P);
  const double c[4] = {1, 2, 0, 3};
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 2; ++k) EXPECT_NEAR(M[static_cast<std::size_t>(r) * 2 + k], c[r] / 28.0, 1e-15);
  expect_matches_oracle(C, 0.1, 1e-6, "equal columns");
}

TEST(LLGrevConstruction, DroptolOneKeepsNoOffDiagonalAndZeroKeepsAll) {
  const Triplets t = vantra_test::random_merged_per_column(12, 8, 4, 11u);
  const CompCol_Mat_double C = vantra_test::to_compcol(t);
  double elapsed = 0.0;
  const Grev one(C, 1.0, 1e-6, elapsed);
  EXPECT_EQ(one.get_Z_nz(), 8);
  const Grev zero(C, 0.0, 1e-6, elapsed);
  const OracleFactors f = grev_test::dense_greville(C, 0.0, 1e-6);
  expect_same_factors(zero, f, "droptol 0");
  // With droptol 0 the stored off-diagonal entries are exactly the nonzero y.
  for (int k = 0; k < f.Znz; ++k) EXPECT_NE(f.Zval[k], 0.0);
  EXPECT_GT(zero.get_Z_nz(), 8);
}

TEST(LLGrevConstruction, DeptolZeroMakesColumnsWithNonzeroUIndependent) {
  // Column 2 = column 0 + column 1 exactly, so C z_2 vanishes only to rounding.
  const CompCol_Mat_double C = vantra_test::to_compcol(from_dense(3, 3, {1, 0, 1, 0, 1, 1, 1, 1, 2}));
  double elapsed = 0.0;
  const Grev P(C, 0.0, 0.0, elapsed);
  const OracleFactors f = grev_test::dense_greville(C, 0.0, 0.0);
  expect_same_factors(P, f, "deptol 0");
  // Every column whose V column is nonempty is independent; a dependent column
  // under deptol 0 has u = 0 up to 1e-16.
  Freed<double> D(P.get_D_val());
  for (int j = 0; j < 3; ++j) EXPECT_GT(D.p[j], 0.0);
}

TEST(LLGrevConstruction, StopsAtANearlyZeroFirstColumn) {
  for (double first : {0.0, 1e-10}) {
    Triplets t;
    t.m = 3;
    t.n = 2;
    if (first != 0.0) t.add(1, 0, first);
    t.add(0, 1, 1.0);
    const CompCol_Mat_double C = vantra_test::to_compcol(t);
    double elapsed = -7.0;
    const Grev P(C, 0.001, 1e-6, elapsed);
    EXPECT_EQ(P.get_breakdown(), 1) << first;
    EXPECT_EQ(elapsed, -7.0);
    EXPECT_EQ(P.get_V_nz(), 0);
    EXPECT_EQ(P.get_Z_nz(), 0);
    Freed<double> Zv(P.get_Z_val());
    Freed<int> Vp(P.get_V_colptr());
    ASSERT_NE(Zv.p, nullptr);
    EXPECT_EQ(Zv.p[2], 0.0);  // capacity n(n+1)/2 = 3, all zero
    expect_matches_oracle(C, 0.001, 1e-6, "stopped");
  }
}

TEST(LLGrevConstruction, LaterZeroColumnIsDependentWithAnEmptyVColumn) {
  Triplets t;
  t.m = 3;
  t.n = 3;
  t.add(0, 0, 1.0);
  t.add(1, 2, 1.0);
  const CompCol_Mat_double C = vantra_test::to_compcol(t);
  double elapsed = 0.0;
  const Grev P(C, 0.001, 1e-6, elapsed);
  Freed<double> D(P.get_D_val());
  Freed<int> Vp(P.get_V_colptr());
  EXPECT_EQ(D.p[1], 1.0);
  EXPECT_EQ(Vp.p[1], Vp.p[2]);
  expect_matches_oracle(C, 0.001, 1e-6, "zero column");
}

TEST(LLGrevConstruction, NoColumnGivesEmptyFactors) {
  const CompCol_Mat_double C = vantra_test::to_compcol(Triplets{4, 0, {}, {}, {}});
  double elapsed = -1.0;
  const Grev P(C, 0.001, 1e-6, elapsed);
  EXPECT_EQ(P.get_breakdown(), 0);
  EXPECT_EQ(P.get_dims()[0], 4);
  EXPECT_EQ(P.get_dims()[1], 0);
  const MV_Vector_double x(4, 1.0);
  EXPECT_EQ(P.solve(x).size(), 0);
}

// ---- randomised comparisons with the oracle ---------------------------------

struct RandomCase {
  int m, n, per_col;
  std::uint32_t seed;
  double droptol, deptol;
  int repeat;  // every repeat-th column is a combination of two earlier ones (0: none)
};

void PrintTo(const RandomCase& c, std::ostream* os) {
  *os << c.m << "x" << c.n << " seed " << c.seed << " droptol " << c.droptol << " deptol " << c.deptol
      << " repeat " << c.repeat;
}

class LLGrevRandom : public ::testing::TestWithParam<RandomCase> {};

TEST_P(LLGrevRandom, MatchesTheDenseStepsBitForBit) {
  const RandomCase c = GetParam();
  std::printf("seed %u  %d x %d\n", c.seed, c.m, c.n);
  Triplets t = vantra_test::random_merged_per_column(c.m, c.n, c.per_col, c.seed);
  if (c.repeat > 0) {
    // Replace columns by sums of two earlier columns (rank deficiency).
    Triplets u;
    u.m = t.m;
    u.n = t.n;
    for (std::size_t k = 0; k < t.val.size(); ++k)
      if (t.col[k] < 2 || t.col[k] % c.repeat != 0) u.add(t.row[k], t.col[k], t.val[k]);
    for (int j = 2; j < t.n; ++j)
      if (j % c.repeat == 0)
        for (std::size_t k = 0; k < t.val.size(); ++k)
          if (t.col[k] == j / 2 || t.col[k] == j - 1) u.add(t.row[k], j, 0.5 * t.val[k]);
    t = u;
  }
  const CompCol_Mat_double C = vantra_test::to_compcol(t);
  expect_matches_oracle(C, c.droptol, c.deptol, "random");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LLGrevRandom,
    ::testing::Values(RandomCase{30, 20, 3, 1u, 0.001, 1e-6, 0}, RandomCase{20, 30, 3, 2u, 0.01, 1e-6, 0},
                      RandomCase{40, 40, 2, 3u, 0.0, 1e-6, 0}, RandomCase{50, 35, 4, 4u, 0.1, 1e-6, 0},
                      RandomCase{60, 40, 3, 5u, 0.001, 1e-6, 3}, RandomCase{60, 40, 3, 6u, 0.0, 1e-3, 4},
                      RandomCase{25, 60, 5, 7u, 0.001, 0.5, 0}, RandomCase{80, 50, 2, 8u, 1.0, 1e-6, 0},
                      RandomCase{200, 120, 4, 9u, 0.001, 1e-6, 5}, RandomCase{15, 15, 15, 10u, 0.0, 0.0, 0},
                      // Out-of-range tolerances (the commands refuse them): a
                      // negative droptol keeps every position, zeros included; a
                      // negative deptol makes every column independent.
                      RandomCase{30, 20, 3, 12u, -1.0, 1e-6, 4}, RandomCase{30, 20, 3, 13u, 0.001, -1.0, 4}));

TEST(LLGrevConstruction, UnsortedAndRepeatedColumnEntriesMatchTheOracle) {
  Triplets t;
  t.m = 5;
  t.n = 4;
  const int rows[] = {3, 0, 2, 0, 4, 1, 3, 2, 0, 4, 1};
  const int cols[] = {0, 0, 1, 1, 1, 2, 2, 3, 3, 3, 3};
  for (int k = 0; k < 11; ++k) t.add(rows[k], cols[k], 1.0 + 0.25 * k);
  t.add(2, 1, -0.5);  // a repeated position in column 1
  expect_matches_oracle(vantra_test::to_compcol(t), 0.001, 1e-6, "unsorted");
}

// More than 1000 dependent columns: the store grows; columns repeat a scaled
// copy of one of the first 12 columns plus a tiny perturbation-free
// combination, so every column from 12 on is dependent.
TEST(LLGrevConstruction, MoreThanAThousandDependentColumnsMatchTheOracle) {
  const std::uint32_t seed = 1234u;
  std::printf("seed %u\n", seed);
  const Triplets base = vantra_test::random_merged_per_column(12, 12, 4, seed);
  Triplets t;
  t.m = 12;
  t.n = 1100;
  for (int j = 0; j < t.n; ++j) {
    const int b = j % 12;
    const double scale = 1.0 + (j / 12) * 0.125;
    for (std::size_t k = 0; k < base.val.size(); ++k)
      if (base.col[k] == b) t.add(base.row[k], j, scale * base.val[k]);
  }
  const CompCol_Mat_double C = vantra_test::to_compcol(t);
  double elapsed = 0.0;
  const Grev P(C, 0.0, 1e-6, elapsed);
  const OracleFactors f = grev_test::dense_greville(C, 0.0, 1e-6);
  EXPECT_GT(f.dependent, 1000);
  expect_same_factors(P, f, "1000+ dependent");
}

// ---- fill bound, scale and memory -------------------------------------------

// Random m x n with `per_col` entries per column; every repeat-th column
// (from 2 on) replaced by half the sum of two earlier ones (0: none).
Triplets deficient(int m, int n, int per_col, std::uint32_t seed, int repeat) {
  Triplets t = vantra_test::random_merged_per_column(m, n, per_col, seed);
  if (repeat == 0) return t;
  Triplets u;
  u.m = t.m;
  u.n = t.n;
  for (std::size_t k = 0; k < t.val.size(); ++k)
    if (t.col[k] < 2 || t.col[k] % repeat != 0) u.add(t.row[k], t.col[k], t.val[k]);
  for (int j = 2; j < t.n; ++j)
    if (j % repeat == 0)
      for (std::size_t k = 0; k < t.val.size(); ++k)
        if (t.col[k] == j / 2 || t.col[k] == j - 1) u.add(t.row[k], j, 0.5 * t.val[k]);
  return u;
}

TEST(LLGrevFillBound, MatchesTheDenseStepsUnderTheBound) {
  const struct {
    int m, n, per_col;
    std::uint32_t seed;
    double droptol, deptol;
    int repeat;
  } cases[] = {{60, 40, 3, 21u, 0.001, 1e-6, 0}, {60, 40, 3, 22u, 0.0, 1e-3, 3},
               {30, 50, 4, 23u, 0.01, 1e-6, 0},  {80, 60, 2, 24u, 0.001, 1e-6, 4}};
  int bitten = 0;
  for (const auto& c : cases) {
    const CompCol_Mat_double C = vantra_test::to_compcol(deficient(c.m, c.n, c.per_col, c.seed, c.repeat));
    for (int p : {2, 3, 6}) {
      const std::string what = "seed " + std::to_string(c.seed) + " maxfill " + std::to_string(p);
      expect_matches_oracle(C, c.droptol, c.deptol, what, p);
      double elapsed = 0.0;
      const Grev P(C, c.droptol, c.deptol, elapsed, p);
      EXPECT_EQ(P.get_fill_bound(), p);
      bitten += P.get_fill_bound_applied();
      expect_within_bound(P, C, p);
      EXPECT_EQ(P.get_stored_entries(),
                static_cast<long long>(P.get_Z_nz()) + P.get_V_nz() + c.n);
    }
  }
  EXPECT_GE(bitten, 10);  // of 12
}

TEST(LLGrevFillBound, OneGivesTheDiagonalAndNTheUnboundedFactor) {
  const Triplets t = vantra_test::random_merged_per_column(60, 30, 4, 31u);
  const CompCol_Mat_double C = vantra_test::to_compcol(t);
  double elapsed = 0.0;
  const Grev one(C, 0.001, 1e-6, elapsed, 1);
  EXPECT_EQ(one.get_fill_bound_applied(), 1);
  EXPECT_EQ(one.get_Z_nz(), 30);
  // Z = I: every column independent with v_j = c_j and D = 1/|c_j|^2, so
  // solve(x) = (c_j^T x / |c_j|^2)_j.
  const MV_Vector_double x(vantra_test::random_vector(60, 32u).data(), 60);
  const MV_Vector_double y = one.solve(x);
  for (int j = 0; j < 30; ++j) {
    double cx = 0.0, cc = 0.0;
    for (int p = C.col_ptr(j); p < C.col_ptr(j + 1); ++p) {
      cx += C.val(p) * x[C.row_ind(p)];
      cc += C.val(p) * C.val(p);
    }
    EXPECT_NEAR(y[j], cx / cc, 1e-13 * (1.0 + std::fabs(cx / cc))) << j;
  }
  const Grev full(C, 0.001, 1e-6, elapsed, 30);
  EXPECT_EQ(full.get_fill_bound_applied(), 0);
  expect_same_factors(full, grev_test::dense_greville(C, 0.001, 1e-6), "maxfill n");
  const Grev dflt(C, 0.001, 1e-6, elapsed);
  EXPECT_EQ(dflt.get_fill_bound(), 30);  // small problems are not bounded
  expect_same_factors(dflt, grev_test::dense_greville(C, 0.001, 1e-6), "default");
}

// The factors of s C: Z and the classes of the columns as for C; D and V
// scaled (independent column: D/s^2 and s v; dependent: D and v/s), exactly
// when s is a power of two.
TEST(LLGrevScale, ScaledMatrixGivesTheSameDecisions) {
  const Triplets t = deficient(60, 40, 3, 41u, 4);
  const CompCol_Mat_double C = vantra_test::to_compcol(t);
  double elapsed = 0.0;
  const Grev P(C, 0.001, 1e-6, elapsed);
  const int n = 40;
  Freed<double> D(P.get_D_val()), Zv(P.get_Z_val()), Vv(P.get_V_val());
  Freed<int> Zr(P.get_Z_rowind()), Vr(P.get_V_rowind()), Vp(P.get_V_colptr());
  int dependent = 0;
  for (int k = -10; k <= 10; ++k) {
    for (bool binary : {false, true}) {
      const double s = binary ? std::ldexp(1.0, 3 * k) : std::pow(10.0, k);
      SCOPED_TRACE(::testing::Message() << "s = " << s);
      Triplets u = t;
      for (double& v : u.val) v *= s;
      const CompCol_Mat_double Cs = vantra_test::to_compcol(u);
      const Grev Q(Cs, 0.001, 1e-6, elapsed);
      ASSERT_EQ(Q.get_Z_nz(), P.get_Z_nz());
      ASSERT_EQ(Q.get_V_nz(), P.get_V_nz());
      Freed<double> Ds(Q.get_D_val()), Zs(Q.get_Z_val()), Vs(Q.get_V_val());
      Freed<int> Zrs(Q.get_Z_rowind()), Vrs(Q.get_V_rowind()), Vps(Q.get_V_colptr());
      ASSERT_EQ(first_difference(Zrs.p, Zr.p, P.get_Z_nz()), -1);
      ASSERT_EQ(first_difference(Vrs.p, Vr.p, P.get_V_nz()), -1);
      ASSERT_EQ(first_difference(Vps.p, Vp.p, n + 1), -1);
      // Rounding differs for s not a power of two, and Z of a rank-deficient C
      // amplifies it (entries up to 1e4): values agree to 1e-8.
      const double tol = binary ? 0.0 : 1e-8;
      for (int p = 0; p < P.get_Z_nz(); ++p)
        EXPECT_NEAR(Zs.p[p], Zv.p[p], tol * (1.0 + std::fabs(Zv.p[p]))) << p;
      dependent = 0;
      for (int j = 0; j < n; ++j) {
        // Independent columns have D of the scale 1/|c|^2, dependent ones 1/|z|^2.
        const bool indep = std::fabs(Ds.p[j] * s * s - D.p[j]) <= 1e-6 * D.p[j];
        if (!indep) {
          ++dependent;
          EXPECT_NEAR(Ds.p[j], D.p[j], tol * D.p[j]) << j;
        }
        for (int p = Vp.p[j]; p < Vp.p[j + 1]; ++p) {
          const double want = indep ? Vv.p[p] * s : Vv.p[p] / s;
          EXPECT_NEAR(Vs.p[p], want, tol * std::fabs(want)) << "V " << p;
        }
      }
    }
  }
  EXPECT_GE(dependent, 2);  // both kinds of column occur
}

TEST(LLGrevScale, ZeroColumnsStayZeroAtEveryScale) {
  Triplets first;  // zero first column: stops
  first.m = 3;
  first.n = 2;
  first.add(0, 1, 1.0);
  Triplets later;  // zero second column: dependent, D = 1, empty V column
  later.m = 3;
  later.n = 3;
  later.add(0, 0, 1.0);
  later.add(1, 2, 1.0);
  for (double s : {1e-10, 1e-5, 1.0, 1e5, 1e10}) {
    Triplets a = first, b = later;
    for (double& v : a.val) v *= s;
    for (double& v : b.val) v *= s;
    double elapsed = 0.0;
    const Grev P(vantra_test::to_compcol(a), 0.001, 1e-6, elapsed);
    EXPECT_EQ(P.get_breakdown(), 1) << s;
    const Grev Q(vantra_test::to_compcol(b), 0.001, 1e-6, elapsed);
    ASSERT_EQ(Q.get_breakdown(), 0) << s;
    Freed<double> D(Q.get_D_val());
    Freed<int> Vp(Q.get_V_colptr());
    EXPECT_EQ(D.p[1], 1.0) << s;
    EXPECT_EQ(Vp.p[1], Vp.p[2]) << s;
  }
}

TEST(LLGrevScale, NonFiniteEntriesDoNotHang) {
  for (double bad : {std::nan(""), HUGE_VAL}) {
    Triplets t = vantra_test::random_merged_per_column(40, 30, 3, 51u);
    t.val[5] = bad;
    double elapsed = 0.0;
    const Grev P(vantra_test::to_compcol(t), 0.001, 1e-6, elapsed);
    EXPECT_EQ(P.get_dims()[1], 30);
  }
}

TEST(LLGrevMemory, StopsWithAnExplanationWhenTheBudgetIsShort) {
  const CompCol_Mat_double C =
      vantra_test::to_compcol(vantra_test::random_merged_per_column(400, 300, 6, 61u));
  std::uint64_t peak = 0;
  {
    vantra::MemoryScope roomy(std::uint64_t(1) << 30, "a test limit");
    double elapsed = 0.0;
    const Grev P(C, 0.001, 1e-6, elapsed);
    EXPECT_GT(roomy.used(), 0u);  // the factors stay charged while they live
    peak = roomy.peak();
  }
  for (std::uint64_t limit : {std::uint64_t(1000), peak / 2, peak - 1}) {
    vantra::MemoryScope tight(limit, "a test limit");
    double elapsed = 0.0;
    try {
      const Grev P(C, 0.001, 1e-6, elapsed);
      ADD_FAILURE() << "built within " << limit << " bytes";
    } catch (const vantra::MemoryBudgetExceeded& e) {
      const std::string why = e.explanation();
      EXPECT_NE(why.find("Greville"), std::string::npos) << why;
      EXPECT_NE(why.find("maxfill"), std::string::npos) << why;
    }
    EXPECT_EQ(tight.used(), 0u) << limit;
  }
}

// ---- application -------------------------------------------------------------

TEST(LLGrevApplication, SolveAndTransSolveAreTransposes) {
  const std::uint32_t seed = 77u;
  std::printf("seed %u\n", seed);
  for (auto shape : {std::pair<int, int>{30, 20}, std::pair<int, int>{20, 20}}) {
    const Triplets t = vantra_test::random_merged_per_column(shape.first, shape.second, 3, seed);
    const CompCol_Mat_double C = vantra_test::to_compcol(t);
    double elapsed = 0.0;
    const Grev P(C, 0.01, 1e-6, elapsed);
    const int m = shape.first, n = shape.second;
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> d(-1.0, 1.0);
    MV_Vector_double x(m), y(n);
    for (int k = 0; k < m; ++k) x[k] = d(gen);
    for (int k = 0; k < n; ++k) y[k] = d(gen);
    const MV_Vector_double sx = P.solve(x), ty = P.trans_solve(y);
    ASSERT_EQ(sx.size(), n);
    ASSERT_EQ(ty.size(), m);
    const double lhs = dot(y, sx), rhs = dot(ty, x);
    EXPECT_NEAR(lhs, rhs, 1e-12 * (std::fabs(lhs) + 1.0));
    // Both agree with the dense M = Z D V^T.
    const std::vector<double> M = dense_m(P);
    for (int i = 0; i < n; ++i) {
      double s = 0.0;
      for (int r = 0; r < m; ++r) s += M[static_cast<std::size_t>(r) * n + i] * x[r];
      EXPECT_NEAR(sx[i], s, 1e-12) << i;
    }
  }
}

TEST(LLGrevApplication, BsolveChoosesByTheShapeOfA) {
  const Triplets t = vantra_test::random_merged_per_column(9, 6, 3, 5u);
  const CompCol_Mat_double C = vantra_test::to_compcol(t);            // 9 x 6
  const CompCol_Mat_double W = vantra_test::to_compcol(t.transposed());  // 6 x 9: wide
  double elapsed = 0.0;
  const Grev P(C, 0.001, 1e-6, elapsed);
  const MV_Vector_double x9(9, 1.0), x6(6, 1.0);
  const MV_Vector_double a = P.Bsolve(C, x9), b = P.solve(x9);
  const MV_Vector_double c = P.Bsolve(W, x6), d = P.trans_solve(x6);
  ASSERT_EQ(a.size(), 6);
  ASSERT_EQ(c.size(), 9);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(a[k], b[k]);
  for (int k = 0; k < 9; ++k) EXPECT_EQ(c[k], d[k]);
  EXPECT_EQ(P.get_dims()[0], 9);  // dims of C, not of the matrix given to Bsolve
  EXPECT_EQ(P.get_dims()[1], 6);
}

// ---- accessors, copies, default object ----------------------------------------

TEST(LLGrevAccessors, CopiesComeAtFullCapacityWithAZeroTail) {
  const Triplets t = vantra_test::random_merged_per_column(7, 5, 3, 21u);
  const CompCol_Mat_double C = vantra_test::to_compcol(t);
  double elapsed = 0.0;
  const Grev P(C, 0.5, 1e-6, elapsed);
  Freed<double> Zv(P.get_Z_val()), Vv(P.get_V_val());
  Freed<int> Zr(P.get_Z_rowind()), Vr(P.get_V_rowind());
  // Capacities: 15 for Z, 35 for V; malloc_usable_size is not portable, so
  // check that the tails read as zero up to the last element.
  for (int k = P.get_Z_nz(); k < 15; ++k) {
    EXPECT_EQ(Zv.p[k], 0.0);
    EXPECT_EQ(Zr.p[k], 0);
  }
  for (int k = P.get_V_nz(); k < 35; ++k) {
    EXPECT_EQ(Vv.p[k], 0.0);
    EXPECT_EQ(Vr.p[k], 0);
  }
  // Each call hands out a fresh array.
  Freed<double> again(P.get_Z_val());
  EXPECT_NE(again.p, Zv.p);
}

TEST(LLGrevAccessors, CopyIsDeepAndIndependent) {
  const Triplets t = vantra_test::random_merged_per_column(10, 6, 3, 31u);
  const CompCol_Mat_double C = vantra_test::to_compcol(t);
  double elapsed = 0.0;
  auto P = std::make_unique<Grev>(C, 0.01, 1e-6, elapsed);
  const OracleFactors f = grev_test::dense_greville(C, 0.01, 1e-6);
  Grev Q(*P);
  Grev R;
  R = *P;
  P.reset();
  expect_same_factors(Q, f, "copy");
  expect_same_factors(R, f, "assigned");
  EXPECT_NE(Q.get_dims(), R.get_dims());
}

TEST(LLGrevAccessors, DefaultObjectIsEmpty) {
  const Grev P;
  EXPECT_EQ(P.get_Z_nz(), 0);
  EXPECT_EQ(P.get_V_nz(), 0);
  EXPECT_EQ(P.get_dims()[0], 0);
  EXPECT_EQ(P.get_dims()[1], 0);
  EXPECT_EQ(P.get_breakdown(), 0);
  // Empty arrays: freeable, nothing to read.
  std::free(P.get_D_val());
  std::free(P.get_Z_val());
  std::free(P.get_Z_colptr());
  std::free(P.get_Z_rowind());
  std::free(P.get_V_val());
  std::free(P.get_V_colptr());
  std::free(P.get_V_rowind());
}

// ---- real matrices ----------------------------------------------------------

bool load(const std::string& rel, Triplets* t) {
  return vantra_test::read_matrix_file(vantra_test::data_path(rel), t);
}

class LLGrevRealMatrix : public ::testing::TestWithParam<const char*> {};

// C is the matrix itself when tall, its transpose when wide (as the commands
// choose it); default and zero drop tolerances.
TEST_P(LLGrevRealMatrix, MatchesTheDenseStepsBitForBit) {
  Triplets t;
  if (!load(GetParam(), &t)) GTEST_SKIP() << "data file " << GetParam() << " not found";
  if (t.m < t.n) t = t.transposed();
  const CompCol_Mat_double C = vantra_test::to_compcol(t);
  expect_matches_oracle(C, 0.001, 1e-6, std::string(GetParam()) + " droptol 1e-3");
  expect_matches_oracle(C, 0.0, 1e-6, std::string(GetParam()) + " droptol 0");
}

INSTANTIATE_TEST_SUITE_P(Data, LLGrevRealMatrix,
                         ::testing::Values("mm/well1033.mtx", "mm/illc1033.mtx", "mm/abb313.mtx",
                                           "mm/ash219.mtx", "mm/lp_share1b.mtx", "mm/lp_e226.mtx",
                                           "hb/beacxc.rra", "hb/wm2.rra"));

// At default arguments the fill bound leaves the corpus as it is: no bound
// below 5000 columns and, above (bayer10), a bound that does not bite, so the
// factors equal the unbounded ones bit for bit.
TEST(LLGrevData, DefaultFillBoundLeavesTheCorpusUnbounded) {
  int read = 0;
  for (const char* f : vantra_test::kCorpusMatrices) {
    Triplets t;
    if (!load(f, &t)) continue;
    ++read;
    if (t.m < t.n) t = t.transposed();
    const CompCol_Mat_double C = vantra_test::to_compcol(t.sorted_by_columns());
    double elapsed = 0.0;
    const Grev P(C, 0.001, 1e-6, elapsed);
    EXPECT_EQ(P.get_fill_bound_applied(), 0) << f;
    if (t.n <= vantra::kUnboundedColumns) {
      EXPECT_EQ(P.get_fill_bound(), t.n) << f;
      continue;
    }
    EXPECT_LT(P.get_fill_bound(), t.n) << f;
    // Same counts, pointers, D, and the same products bit for bit (the
    // accessors of Z and V would copy the full n(n+1)/2 and n*m capacities).
    const Grev U(C, 0.001, 1e-6, elapsed, t.n);
    EXPECT_EQ(U.get_Z_nz(), P.get_Z_nz()) << f;
    EXPECT_EQ(U.get_V_nz(), P.get_V_nz()) << f;
    Freed<double> Dp(P.get_D_val()), Du(U.get_D_val());
    Freed<int> Zp(P.get_Z_colptr()), Zu(U.get_Z_colptr()), Vp(P.get_V_colptr()), Vu(U.get_V_colptr());
    EXPECT_EQ(first_difference(Dp.p, Du.p, t.n), -1) << f;
    EXPECT_EQ(first_difference(Zp.p, Zu.p, t.n + 1), -1) << f;
    EXPECT_EQ(first_difference(Vp.p, Vu.p, t.n + 1), -1) << f;
    const std::vector<double> x = vantra_test::random_vector(t.m, 71u);
    const std::vector<double> y = vantra_test::random_vector(t.n, 72u);
    const MV_Vector_double sp = P.solve(MV_Vector_double(x.data(), t.m));
    const MV_Vector_double su = U.solve(MV_Vector_double(x.data(), t.m));
    const MV_Vector_double tp = P.trans_solve(MV_Vector_double(y.data(), t.n));
    const MV_Vector_double tu = U.trans_solve(MV_Vector_double(y.data(), t.n));
    EXPECT_EQ(first_difference(sp.data(), su.data(), t.n), -1) << f;
    EXPECT_EQ(first_difference(tp.data(), tu.data(), t.m), -1) << f;
  }
  if (read == 0) GTEST_SKIP() << "shared data not found at " << VANTRA_DATA_DIR;
}

}  // namespace
