// Classic preconditioners: diagonal, incomplete Cholesky and incomplete LU in
// both storages, against hand-checked factors and a dense ILU(0) reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "mv/mv_vector_double.h"
#include "sparse/compcol_double.h"
#include "sparse/comprow_double.h"
#include "sparse/diagpre_double.h"
#include "sparse/icpre_double.h"
#include "sparse/ilupre_double.h"

namespace {

// Dense row-major n x n (or m x n) matrix; nonzeros form the pattern.
struct Dense {
  int rows, cols;
  // Must hold rows * cols values, since neither accessor checks its indices. The index is widened
  // to size_t before the multiplication, so the product is not formed in int.
  std::vector<double> a;
  double operator()(int i, int j) const { return a[static_cast<size_t>(i) * cols + j]; }
  double& at(int i, int j) { return a[static_cast<size_t>(i) * cols + j]; }
};

// Compressed columns of the nonzeros; shuffle_seed != 0 lists the entries of
// every column in a scrambled order.
CompCol_Mat_double to_compcol(const Dense& d, unsigned shuffle_seed = 0) {
  // ptr gets one entry per column after the leading 0. For [2 1; 0 4] the result is ptr {0, 1, 3},
  // row {0, 0, 1}, val {2, 1, 4}.
  std::vector<int> ptr{0}, row;
  std::vector<double> val;
  std::mt19937 gen(shuffle_seed);
  for (int j = 0; j < d.cols; ++j) {
    std::vector<int> rows;
    for (int i = 0; i < d.rows; ++i)
      if (d(i, j) != 0.0) rows.push_back(i);
    // Only the indices are shuffled, and the values are looked up afterwards, so each index keeps
    // its own value. One generator serves all columns, so a seed gives the same order on every
    // run.
    if (shuffle_seed != 0) std::shuffle(rows.begin(), rows.end(), gen);
    for (int i : rows) {
      row.push_back(i);
      val.push_back(d(i, j));
    }
    // Pushed for an empty column too, which then shows as two equal pointers.
    ptr.push_back(static_cast<int>(row.size()));
  }
  return CompCol_Mat_double(d.rows, d.cols, static_cast<int>(val.size()), val.data(), row.data(),
                            ptr.data());
}

// Row counterpart of to_compcol: [2 1; 0 4] gives ptr {0, 2, 3}, col {0, 1, 1}, val {2, 1, 4}.
// Zeros are dropped here as well, so a test that needs a stored zero must build its arrays by
// hand.
CompRow_Mat_double to_comprow(const Dense& d, unsigned shuffle_seed = 0) {
  std::vector<int> ptr{0}, col;
  std::vector<double> val;
  std::mt19937 gen(shuffle_seed);
  for (int i = 0; i < d.rows; ++i) {
    std::vector<int> cols;
    for (int j = 0; j < d.cols; ++j)
      if (d(i, j) != 0.0) cols.push_back(j);
    if (shuffle_seed != 0) std::shuffle(cols.begin(), cols.end(), gen);
    for (int j : cols) {
      col.push_back(j);
      val.push_back(d(i, j));
    }
    ptr.push_back(static_cast<int>(col.size()));
  }
  // The pointers come before the indices here, the reverse of the column constructor. Both are int
  // arrays, so a swap would still compile.
  return CompRow_Mat_double(d.rows, d.cols, static_cast<int>(val.size()), val.data(), ptr.data(),
                            col.data());
}

MV_Vector_double vec(const std::vector<double>& v) {
  return MV_Vector_double(v.data(), static_cast<int>(v.size()));
}
// Copies the result out so that tests can compare whole vectors with ==.
std::vector<double> std_vec(const MV_Vector_double& v) {
  return std::vector<double>(v.data(), v.data() + v.size());
}

// Random sparse n x n matrix with a dominant diagonal; symmetric on request.
Dense random_sparse(int n, bool symmetric, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Dense d{n, n, std::vector<double>(static_cast<size_t>(n) * n, 0.0)};
  // The first draw decides whether an entry is stored (above 0.6 on [-1, 1), about one in five)
  // and a second one gives its value, so the values are not confined to the range above 0.6.
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      if (i != j && u(gen) > 0.6) {
        d.at(i, j) = u(gen);
        // When (j, i) is visited later it may be drawn again; both places then take the newer
        // value, so the matrix stays symmetric.
        if (symmetric) d.at(j, i) = d(i, j);
      }
  // For n = 25 the diagonal is 13.5, against an expected off-diagonal row sum of about 24 * 0.2 *
  // 0.5 = 2.4 in magnitude, which keeps the pivots well away from zero.
  for (int i = 0; i < n; ++i) d.at(i, i) = n * 0.5 + 1.0;
  return d;
}

// Walks the matrix by rows in both cases: the plain product gathers into y[i], the transposed one
// scatters x[i] over y[j]. The result therefore has cols entries when transposed, and x must have
// rows.
std::vector<double> multiply(const Dense& d, const std::vector<double>& x, bool transposed) {
  std::vector<double> y(transposed ? d.cols : d.rows, 0.0);
  for (int i = 0; i < d.rows; ++i)
    for (int j = 0; j < d.cols; ++j) {
      if (transposed)
        y[j] += d(i, j) * x[i];
      else
        y[i] += d(i, j) * x[j];
    }
  return y;
}

// Dense ILU(0): (L U)_ij = a_ij on the pattern of A; returns U^-1 L^-1 b, or
// L^-T U^-T b when transposed.
std::vector<double> dense_ilu0_solve(const Dense& a, const std::vector<double>& b,
                                     bool transposed) {
  const int n = a.rows;
  // Factors are built in the copy while a stays as it was, because the pattern tests below read a.
  // An entry of f that cancels to zero thus still belongs to the pattern.
  Dense f = a;
  for (int i = 1; i < n; ++i)
    for (int k = 0; k < i; ++k) {
      if (a(i, k) == 0.0) continue;
      // Row k < i is already final, so f(k, k) is the finished pivot. It is not tested for zero;
      // the callers pass matrices with a large diagonal.
      f.at(i, k) /= f(k, k);
      // Updates that would land outside the pattern are dropped, which is what makes the
      // factorization incomplete. With a full pattern this is ordinary LU.
      for (int j = k + 1; j < n; ++j)
        if (a(i, j) != 0.0) f.at(i, j) -= f(i, k) * f(k, j);
    }
  std::vector<double> x = b;
  if (!transposed) {
    // L has a unit diagonal that is not stored, f(i, i) being U's, so the forward sweep has no
    // division.
    for (int i = 0; i < n; ++i)
      for (int k = 0; k < i; ++k) x[i] -= f(i, k) * x[k];
    for (int i = n - 1; i >= 0; --i) {
      for (int k = i + 1; k < n; ++k) x[i] -= f(i, k) * x[k];
      x[i] /= f(i, i);
    }
  } else {
    // U^T is lower triangular and carries the stored diagonal, so in the transposed solve the
    // division moves to the forward sweep.
    for (int i = 0; i < n; ++i) {
      for (int k = 0; k < i; ++k) x[i] -= f(k, i) * x[k];
      x[i] /= f(i, i);
    }
    for (int i = n - 1; i >= 0; --i)
      for (int k = i + 1; k < n; ++k) x[i] -= f(k, i) * x[k];
  }
  return x;
}

void expect_near_vec(const std::vector<double>& a, const std::vector<double>& b, double tol) {
  // A failed ASSERT returns from this helper only, which is enough to keep the loop from indexing
  // past the shorter vector; the calling test goes on.
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], tol) << "entry " << i;
}

