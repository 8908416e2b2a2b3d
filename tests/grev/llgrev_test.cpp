// CompCol_LLGrevPreconditioner_double: construction against the dense
// step-by-step oracle (bit for bit), the hand-checkable cases, application,
// accessors, copying and the default object.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "precond/llgrev_double.h"
#include "tests/grev/grev_oracle.h"
#include "tests/support/generators.h"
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
                           const std::string& what) {
  double elapsed = -1.0;
  const Grev P(C, droptol, deptol, elapsed);
  const OracleFactors f = grev_test::dense_greville(C, droptol, deptol);
  expect_same_factors(P, f, what);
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
  // sqrt(O) before column i: 1, sqrt(5), sqrt(6), sqrt(10); deptol = 1/sqrt(6.5)
  // makes column 3 (sqrt(O) = sqrt(6) < sqrt(6.5)) independent and column 4
  // (sqrt(O) = sqrt(10)) dependent.
  const double deptol = 1.0 / std::sqrt(6.5);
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

}  // namespace
