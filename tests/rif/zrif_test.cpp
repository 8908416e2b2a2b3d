// CompCol_ZRIFPreconditioner_double: the hand-checkable cases, the edge cases
// of the factorisation, and bit-for-bit agreement of D, Z and Bsolve with the
// dense reference steps on random and real matrices.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "common/memory_budget.h"
#include "mv/mv.h"
#include "precond/fill_bound.h"
#include "precond/zrif_double.h"
#include "sparse/compcol_double.h"
#include "tests/rif/rif_data.h"
#include "tests/rif/rif_oracle.h"
#include "tests/support/corpus_list.h"

namespace {

using rif_data::Csc;
using rif_oracle::Factor;

// Comparing bit patterns is stricter than ==: 0.0 and -0.0 differ, and a NaN matches a NaN with
// the same payload. memcpy reads the representation without breaking the aliasing rules.
std::uint64_t bits(double x) {
  std::uint64_t b;
  std::memcpy(&b, &x, sizeof b);
  return b;
}

// Everything the object exposes, read through its accessors.
struct Exposed {
  // D and SD have one entry per column, and Zval and Zrow have Znz entries. Zptr has one entry
  // more than there are columns, so column j of Z spans Zptr[j] to Zptr[j + 1].
  std::vector<double> D, SD, Zval;
  std::vector<int> Zptr, Zrow;
  int Znz = 0;
  int dims[2] = {0, 0};
};

// n must be the column count of a completed factor, because n entries of D and SD and n + 1 of
// Zptr are read. The array getters hand over malloc storage that the caller frees, while get_dims
// points into the object and must not be freed.
Exposed expose(CompCol_ZRIFPreconditioner_double& P, int n) {
  Exposed e;
  e.Znz = P.get_Z_nz();
  const int* d = P.get_dims();
  e.dims[0] = d[0];
  e.dims[1] = d[1];
  double* D = P.get_D_val();
  double* SD = P.get_SD_val();
  double* Zv = P.get_Z_val();
  int* Zp = P.get_Z_colptr();
  int* Zr = P.get_Z_rowind();
  e.D.assign(D, D + n);
  e.SD.assign(SD, SD + n);
  e.Zval.assign(Zv, Zv + e.Znz);
  e.Zrow.assign(Zr, Zr + e.Znz);
  e.Zptr.assign(Zp, Zp + n + 1);
  std::free(D);
  std::free(SD);
  std::free(Zv);
  std::free(Zp);
  std::free(Zr);
  return e;
}

// D, Z and their layout equal the reference bit for bit.
void expect_same_factor(const Exposed& e, const Factor& F) {
  // A failing ASSERT leaves just this function, so a caller that goes on to use the factor has to
  // test HasFatalFailure itself. The size checks come before the loops that index both sides.
  ASSERT_EQ(F.breakdown, 0);
  ASSERT_EQ(e.D.size(), F.D.size());
  for (std::size_t j = 0; j < F.D.size(); ++j) ASSERT_EQ(bits(e.D[j]), bits(F.D[j])) << "D " << j;
  ASSERT_EQ(e.Znz, static_cast<int>(F.Zval.size()));
  ASSERT_EQ(e.Zptr, F.Zptr);
  ASSERT_EQ(e.Zrow, F.Zrow);
  for (std::size_t p = 0; p < F.Zval.size(); ++p)
    ASSERT_EQ(bits(e.Zval[p]), bits(F.Zval[p])) << "Z value " << p;
  // Square root is correctly rounded under IEEE arithmetic, so SD can be held to exact bits once D
  // agrees.
  for (std::size_t j = 0; j < F.D.size(); ++j)
    ASSERT_EQ(bits(e.SD[j]), bits(std::sqrt(F.D[j]))) << "SD " << j;
}

// The int cast limits v to lengths that fit an int.
MV_Vector_double to_mv(const std::vector<double>& v) {
  return MV_Vector_double(v.data(), static_cast<int>(v.size()));
}

// Builds from C, compares with the reference and, for completed factors,
// compares Bsolve(A, x) with the reference application for a fixed x.
// A is the problem matrix (C = A, or C = A^T when A is wide).
// Returns true when the factorisation completed.
bool check_against_reference(const Csc& A, double droptol, unsigned seed, int maxfill = 0) {
  // A wide A is factored through its transpose, so C has at least as many rows as columns. A 15 x
  // 40 problem gives a 40 x 15 C and a factor with 15 pivots.
  const Csc C = A.m < A.n ? rif_data::transpose(A) : A;
  const Factor F = rif_oracle::factor(C, droptol, maxfill);
  // -7.0 cannot be a real elapsed time and -1 is neither breakdown result, so an output that was
  // not written stays recognisable.
  double elapsed = -7.0;
  int breakdown = -1;
  CompCol_ZRIFPreconditioner_double P(rif_data::to_compcol(C), droptol, elapsed, breakdown,
                                      maxfill);
  EXPECT_EQ(breakdown, F.breakdown);
  // Once the outcomes disagree, one side may have no Z at all, so nothing further can be compared.
  if (breakdown != F.breakdown) return false;
  // After a breakdown Z is empty and elapsed is untouched, but D still holds the pivots finished
  // before the failure. F.D has exactly that many entries and so limits the loop.
  if (F.breakdown) {
    EXPECT_EQ(P.get_Z_nz(), 0);
    EXPECT_EQ(elapsed, -7.0);
    double* D = P.get_D_val();
    for (std::size_t j = 0; j < F.D.size(); ++j) EXPECT_EQ(bits(D[j]), bits(F.D[j]));
    std::free(D);
    return false;
  }
  EXPECT_GE(elapsed, 0.0);
  const Exposed e = expose(P, C.n);
  expect_same_factor(e, F);
  // Updates to column j touch rows of earlier pivots, which are all above j. The unit diagonal
  // therefore survives and each column stores at least one entry.
  EXPECT_GE(e.Znz, C.n);
  // This catches an ASSERT that failed inside expect_same_factor. It also sees fatal failures from
  // earlier in the same test, so later calls stop here too.
  if (::testing::Test::HasFatalFailure()) return false;

  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  // Bsolve maps A.m values to A.n values in both shapes: tall applies A^T first and Z D Z^T
  // second, wide does the reverse.
  std::vector<double> x(A.m);
  for (double& t : x) t = val(gen);
  // Bsolve receives A and not C, because the shape of the problem matrix decides the order of the
  // two products.
  const MV_Vector_double y = P.Bsolve(rif_data::to_compcol(A), to_mv(x));
  const std::vector<double> ref = rif_oracle::bsolve(F, A, x);
  EXPECT_EQ(y.size(), A.n);
  // The size check above does not stop the function, so the loop is also bounded by y.size() to
  // stay inside a result that is too short.
  for (int k = 0; k < A.n && k < y.size(); ++k)
    EXPECT_EQ(bits(y[k]), bits(ref[k])) << "Bsolve " << k;
  return true;
}

// ptr needs n + 1 entries starting at 0, and row and val need ptr[n] entries. Nothing is checked
// here, so a wrong literal shows up later as a bad read.
Csc csc(int m, int n, std::vector<int> ptr, std::vector<int> row, std::vector<double> val) {
  Csc A;
  A.m = m;
  A.n = n;
  A.ptr = std::move(ptr);
  A.row = std::move(row);
  A.val = std::move(val);
  return A;
}

// Pivot 0 has u = (1,0), p = 1 and theta = c_1.u = 1, above the bound 0.01. Column 1 of Z becomes
// (-1,1), so u = c_1 - c_0 = (0,1) and again p = 1. For x = (3,2), C^T x = (3,5), Z^T turns it
// into (3,2), and Z gives (1,2).
TEST(ZRifPreconditioner, WorkedExampleGivesInverseOfNormalMatrix) {
  // C = [1 1; 0 1]
  const Csc C = csc(2, 2, {0, 1, 3}, {0, 0, 1}, {1.0, 1.0, 1.0});
  double elapsed = -1.0;
  int breakdown = -1;
  CompCol_ZRIFPreconditioner_double P(rif_data::to_compcol(C), 0.01, elapsed, breakdown);
  EXPECT_EQ(breakdown, 0);
  const Exposed e = expose(P, 2);
  EXPECT_EQ(e.D, (std::vector<double>{1.0, 1.0}));
  EXPECT_EQ(e.SD, (std::vector<double>{1.0, 1.0}));
  EXPECT_EQ(e.Zval, (std::vector<double>{1.0, -1.0, 1.0}));
  EXPECT_EQ(e.Zrow, (std::vector<int>{0, 0, 1}));
  EXPECT_EQ(e.Zptr, (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(e.Znz, 3);
  EXPECT_EQ(e.dims[0], 2);
  EXPECT_EQ(e.dims[1], 2);
  // Bsolve(C, x) = C^-1 x: C^-1 = [1 -1; 0 1].
  const MV_Vector_double y = P.Bsolve(rif_data::to_compcol(C), to_mv({3.0, 2.0}));
  // Fatal, because the two reads below need both entries.
  ASSERT_EQ(y.size(), 2);
  EXPECT_EQ(y[0], 1.0);
  EXPECT_EQ(y[1], 2.0);
}

// With no columns there is no pivot that could fail, so the construction counts as completed, not
// as a breakdown.
TEST(ZRifPreconditioner, EmptyMatrixGivesEmptyFactor) {
  const Csc C = csc(3, 0, {0}, {}, {});
  double elapsed = -1.0;
  int breakdown = -1;
  CompCol_ZRIFPreconditioner_double P(rif_data::to_compcol(C), 0.001, elapsed, breakdown);
  EXPECT_EQ(breakdown, 0);
  EXPECT_EQ(P.get_Z_nz(), 0);
  // Even for zero columns the pointer array has its n + 1 = 1 entry, which must be 0.
  int* Zp = P.get_Z_colptr();
  EXPECT_EQ(Zp[0], 0);
  std::free(Zp);
  EXPECT_EQ(P.get_dims()[0], 0);
  EXPECT_EQ(P.get_dims()[1], 0);
  // A default-constructed matrix holds no column pointers at all.
  CompCol_ZRIFPreconditioner_double Q(CompCol_Mat_double(), 0.001, elapsed, breakdown);
  EXPECT_EQ(breakdown, 0);
  EXPECT_EQ(Q.get_Z_nz(), 0);
}

// Cases that break down, with the column at which they must fail.
struct BreakdownCase {
  // Shown through SCOPED_TRACE, so a failure tells which case it came from.
  const char* name;
  Csc C;
  double droptol;
  int completed;  // pivots before the failing one
};

// For the equal columns (3,0,4), p = 25 and theta = 25/25 = 1, so column 1 becomes c_1 - c_0 = 0
// and its pivot is exactly 0. A zero column, or a matrix without rows, gives pivot 0 directly.
TEST(ZRifPreconditioner, BreaksDownOnDependentColumns) {
  const std::vector<BreakdownCase> cases = {
      {"zero first column", csc(2, 2, {0, 0, 2}, {0, 1}, {1.0, 2.0}), 0.001, 0},
      {"equal columns, droptol 0",
       csc(3, 3, {0, 2, 4, 6}, {0, 2, 0, 2, 1, 2}, {3.0, 4.0, 3.0, 4.0, 1.0, 1.0}), 0.0, 1},
      {"zero column later", csc(2, 2, {0, 1, 1}, {0}, {5.0}), 0.0, 1},
      {"no rows", csc(0, 1, {0, 0}, {}, {}), 0.0, 0},
  };
  for (const BreakdownCase& c : cases) {
    SCOPED_TRACE(c.name);
    double elapsed = -7.0;
    int breakdown = -1;
    CompCol_ZRIFPreconditioner_double P(rif_data::to_compcol(c.C), c.droptol, elapsed, breakdown);
    EXPECT_EQ(breakdown, 1);
    EXPECT_EQ(elapsed, -7.0);  // not written
    EXPECT_EQ(P.get_Z_nz(), 0);
    const Factor F = rif_oracle::factor(c.C, c.droptol);
    // Pivots count from 0, so the index of the failing pivot equals the number completed before
    // it.
    EXPECT_EQ(F.failed_column, c.completed);
    double* D = P.get_D_val();
    for (int j = 0; j < c.completed; ++j) EXPECT_EQ(bits(D[j]), bits(F.D[j]));
    std::free(D);
  }
}

// Each theta is exactly 0 here, since the products are small integers, for example 1*2 + 2*(-1) =
// 0. An update needs |theta| strictly above its bound, so even droptol 0 records none and Z stays
// the identity.
TEST(ZRifPreconditioner, OrthogonalColumnsGiveIdentityAndInverseSquaredNorms) {
  // Columns (1,0,2,0), (0,3,0,0), (0,0,0,-2), (2,0,-1,0): pairwise orthogonal.
  const Csc C = csc(4, 4, {0, 2, 3, 4, 6}, {0, 2, 1, 3, 0, 2}, {1.0, 2.0, 3.0, -2.0, 2.0, -1.0});
  for (double droptol : {0.0, 0.5}) {
    double elapsed = 0.0;
    int breakdown = -1;
    CompCol_ZRIFPreconditioner_double P(rif_data::to_compcol(C), droptol, elapsed, breakdown);
    ASSERT_EQ(breakdown, 0);
    const Exposed e = expose(P, 4);
    EXPECT_EQ(e.Znz, 4);
    EXPECT_EQ(e.Zval, (std::vector<double>{1.0, 1.0, 1.0, 1.0}));
    EXPECT_EQ(e.Zrow, (std::vector<int>{0, 1, 2, 3}));
    // The squared norms 5, 9, 4 and 5 are exact, so each reciprocal is a single rounded division
    // and can be compared with ==.
    EXPECT_EQ(e.D, (std::vector<double>{1.0 / 5.0, 1.0 / 9.0, 1.0 / 4.0, 1.0 / 5.0}));
  }
}

// However much droptol discards, the layout must hold: rows strictly ascending in each column, the
// unit diagonal last, and off-diagonal entries above the 1e-10 storage cutoff.
TEST(ZRifPreconditioner, LargeDroptolKeepsEveryDiagonal) {
  const Csc A = rif_data::random_sparse(40, 30, 4, 11u);
  for (double droptol : {0.3, 1.0, 10.0}) {
    SCOPED_TRACE(droptol);
    double elapsed = 0.0;
    int breakdown = -1;
    CompCol_ZRIFPreconditioner_double P(rif_data::to_compcol(A), droptol, elapsed, breakdown);
    ASSERT_EQ(breakdown, 0);
    const Exposed e = expose(P, A.n);
    EXPECT_GE(e.Znz, A.n);
    for (int j = 0; j < A.n; ++j) {
      // Fatal, because the next two checks index the last entry of column j, which an empty column
      // does not have.
      ASSERT_GT(e.Zptr[j + 1], e.Zptr[j]);
      EXPECT_EQ(e.Zrow[e.Zptr[j + 1] - 1], j);
      EXPECT_EQ(e.Zval[e.Zptr[j + 1] - 1], 1.0);
      // The bound p + 1 stops before the diagonal, so the magnitude check covers off-diagonal
      // entries while the order check still compares the last of them with the diagonal.
      for (int p = e.Zptr[j]; p + 1 < e.Zptr[j + 1]; ++p) {
        EXPECT_LT(e.Zrow[p], e.Zrow[p + 1]);
        EXPECT_GT(std::fabs(e.Zval[p]), 1e-10);
      }
    }
  }
}

TEST(ZRifPreconditioner, DroptolZeroInvertsNormalMatrix) {
  // Z D Z^T = (C^T C)^-1 up to rounding: Bsolve(C, C x) = x for square C.
  // C = 4 I + a random sparse part, so that it is nonsingular.
  Csc R = rif_data::random_sparse(12, 12, 4, 5u);
  std::vector<int> ri, ci;
  std::vector<double> v;
  for (int j = 0; j < 12; ++j) {
    bool diagonal = false;
    for (int p = R.ptr[j]; p < R.ptr[j + 1]; ++p) {
      ri.push_back(R.row[p]);
      ci.push_back(j);
      // Values lie in [-1, 1], so an existing diagonal entry ends up between 3 and 5, against at
      // most three others whose magnitudes sum to no more than 3.
      v.push_back(R.val[p] + (R.row[p] == j ? 4.0 : 0.0));
      diagonal = diagonal || R.row[p] == j;
    }
    // A column without a diagonal entry gets one of 4, against four others summing to at most 4.
    // The flag prevents a second entry at the same position.
    if (!diagonal) {
      ri.push_back(j);
      ci.push_back(j);
      v.push_back(4.0);
    }
  }
  const Csc C = rif_data::from_triplets(12, 12, ri, ci, v);
  double elapsed = 0.0;
  int breakdown = -1;
  CompCol_ZRIFPreconditioner_double P(rif_data::to_compcol(C), 0.0, elapsed, breakdown);
  ASSERT_EQ(breakdown, 0);
  const CompCol_Mat_double Cm = rif_data::to_compcol(C);
  MV_Vector_double x(12);
  for (int k = 0; k < 12; ++k) x[k] = 1.0 + k;
  const MV_Vector_double y = P.Bsolve(Cm, Cm * x);
  // The tolerance grows with the expected value 1 + k, which makes it a relative error of 1e-8.
  for (int k = 0; k < 12; ++k) EXPECT_NEAR(y[k], x[k], 1e-8 * (1.0 + k));
}

// The shapes cover tall, square, wide (factored through the transpose) and completely full
// columns. Integer values provoke exact cancellation, where the sparse code must still agree with
// the dense steps on which entries are zero.
TEST(ZRifPreconditioner, MatchesDenseStepsOnRandomMatrices) {
  struct Case {
    int m, n, per_col;
    bool integers;
  };
  const std::vector<Case> shapes = {{30, 20, 3, false},
                                    {25, 25, 4, true},
                                    {15, 40, 3, false},
                                    {60, 50, 2, true},
                                    {8, 8, 8, false}};
  unsigned seed = 1234u;
  int completed = 0;
  for (const Case& s : shapes) {
    for (double droptol : {0.0, 1e-3, 0.1, 0.9}) {
      // Each combination gets its own matrix, and the trace prints the seed so that a failing one
      // can be rebuilt.
      ++seed;
      SCOPED_TRACE(::testing::Message()
                   << s.m << "x" << s.n << " droptol " << droptol << " seed " << seed);
      const Csc A = rif_data::random_sparse(s.m, s.n, s.per_col, seed, s.integers);
      // A breakdown on which both sides agree is a match but does not count here. The floor below
      // keeps the test from passing on breakdowns alone.
      if (check_against_reference(A, droptol, seed)) ++completed;
    }
  }
  EXPECT_GE(completed, 12);  // most of the 20 cases factor without breakdown
}

TEST(ZRifPreconditioner, MatchesDenseStepsWhateverTheEntryOrder) {
  // Rows in descending order within each column, and a repeated row.
  Csc A = rif_data::sorted_columns(rif_data::random_sparse(20, 12, 4, 77u));
  // Rows and values are reversed over the same range, so each value stays with its row.
  for (int j = 0; j < A.n; ++j) {
    std::reverse(A.row.begin() + A.ptr[j], A.row.begin() + A.ptr[j + 1]);
    std::reverse(A.val.begin() + A.ptr[j], A.val.begin() + A.ptr[j + 1]);
  }
  // Column 3 holds its first row twice (values add in products, the later
  // one is what c_i places in u).
  A.row.insert(A.row.begin() + A.ptr[4], A.row[A.ptr[3]]);
  // Both insertions go to the old end of column 3, so they must come before the pointers move.
  // With 4 entries per column it spans 12 to 15, the new entry lands at 16, and ptr[4] becomes 17.
  A.val.insert(A.val.begin() + A.ptr[4], 0.25);
  for (int j = 4; j <= A.n; ++j) ++A.ptr[j];
  for (double droptol : {0.0, 0.01}) EXPECT_TRUE(check_against_reference(A, droptol, 78u));
}

// The matrix has 2 on the diagonal and 0.5 below it, so only neighbouring columns overlap. Their
// product is 1 and the pivots settle near 4, giving theta near 1/4.
TEST(ZRifPreconditioner, HandlesMoreColumnsThanTheDenseTriangleAllows) {
  // n(n+1) > 2^31 - 1: a dense triangle could not even be indexed.
  const int n = 50000;
  Csc C;
  C.m = n;
  C.n = n;
  C.ptr.assign(1, 0);
  for (int j = 0; j < n; ++j) {
    C.row.push_back(j);
    C.val.push_back(2.0);
    if (j + 1 < n) {
      C.row.push_back(j + 1);
      C.val.push_back(0.5);
    }
    C.ptr.push_back(static_cast<int>(C.row.size()));
  }
  // The cast comes before the multiplication, because 50000 * 50001 = 2500050000 would overflow an
  // int.
  ASSERT_GT(static_cast<std::int64_t>(n) * (n + 1), 2147483647LL);
  double elapsed = 0.0;
  int breakdown = -1;
  CompCol_ZRIFPreconditioner_double P(rif_data::to_compcol(C), 0.001, elapsed, breakdown);
  ASSERT_EQ(breakdown, 0);
  EXPECT_GE(P.get_Z_nz(), n);
  // Entries of Z shrink about fourfold per step away from the diagonal. 4^-16 is about 2.3e-10 and
  // 4^-17 falls below the 1e-10 cutoff, so a column holds roughly 17 entries at most, well under
  // 40.
  EXPECT_LT(P.get_Z_nz(), 40 * n);
  EXPECT_EQ(P.get_dims()[0], n);
}

// Covers copy construction and assignment over a default-constructed object, which starts out
// empty.
TEST(ZRifPreconditioner, CopiesAreDeepAndIndependent) {
  const Csc C = rif_data::random_sparse(10, 6, 3, 3u);
  double elapsed = 0.0;
  int breakdown = -1;
  CompCol_ZRIFPreconditioner_double P(rif_data::to_compcol(C), 0.0, elapsed, breakdown);
  ASSERT_EQ(breakdown, 0);
  CompCol_ZRIFPreconditioner_double Q(P);
  CompCol_ZRIFPreconditioner_double R;
  EXPECT_EQ(R.get_Z_nz(), 0);
  EXPECT_EQ(R.get_dims()[0], 0);
  R = P;
  const Exposed ep = expose(P, 6), eq = expose(Q, 6), er = expose(R, 6);
  EXPECT_EQ(eq.Zval, ep.Zval);
  EXPECT_EQ(er.Zval, ep.Zval);
  EXPECT_EQ(er.Zrow, ep.Zrow);
  EXPECT_EQ(er.Zptr, ep.Zptr);
  EXPECT_EQ(er.D, ep.D);
  // get_dims returns an address inside the object, so equal pointers would mean that the copies
  // share state.
  EXPECT_NE(Q.get_dims(), P.get_dims());  // each object's own pair
  EXPECT_EQ(Q.get_dims()[0], 6);
  double* zp = P.get_Z_val();
  double* zq = Q.get_Z_val();
  EXPECT_NE(zp, zq);  // fresh arrays
  std::free(zp);
  std::free(zq);
}

TEST(FillBound, DefaultRuleAndExplicitBounds) {
  // A maxfill of 0 asks for the default rule, a larger value than n is cut to n, and a negative
  // one means n. In the rows from 100000 columns up the default is twice the mean entries per
  // column: 1000000 / 100000 = 10 gives 20.
  const struct {
    int maxfill, n;
    std::int64_t nnz;
    int bound;
  } cases[] = {{0, 0, 0, 1},           {0, 100, 500, 100},          {0, 5000, 1, 5000},
               {0, 5001, 50010, 4998}, {0, 13436, 94926, 692},      {0, 46500, 139498, 57},
               {0, 100000, 1000000, 20}, {0, 1000000, 8000000, 16}, {0, 1000000, 100000000, 200},
               {3, 100, 0, 3},         {500, 100, 0, 100},          {-1, 100, 0, 100}};
  for (const auto& c : cases)
    EXPECT_EQ(vantra::effective_maxfill(c.maxfill, c.n, c.nnz), c.bound)
        << c.maxfill << " " << c.n << " " << c.nnz;
  // The exponent e brings norm * 2^e into [1, 2): 0.75 needs e = 1 to reach 1.5, and 2.0 needs -1
  // because the upper end is excluded. Zero, infinity and NaN have no such exponent and give 0.
  const struct {
    double norm;
    int e;
  } scales[] = {{1.0, 0}, {1.5, 0}, {2.0, -1}, {0.75, 1}, {1e-300, 997},
                {0.0, 0}, {HUGE_VAL, 0}, {std::nan(""), 0}};
  for (const auto& c : scales) {
    EXPECT_EQ(vantra::normalising_exponent(c.norm), c.e) << c.norm;
    if (c.norm > 0.0 && std::isfinite(c.norm)) {
      EXPECT_GE(std::ldexp(c.norm, c.e), 1.0);
      EXPECT_LT(std::ldexp(c.norm, c.e), 2.0);
    }
  }
}

// maxfill counts the diagonal, so a column keeps at most maxfill - 1 off-diagonal entries and
// takes at most as many updates. Both the choice of updates and the choice of entries must match
// the reference, including ties.
TEST(ZRifFillBound, MatchesDenseStepsUnderTheBound) {
  unsigned seed = 500u;
  int bitten = 0;
  for (int maxfill : {2, 3, 5, 8}) {
    for (double droptol : {0.0, 1e-3}) {
      ++seed;
      SCOPED_TRACE(::testing::Message() << "maxfill " << maxfill << " droptol " << droptol);
      const Csc A = rif_data::random_sparse(40, 30, 4, seed);
      EXPECT_TRUE(check_against_reference(A, droptol, seed, maxfill));
      double elapsed = 0.0;
      int breakdown = -1;
      // Built a second time because check_against_reference does not hand out its object, and the
      // bound's own accessors are needed here.
      CompCol_ZRIFPreconditioner_double P(rif_data::to_compcol(A), droptol, elapsed, breakdown,
                                          maxfill);
      EXPECT_EQ(P.get_fill_bound(), maxfill);
      // The accessor yields 1 when the bound removed something, so the sum over 4 bounds and 2
      // droptols reaches 8 only if it did so in each run.
      bitten += P.get_fill_bound_applied();
      const Exposed e = expose(P, A.n);
      for (int j = 0; j < A.n; ++j) EXPECT_LE(e.Zptr[j + 1] - e.Zptr[j], maxfill) << j;
      // The stored count is the entries of Z plus one further value per column.
      EXPECT_EQ(P.get_stored_entries(), static_cast<long long>(e.Znz) + A.n);
    }
  }
  EXPECT_EQ(bitten, 8);  // 4 entries per column of 40 rows: every bound bites
}

// A bound of 1 leaves room for no update, so u stays c_i and D is 1/|c_i|^2. A bound of n cannot
// bite, because column j has only j earlier pivots and j is at most n - 1.
TEST(ZRifFillBound, OneGivesTheDiagonalAndNTheUnboundedFactor) {
  const Csc A = rif_data::random_sparse(50, 30, 5, 21u);
  const CompCol_Mat_double C = rif_data::to_compcol(A);
  double elapsed = 0.0;
  int breakdown = -1;
  CompCol_ZRIFPreconditioner_double one(C, 1e-3, elapsed, breakdown, 1);
  ASSERT_EQ(breakdown, 0);
  EXPECT_EQ(one.get_fill_bound_applied(), 1);
  const Exposed d = expose(one, A.n);
  EXPECT_EQ(d.Znz, A.n);
  for (int j = 0; j < A.n; ++j) {
    double s = 0.0;
    for (int p = A.ptr[j]; p < A.ptr[j + 1]; ++p) s += A.val[p] * A.val[p];
    EXPECT_EQ(d.Zrow[j], j);
    // A few units in the last place are allowed, because this sum runs in storage order and the
    // construction may add the squares in another order.
    EXPECT_DOUBLE_EQ(d.D[j], 1.0 / s) << j;
  }
  CompCol_ZRIFPreconditioner_double full(C, 1e-3, elapsed, breakdown, A.n);
  ASSERT_EQ(breakdown, 0);
  EXPECT_EQ(full.get_fill_bound_applied(), 0);
  EXPECT_EQ(full.get_fill_bound(), A.n);
  expect_same_factor(expose(full, A.n), rif_oracle::factor(A, 1e-3));
  CompCol_ZRIFPreconditioner_double dflt(C, 1e-3, elapsed, breakdown);
  EXPECT_EQ(dflt.get_fill_bound(), A.n);  // small problems are not bounded
  expect_same_factor(expose(dflt, A.n), rif_oracle::factor(A, 1e-3));
}

// Scaling by s leaves theta unchanged, since its numerator and the pivot both grow by s^2. The
// drop bounds use norm ratios and the pivot test compares with |c_i|^2, so the same entries
// survive and only D changes.
TEST(ZRifScale, ScaledMatrixGivesTheSameDecisions) {
  const Csc A = rif_data::random_sparse(40, 25, 4, 31u);
  double elapsed = 0.0;
  int breakdown = -1;
  CompCol_ZRIFPreconditioner_double P(rif_data::to_compcol(A), 1e-2, elapsed, breakdown);
  ASSERT_EQ(breakdown, 0);
  const Exposed ref = expose(P, A.n);
  for (int k = -10; k <= 10; ++k) {
    for (bool binary : {false, true}) {
      // The binary factors run from 2^-30 to 2^30 and the decimal ones from 1e-10 to 1e10.
      // Multiplying by a power of two is exact here, so those runs are held to equal bits, while
      // powers of ten round and need a tolerance.
      const double s = binary ? std::ldexp(1.0, 3 * k) : std::pow(10.0, k);
      SCOPED_TRACE(::testing::Message() << "s = " << s);
      Csc B = A;
      for (double& v : B.val) v *= s;
      CompCol_ZRIFPreconditioner_double Q(rif_data::to_compcol(B), 1e-2, elapsed, breakdown);
      ASSERT_EQ(breakdown, 0);
      const Exposed e = expose(Q, A.n);
      // Fatal, because equal pointers and rows are what make the entry-by-entry comparison of Zval
      // below meaningful and in range.
      ASSERT_EQ(e.Zptr, ref.Zptr);
      ASSERT_EQ(e.Zrow, ref.Zrow);
      for (int j = 0; j < A.n; ++j) {
        if (binary) {  // exact: Z unchanged, D scaled by 1/s^2
          EXPECT_EQ(bits(e.D[j]), bits(ref.D[j] / (s * s))) << j;
        } else {
          EXPECT_NEAR(e.D[j] * s * s, ref.D[j], 1e-12 * ref.D[j]) << j;
        }
      }
      for (int p = 0; p < ref.Znz; ++p) {
        if (binary)
          EXPECT_EQ(bits(e.Zval[p]), bits(ref.Zval[p])) << p;
        else
          EXPECT_NEAR(e.Zval[p], ref.Zval[p], 1e-12 * (1.0 + std::fabs(ref.Zval[p]))) << p;
      }
    }
  }
}

// Equal columns stay equal after scaling, since they round alike, but theta may then miss 1 by a
// rounding error and leave a tiny nonzero pivot. Measuring it against |c_i|^2 catches it at any of
// these scales.
TEST(ZRifScale, ZeroAndDependentColumnsBreakDownAtEveryScale) {
  const Csc zero_later = csc(2, 2, {0, 1, 1}, {0}, {5.0});
  const Csc equal = csc(3, 3, {0, 2, 4, 6}, {0, 2, 0, 2, 1, 2}, {3.0, 4.0, 3.0, 4.0, 1.0, 1.0});
  for (double s : {1e-10, 1e-5, 1.0, 1e5, 1e10}) {
    for (const Csc* C : {&zero_later, &equal}) {
      Csc B = *C;
      for (double& v : B.val) v *= s;
      double elapsed = 0.0;
      int breakdown = -1;
      CompCol_ZRIFPreconditioner_double P(rif_data::to_compcol(B), 0.0, elapsed, breakdown);
      EXPECT_EQ(breakdown, 1) << s;
    }
  }
}

// NaN fails both the zero test and the less-than test on a pivot, so the construction needs an
// explicit finiteness check to stop. With 3 entries per column, val[7] belongs to column 2.
TEST(ZRifScale, NonFiniteEntriesEndTheConstruction) {
  for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL}) {
    Csc A = rif_data::random_sparse(30, 20, 3, 41u);
    A.val[7] = bad;
    double elapsed = 0.0;
    int breakdown = -1;
    CompCol_ZRIFPreconditioner_double P(rif_data::to_compcol(A), 1e-3, elapsed, breakdown);
    EXPECT_EQ(breakdown, 1) << bad;
  }
}

TEST(ZRifMemory, StopsWithAnExplanationWhenTheBudgetIsShort) {
  const Csc A = rif_data::random_sparse(400, 300, 6, 51u);
  const CompCol_Mat_double C = rif_data::to_compcol(A);
  std::uint64_t peak = 0;
  {
    // The first build runs under a limit of 2^30 bytes to measure its peak. P is declared after
    // the scope and so is destroyed before it.
    vantra::MemoryScope roomy(std::uint64_t(1) << 30, "a test limit");
    double elapsed = 0.0;
    int breakdown = -1;
    CompCol_ZRIFPreconditioner_double P(C, 1e-3, elapsed, breakdown);
    ASSERT_EQ(breakdown, 0);
    EXPECT_GT(roomy.used(), 0u);  // the factor stays charged while it lives
    peak = roomy.peak();
  }
  // The limits fail very early, part way through, and one byte short of the measured peak. The
  // last relies on a repeated build charging the same amounts.
  for (std::uint64_t limit : {std::uint64_t(1000), peak / 2, peak - 1}) {
    vantra::MemoryScope tight(limit, "a test limit");
    double elapsed = 0.0;
    int breakdown = -1;
    try {
      CompCol_ZRIFPreconditioner_double P(C, 1e-3, elapsed, breakdown);
      // Reached only when the constructor returned instead of throwing.
      ADD_FAILURE() << "built within " << limit << " bytes";
    } catch (const vantra::MemoryBudgetExceeded& e) {
      const std::string why = e.explanation();
      EXPECT_NE(why.find("RIF"), std::string::npos) << why;
      EXPECT_NE(why.find("droptol"), std::string::npos) << why;
    }
    // The exception leaves the constructor, so the charges must have been returned during
    // unwinding, whichever stage ran out.
    EXPECT_EQ(tight.used(), 0u) << limit;  // everything given back
  }
}

// Real matrices of the shared corpus: the sparse construction equals the
// dense steps bit for bit.
TEST(ZRifPreconditionerData, MatchesDenseStepsOnRealMatrices) {
  const char* files[] = {"mm/illc1033.mtx", "mm/well1850.mtx",   "mm/ash219.mtx",
                         "mm/abb313.mtx",   "mm/lp_share1b.mtx", "mm/lp_e226.mtx"};
  int read = 0, completed = 0;
  for (const char* f : files) {
    Csc A;
    // An unreadable file is passed over and not counted, so the test still runs with part of the
    // corpus.
    if (!rif_data::read_mm(vantra_test::data_path(f), A)) continue;
    ++read;
    for (double droptol : {0.0, 1e-3, 0.5}) {
      SCOPED_TRACE(::testing::Message() << f << " droptol " << droptol);
      if (check_against_reference(A, droptol, 99u)) ++completed;
    }
  }
  // Each file is run with three droptols, so with all six read at least 12 of the 18 runs must
  // complete.
  EXPECT_GE(completed, 2 * read);  // the rank-deficient ones may break down
  if (read == 0) GTEST_SKIP() << "shared data not found at " << VANTRA_DATA_DIR;
}

// At default arguments the fill bound leaves the corpus as it is: no bound
// below 5000 columns and, above, a bound that does not bite, so the factor
// equals the unbounded one bit for bit. The one exception is the RIF factor
// of bayer10 (13436 columns, rank deficient), which completes only with the
// scale-free pivot test and whose unbounded Z holds 10^7 entries.
TEST(ZRifPreconditionerData, DefaultFillBoundLeavesTheCorpusUnbounded) {
  int read = 0;
  for (const char* f : vantra_test::kCorpusMatrices) {
    vantra_test::Triplets t;
    if (!vantra_test::read_matrix_file(vantra_test::data_path(f), &t)) continue;
    ++read;
    SCOPED_TRACE(f);
    // Wide matrices are transposed first, so the factored matrix has at least as many rows as
    // columns, as in check_against_reference.
    Csc A = rif_data::from_triplets(t.m < t.n ? t.transposed() : t);
    A = rif_data::sorted_columns(A);
    const CompCol_Mat_double C = rif_data::to_compcol(A);
    double elapsed = 0.0;
    int breakdown = -1;
    CompCol_ZRIFPreconditioner_double P(C, 1e-3, elapsed, breakdown);
    // Up to this size the default bound is n itself and cannot bite, so a second, unbounded build
    // would add nothing.
    if (A.n <= vantra::kUnboundedColumns) {
      EXPECT_EQ(P.get_fill_bound(), A.n);
      EXPECT_EQ(P.get_fill_bound_applied(), 0);
      continue;
    }
    const bool bites = std::string(f) == "large/bayer10.mtx";
    EXPECT_EQ(P.get_fill_bound_applied(), bites ? 1 : 0);
    if (bites) continue;
    // Passing n as an explicit bound switches the default rule off and gives the unbounded factor
    // to compare with.
    CompCol_ZRIFPreconditioner_double U(C, 1e-3, elapsed, breakdown, A.n);
    const Exposed e = expose(P, A.n), u = expose(U, A.n);
    EXPECT_EQ(e.Zptr, u.Zptr);
    EXPECT_EQ(e.Zrow, u.Zrow);
    EXPECT_EQ(e.Zval, u.Zval);
    EXPECT_EQ(e.D, u.D);
  }
  if (read == 0) GTEST_SKIP() << "shared data not found at " << VANTRA_DATA_DIR;
}

}  // namespace