// ---- diagonal ----------------------------------------------------------------

TEST(DiagPreconditioner, ScalesByTheReciprocalDiagonal) {
  // The off-diagonal 1 must have no effect: only 1/2 and 1/4 enter the solves, in either
  // direction.
  const Dense d{2, 2, {2.0, 1.0, 0.0, 4.0}};
  const DiagPreconditioner_double from_rows(to_comprow(d));
  const DiagPreconditioner_double from_cols(to_compcol(d));
  for (const DiagPreconditioner_double* p : {&from_rows, &from_cols}) {
    EXPECT_EQ(std_vec(p->solve(vec({1.0, 1.0}))), (std::vector<double>{0.5, 0.25}));
    EXPECT_EQ(std_vec(p->trans_solve(vec({1.0, 1.0}))), (std::vector<double>{0.5, 0.25}));
    // diag returns the stored reciprocal, not the matrix entry 4.
    EXPECT_EQ(p->diag(1), 0.25);
  }
  DiagPreconditioner_double copy = from_rows;
  // Writing through diag changes the factor that solve multiplies by, 3 * 1 = 3, and must not
  // reach from_rows, from which the copy was made.
  copy.diag(0) = 3.0;
  EXPECT_EQ(from_rows.diag(0), 0.5);
  EXPECT_EQ(std_vec(copy.solve(vec({1.0, 2.0}))), (std::vector<double>{3.0, 0.5}));
}

// message is a regular expression matched against the error output, hence the escaped dots in the
// cases. The matrix is kept dense so that one case serves both storages.
struct DiagFailure {
  const char* name;
  Dense matrix;
  const char* message;
};

class DiagPreconditionerFails : public ::testing::TestWithParam<DiagFailure> {};

// The constructor ends the process, so each one runs inside EXPECT_EXIT, which executes it in a
// child process and checks the exit code and message there.
TEST_P(DiagPreconditionerFails, ReportsTheElementAndEndsTheProcess) {
  const DiagFailure& f = GetParam();
  EXPECT_EXIT(
      {
        DiagPreconditioner_double p(to_comprow(f.matrix));
      },
      ::testing::ExitedWithCode(1), f.message);
  EXPECT_EXIT(
      {
        DiagPreconditioner_double p(to_compcol(f.matrix));
      },
      ::testing::ExitedWithCode(1), f.message);
}

// A diagonal with no stored entry is reported by its negated 0-based index, so a missing a_22
// reads -2. The 3 x 2 matrix has no column 2 at all and gives the same report for its third row.
INSTANTIATE_TEST_SUITE_P(
    ZeroOrMissingDiagonal, DiagPreconditionerFails,
    ::testing::Values(
        // a_00 = 0 is not stored: "missing", and -0 prints as 0.
        DiagFailure{"FirstDiagonalZero", Dense{2, 2, {0.0, 1.0, 1.0, 3.0}},
                    "Diagonal preconditioner failure\\. Zero detected in element 0"},
        DiagFailure{"MissingThirdDiagonal",
                    Dense{3, 3, {1.0, 0.0, 0.0, 0.0, 2.0, 0.0, 1.0, 0.0, 0.0}},
                    "Zero detected in element -2"},
        DiagFailure{"MoreRowsThanColumns", Dense{3, 2, {1.0, 0.0, 0.0, 2.0, 1.0, 1.0}},
                    "Zero detected in element -2"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(DiagPreconditionerFailsOn, AStoredZeroDiagonal) {
  // A stored 0 at (1, 1) is reported as element 1.
  const std::vector<int> ptr{0, 1, 2}, ind{0, 1};
  // Built by hand because to_comprow leaves zeros out. With the entry stored the index is reported
  // as a positive 1, unlike the negated index of a missing one.
  const std::vector<double> val{1.0, 0.0};
  const CompRow_Mat_double a(2, 2, 2, val.data(), ptr.data(), ind.data());
  EXPECT_EXIT(
      {
        DiagPreconditioner_double p(a);
      },
      ::testing::ExitedWithCode(1), "Zero detected in element 1\n");
}

// ---- incomplete Cholesky -------------------------------------------------------

TEST(ICPreconditioner, OneByOneFactorIsTheSquareRoot) {
  // The factor is 2 and is applied twice: 8 / 2 / 2 = 2.
  const Dense d{1, 1, {4.0}};
  EXPECT_EQ(std_vec(ICPreconditioner_double(to_compcol(d)).solve(vec({8.0}))),
            (std::vector<double>{2.0}));
  EXPECT_EQ(std_vec(ICPreconditioner_double(to_comprow(d)).trans_solve(vec({8.0}))),
            (std::vector<double>{2.0}));
}

TEST(ICPreconditioner, FullPatternGivesTheExactCholeskyFactor) {
  // L has columns (2, 1, 1), (2, 1), (2): every step is exact, so
  // (L L^T)^-1 A (1, 2, 3) is (1, 2, 3) to the last bit.
  const Dense a{3, 3, {4, 2, 2, 2, 5, 3, 2, 3, 6}};
  const std::vector<double> b = multiply(a, {1.0, 2.0, 3.0}, false);
  ASSERT_EQ(b, (std::vector<double>{14.0, 21.0, 26.0}));
  for (const ICPreconditioner_double& p :
       {ICPreconditioner_double(to_compcol(a)), ICPreconditioner_double(to_comprow(a))}) {
    // Forward: 14/2 = 7, (21 - 7)/2 = 7, (26 - 7 - 7)/2 = 6. Back: 6/2 = 3, (7 - 3)/2 = 2, (7 - 2
    // - 3)/2 = 1. No step rounds, so exact comparison is justified.
    EXPECT_EQ(std_vec(p.solve(vec(b))), (std::vector<double>{1.0, 2.0, 3.0}));
    // L L^T is symmetric, so the transposed solve must give the same result.
    EXPECT_EQ(std_vec(p.trans_solve(vec(b))), (std::vector<double>{1.0, 2.0, 3.0}));
  }
}

TEST(ICPreconditioner, SameFactorFromEitherStorageAndAnyEntryOrder) {
  const unsigned seed = 2718u;
  SCOPED_TRACE(::testing::Message() << "seed " << seed);
  const Dense a = random_sparse(30, true, seed);
  const ICPreconditioner_double ref(to_compcol(a));
  const ICPreconditioner_double shuffled(to_compcol(a, 5u));
  const ICPreconditioner_double rows(to_comprow(a));
  const ICPreconditioner_double rows_shuffled(to_comprow(a, 6u));
  std::vector<double> x(30);
  for (int i = 0; i < 30; ++i) x[i] = std::sin(0.3 * i);
  const std::vector<double> y = std_vec(ref.solve(vec(x)));
  // Compared with ==, not a tolerance: a different order of operations in the factorization could
  // change the last bits, so entry order must not influence it.
  EXPECT_EQ(std_vec(shuffled.solve(vec(x))), y);
  EXPECT_EQ(std_vec(rows.solve(vec(x))), y);
  EXPECT_EQ(std_vec(rows_shuffled.solve(vec(x))), y);
  // Starts at order 1, so the assignment has to replace the size along with the values.
  ICPreconditioner_double assigned(to_compcol(Dense{1, 1, {1.0}}));
  assigned = ref;
  EXPECT_EQ(std_vec(assigned.solve(vec(x))), y);
}

TEST(ICPreconditionerFails, OnAMissingDiagonal) {
  const Dense a{3, 3, {1, 0, 1, 0, 0, 1, 1, 1, 2}};  // a_11 not stored
  EXPECT_EXIT(
      {
        ICPreconditioner_double p(to_compcol(a));
      },
      ::testing::ExitedWithCode(1), "IC Preconditioner: diagonal not found! 1\n");
}

// ---- incomplete LU -------------------------------------------------------------

TEST(ILUPreconditioner, FullPatternSolvesExactly) {
  const Dense a{4, 4, {4, 1, 2, 0.5, 1, 5, 1, 2, 3, 1, 6, 1, 0.5, 2, 1, 7}};
  const std::vector<double> x{1.0, -2.0, 3.0, 0.25};
  // The matrix is not symmetric (a_02 = 2, a_20 = 3), so the transposed solve needs its own right
  // side. A solve that ignored the transposition would miss x.
  const std::vector<double> ax = multiply(a, x, false), atx = multiply(a, x, true);
  const CompCol_ILUPreconditioner_double pc(to_compcol(a));
  const CompRow_ILUPreconditioner_double pr(to_comprow(a));
  expect_near_vec(std_vec(pc.solve(vec(ax))), x, 1e-14);
  expect_near_vec(std_vec(pr.solve(vec(ax))), x, 1e-14);
  expect_near_vec(std_vec(pc.trans_solve(vec(atx))), x, 1e-14);
  expect_near_vec(std_vec(pr.trans_solve(vec(atx))), x, 1e-14);
}

TEST(ILUPreconditioner, SparsePatternMatchesDenseILU0InBothStorages) {
  // The seed also drives the shuffles below and must not be 0, which would leave the entries in
  // order.
  for (const unsigned seed : {11u, 12u, 13u}) {
    SCOPED_TRACE(::testing::Message() << "seed " << seed);
    const int n = 25;
    const Dense a = random_sparse(n, false, seed);
    std::vector<double> b(n);
    for (int i = 0; i < n; ++i) b[i] = std::cos(1.0 + i);
    const std::vector<double> want = dense_ilu0_solve(a, b, false);
    const std::vector<double> want_t = dense_ilu0_solve(a, b, true);
    const CompCol_ILUPreconditioner_double pc(to_compcol(a));
    const CompRow_ILUPreconditioner_double pr(to_comprow(a));
    // The kernels may add terms in another order than the dense reference, so these checks allow
    // rounding. The shuffled runs further down are compared exactly.
    expect_near_vec(std_vec(pc.solve(vec(b))), want, 1e-13);
    expect_near_vec(std_vec(pr.solve(vec(b))), want, 1e-13);
    expect_near_vec(std_vec(pc.trans_solve(vec(b))), want_t, 1e-13);
    expect_near_vec(std_vec(pr.trans_solve(vec(b))), want_t, 1e-13);
    // Unsorted input, same factors.
    EXPECT_EQ(std_vec(CompCol_ILUPreconditioner_double(to_compcol(a, seed)).solve(vec(b))),
              std_vec(pc.solve(vec(b))));
    EXPECT_EQ(std_vec(CompRow_ILUPreconditioner_double(to_comprow(a, seed)).solve(vec(b))),
              std_vec(pr.solve(vec(b))));
  }
}

TEST(ILUPreconditioner, ZeroPivotGivesNonFiniteValues) {
  // a_00 stored as 0; and a matrix whose second row and column are empty.
  const std::vector<int> ptr{0, 2, 4}, ind{0, 1, 0, 1};
  const std::vector<double> val{0.0, 1.0, 1.0, 1.0};
  const CompCol_ILUPreconditioner_double zc(
      CompCol_Mat_double(2, 2, 4, val.data(), ind.data(), ptr.data()));
  const CompRow_ILUPreconditioner_double zr(
      CompRow_Mat_double(2, 2, 4, val.data(), ptr.data(), ind.data()));
  const Dense empty_second{2, 2, {2.0, 0.0, 0.0, 0.0}};
  const CompCol_ILUPreconditioner_double ec(to_compcol(empty_second));
  const CompRow_ILUPreconditioner_double er(to_comprow(empty_second));
  const MV_Vector_double b = vec({1.0, 1.0});
  // A zero pivot is not reported but shows up in the result. Which entry is spoiled depends on the
  // matrix and direction, so it is enough that the two are not both finite.
  for (const std::vector<double>& y :
       {std_vec(zc.solve(b)), std_vec(zr.solve(b)), std_vec(zc.trans_solve(b)),
        std_vec(zr.trans_solve(b)), std_vec(ec.solve(b)), std_vec(er.solve(b)),
        std_vec(ec.trans_solve(b)), std_vec(er.trans_solve(b))})
    EXPECT_FALSE(std::isfinite(y[0]) && std::isfinite(y[1]));
}

TEST(ILUPreconditioner, UnstoredDiagonalEntersThePatternAsZero) {
  // [1 1; 1 .]: u_11 = 0 - l_10 u_01 = -1, the exact LU; A^-1 (1, 1) = (1, 0).
  const Dense a{2, 2, {1.0, 1.0, 1.0, 0.0}};
  const MV_Vector_double b = vec({1.0, 1.0});
  // Forward gives (1, 1 - 1 * 1) = (1, 0). Then x1 = 0 / -1 is -0, which == takes as equal to 0,
  // and x0 = 1.
  EXPECT_EQ(std_vec(CompCol_ILUPreconditioner_double(to_compcol(a)).solve(b)),
            (std::vector<double>{1.0, 0.0}));
  EXPECT_EQ(std_vec(CompRow_ILUPreconditioner_double(to_comprow(a)).solve(b)),
            (std::vector<double>{1.0, 0.0}));
}

TEST(ILUPreconditionerFails, OnANonSquareMatrix) {
  const Dense a{2, 3, {1, 0, 1, 0, 1, 1}};
  const char* msg = "ILU Preconditioner: matrix must be square\\.\n";
  EXPECT_EXIT(
      {
        CompCol_ILUPreconditioner_double p(to_compcol(a));
      },
      ::testing::ExitedWithCode(1), msg);
  EXPECT_EXIT(
      {
        CompRow_ILUPreconditioner_double p(to_comprow(a));
      },
      ::testing::ExitedWithCode(1), msg);
  // The Cholesky constructor is expected to refuse the shape with the same ILU-worded message.
  EXPECT_EXIT(
      {
        ICPreconditioner_double p(to_compcol(a));
      },
      ::testing::ExitedWithCode(1), msg);
}

TEST(ILUPreconditionerFails, OnAVectorOfTheWrongLength) {
  const Dense a{2, 2, {2, 1, 1, 2}};
  // Built outside EXPECT_EXIT, so an exit in the constructor cannot pass for the one expected from
  // solve.
  const CompRow_ILUPreconditioner_double p(to_comprow(a));
  EXPECT_EXIT(
      {
        p.solve(vec({1.0, 2.0, 3.0}));
      },
      ::testing::ExitedWithCode(1), "vector of 3 elements for order 2");
}

}  // namespace
