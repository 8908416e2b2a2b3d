// Triangular-solve kernels: argument checks, the eight dispatch cases against
// a dense solve, unit against stored diagonal, in-place and multi-column use.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "spblas/vantrablas.h"

namespace {

using Kernel = decltype(&dcscsm_);

// A triangle stored by columns (csc) or rows (csr), indices ascending.
struct Stored {
  // Holds m + 1 positions, the first being the index base, so readers can tell the base from
  // ptr[0].
  std::vector<int> ptr;
  std::vector<int> ind;
  std::vector<double> val;
};

// Dense m x m column-major matrix.
struct Dense {
  int m;
  std::vector<double> a;
  // Column-major, so a brace list reads down the columns: {1, 0.5, 0, 1} is the lower triangle [1
  // 0; 0.5 1].
  double operator()(int i, int j) const { return a[static_cast<size_t>(j) * m + i]; }
};

// Random triangle with a dominant diagonal; about half the off-diagonal
// entries of the triangle are stored.
Dense random_triangle(int m, bool lower, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Dense t{m, std::vector<double>(static_cast<size_t>(m) * m, 0.0)};
  for (int j = 0; j < m; ++j)
    for (int i = 0; i < m; ++i) {
      if (i == j) {
        // Lies in [1, 3), so no division by a diagonal entry can enlarge a value.
        t.a[static_cast<size_t>(j) * m + i] = 2.0 + u(gen);
      } else if ((lower ? i > j : i < j) && u(gen) > 0.0) {
        t.a[static_cast<size_t>(j) * m + i] = u(gen);
      }
    }
  return t;
}

// Stores the nonzeros of t by columns or rows; the diagonal is left out when
// skip_diagonal. Pointers start at base, index values count from base.
Stored store(const Dense& t, bool by_columns, bool skip_diagonal, int base) {
  Stored s;
  s.ptr.push_back(base);
  for (int o = 0; o < t.m; ++o) {
    for (int q = 0; q < t.m; ++q) {
      // o is the stored column or row and q runs along it in ascending order, which gives the
      // ascending indices. For [1 0; 0.5 1] by columns with base 1: ptr {1, 3, 4}, ind {1, 2, 2},
      // val {1, 0.5, 1}.
      const int i = by_columns ? q : o, j = by_columns ? o : q;
      if (t(i, j) == 0.0 || (skip_diagonal && i == j)) continue;
      s.ind.push_back(q + base);
      s.val.push_back(t(i, j));
    }
    s.ptr.push_back(static_cast<int>(s.ind.size()) + base);
  }
  return s;
}

// Dense reference: solves op(T) x = b by substitution, with T's diagonal
// taken as 1 when unit.
std::vector<double> dense_solve(const Dense& t, bool transposed, bool unit,
                                const std::vector<double>& b) {
  const int m = t.m;
  auto op = [&](int i, int j) { return transposed ? t(j, i) : t(i, j); };
  // Direction is read off the entries of op(T), so callers need not pass the triangle. A purely
  // diagonal matrix counts as lower, and either direction solves it.
  bool lower_op = true;  // op(T) lower?
  for (int i = 0; i < m; ++i)
    for (int j = i + 1; j < m; ++j)
      if (op(i, j) != 0.0) lower_op = false;
  std::vector<double> x(m);
  for (int k = 0; k < m; ++k) {
    // Substitution runs from the first row for a lower op(T) and from the last for an upper one,
    // so the x[j] used below are already final.
    const int i = lower_op ? k : m - 1 - k;
    double s = b[i];
    for (int j = 0; j < m; ++j)
      if (j != i) s -= op(i, j) * ((lower_op ? j < i : j > i) ? x[j] : 0.0);
    // With unit set, the diagonal of t is never used, so t may still hold other values there.
    x[i] = unit ? s : s / op(i, i);
  }
  return x;
}

// Arguments for one kernel call, with defaults for a plain solve: lower triangle, stored diagonal,
// not transposed, one column. A test sets m and changes only what it is about.
struct Call {
  int transa = 0;
  int m = 0;
  int n = 1;
  int unitd = 1;
  double alpha = 1.0;
  double beta = 0.0;
  // Element 0 is 0 for a general matrix, element 1 is 1 for lower or 2 for upper, and element 2 is
  // 1 for a unit diagonal.
  int descra[9] = {0, 1, 0, 0, 0, 0, 0, 0, 0};
};

// Solves one column; the result vector is returned 0-based whatever the base.
std::vector<double> run(Kernel kernel, const Call& c, const Stored& s,
                        const std::vector<double>& b) {
  // NaN marks what the kernel did not write. The extra element keeps the advanced pointer within
  // the buffer.
  std::vector<double> out(c.m + 1, std::numeric_limits<double>::quiet_NaN());
  // Solution entry numbered r is element r - 1 of c: base 0 needs c advanced.
  double* cptr = s.ptr[0] == 0 ? out.data() + 1 : out.data();
  std::vector<double> work(1);
  const int lw = 1;
  // Arguments go by address, and m serves as the leading dimension of both b and c. The fifth
  // argument is null, which these calls can do with unitd = 1.
  kernel(&c.transa, &c.m, &c.n, &c.unitd, nullptr, &c.alpha, c.descra, s.val.data(), s.ind.data(),
         s.ptr.data(), b.data(), &c.m, &c.beta, cptr, &c.m, work.data(), &lw);
  return std::vector<double>(out.begin(), out.begin() + c.m);
}

void expect_near_vec(const std::vector<double>& a, const std::vector<double>& b, double tol) {
  ASSERT_EQ(a.size(), b.size());
  for (size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(a[i], b[i], tol) << "entry " << i;
}

// ---- argument checks -------------------------------------------------------

struct BadCall {
  const char* name;
  // The three descra fields go into the elements 0 to 2 of Call's descriptor, whose remaining
  // elements stay 0.
  int descra0, descra1, descra2, transa, unitd;
  double beta;
  const char* message;
};

// Each case breaks its own check and every later one, so the first failing
// check in the fixed order is the one reported.
const BadCall kBadCalls[] = {
    {"Descriptor", 1, 0, 5, 3, 0, 1.0, "Must have general matrix"},
    {"Beta", 0, 0, 5, 3, 0, 1.0, "beta != 0 not implemented"},
    {"Transa", 0, 0, 5, 3, 0, 0.0, "Bad transa"},
    {"Triangle", 0, 0, 5, 1, 0, 0.0, "Bad descra\\[1\\]"},
    {"Diagonal", 0, 2, 5, 2, 0, 0.0, "Bad descra\\[2\\]"},
    {"Unitd", 0, 2, 1, 0, 0, 0.0, "unitd != 1 not implemented"},
};

class KernelRefuses : public ::testing::TestWithParam<BadCall> {};

TEST_P(KernelRefuses, EndsTheProcessWithTheFirstFailingCheck) {
  const BadCall& bc = GetParam();
  // A valid lower triangle, so that only the arguments can cause the refusal.
  const Dense t{2, {1.0, 0.5, 0.0, 1.0}};
  const Stored s = store(t, true, false, 0);
  Call c;
  c.m = 2;
  c.transa = bc.transa;
  c.unitd = bc.unitd;
  c.beta = bc.beta;
  c.alpha = 0.0;  // the checks run before alpha = 0 returns
  c.descra[0] = bc.descra0;
  c.descra[1] = bc.descra1;
  c.descra[2] = bc.descra2;
  const std::vector<double> b{1.0, 2.0};
  // Both storages must report the same check first, so one table serves the two kernels.
  for (Kernel k : {&dcscsm_, &dcsrsm_}) {
    EXPECT_EXIT(
        {
          run(k, c, s, b);
        },
        ::testing::ExitedWithCode(1), bc.message);
  }
}

INSTANTIATE_TEST_SUITE_P(ValidationOrder, KernelRefuses, ::testing::ValuesIn(kBadCalls),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(KernelRefuses, SinglePrecisionChecksTheSameWay) {
  // transa = 3 is the one bad value here. The call also passes no workspace.
  const int transa = 3, m = 1, n = 1, unitd = 1, descra[3] = {0, 1, 0}, ptr[2] = {0, 1},
            ind[1] = {0}, lw = 0;
  const float alpha = 1.0f, beta = 0.0f, val[1] = {2.0f}, b[1] = {1.0f};
  float c[2] = {0.0f, 0.0f};
  EXPECT_EXIT(
      {
        scsrsm_(&transa, &m, &n, &unitd, nullptr, &alpha, descra, val, ind, ptr, b, &m, &beta,
                c + 1, &m, nullptr, &lw);
      },
      ::testing::ExitedWithCode(1), "Bad transa");
}

// ---- the eight dispatch cases ------------------------------------------------

struct Dispatch {
  bool by_columns;
  int transa;
  int triangle;  // 1 lower, 2 upper
};

class KernelSolves : public ::testing::TestWithParam<Dispatch> {};

TEST_P(KernelSolves, MatchDenseSubstitutionForStoredAndUnitDiagonal) {
  const Dispatch d = GetParam();
  // Storage is left out of the seed, so the column and row cases with equal transa and triangle
  // solve the same system.
  const unsigned seed = 20240607u + static_cast<unsigned>(d.transa * 10 + d.triangle);
  SCOPED_TRACE(::testing::Message() << "seed " << seed);
  const int m = 23;
  const Dense t = random_triangle(m, d.triangle == 1, seed);
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<double> b(m);
  for (double& v : b) v = u(gen);
  const Kernel k = d.by_columns ? &dcscsm_ : &dcsrsm_;
  for (int unit = 0; unit <= 1; ++unit) {
    for (int base = 0; base <= 1; ++base) {
      // For the unit case the diagonal is left out of the arrays, since a stored one would be
      // eliminated like any other entry.
      const Stored s = store(t, d.by_columns, unit == 1, base);
      Call c;
      c.m = m;
      c.transa = d.transa;
      c.descra[1] = d.triangle;
      c.descra[2] = unit;
      const std::vector<double> b_before = b;
      // transa 1 and 2 are both checked against the transposed solve, which for real matrices are
      // the same.
      expect_near_vec(run(k, c, s, b), dense_solve(t, d.transa != 0, unit == 1, b), 1e-12);
      // The kernel receives only a pointer to b and works in a separate c, so b must come back
      // unchanged.
      EXPECT_EQ(b, b_before);
    }
  }
}

// Each storage meets both triangles, plain and transposed: 2 * 2 * 2 = 8. The transposed cases
// split between the codes 1 and 2, so each storage sees both.
INSTANTIATE_TEST_SUITE_P(AllSchemes, KernelSolves,
                         ::testing::Values(Dispatch{true, 0, 1}, Dispatch{true, 0, 2},
                                           Dispatch{true, 1, 1}, Dispatch{true, 2, 2},
                                           Dispatch{false, 0, 1}, Dispatch{false, 0, 2},
                                           Dispatch{false, 2, 1}, Dispatch{false, 1, 2}));

TEST(KernelSolves, CompressedColumnsAndRowsGiveTheSameLowerSolve) {
  const int m = 40;
  const unsigned seed = 77u;
  SCOPED_TRACE(::testing::Message() << "seed " << seed);
  const Dense t = random_triangle(m, true, seed);
  std::vector<double> b(m);
  for (int i = 0; i < m; ++i) b[i] = std::sin(1.0 + i);
  Call c;
  c.m = m;
  const std::vector<double> x_csc = run(&dcscsm_, c, store(t, true, false, 0), b);
  const std::vector<double> x_csr = run(&dcsrsm_, c, store(t, false, false, 0), b);
  // A tolerance is used because the two storages can accumulate the same terms in a different
  // order.
  expect_near_vec(x_csc, x_csr, 1e-13);
}

TEST(KernelSolves, StoredDiagonalUnderUnitDescriptorCountsAsOffDiagonal) {
  // T = [2 0; 1 3] by columns, diagonal first; b = (4, 5).
  const Stored s{{0, 2, 3}, {0, 1, 1}, {2.0, 1.0, 3.0}};
  const std::vector<double> b{4.0, 5.0};
  Call c;
  c.m = 2;
  // x0 = 4 / 2 = 2, then x1 = (5 - 1 * 2) / 3 = 1.
  const std::vector<double> stored = run(&dcscsm_, c, s, b);
  EXPECT_DOUBLE_EQ(stored[0], 2.0);
  EXPECT_DOUBLE_EQ(stored[1], 1.0);
  // Unit diagonal: x0 = 4, then every entry of column 0 (the 2 as well, at
  // row 0) is eliminated: x0 = 4 - 2*4 = -4, x1 = 5 - 1*4 = 1, then
  // x1 -= 3 * 1 = -2.
  c.descra[2] = 1;
  const std::vector<double> unit = run(&dcscsm_, c, s, b);
  EXPECT_DOUBLE_EQ(unit[0], -4.0);
  EXPECT_DOUBLE_EQ(unit[1], -2.0);
}

TEST(KernelSolves, InPlaceSolveLeavesTheSolutionInTheResult) {
  const int m = 17;
  const Dense t = random_triangle(m, false, 5u);
  std::vector<double> b(m);
  for (int i = 0; i < m; ++i) b[i] = 1.0 + i;
  for (const bool by_columns : {true, false}) {
    for (int transa = 0; transa <= 1; ++transa) {
      const Stored s = store(t, by_columns, false, 0);
      // y is both right side and result. With base 0 the result pointer is advanced by one, so
      // solution entry r lands on y[r], the place its right side came from; without that shift the
      // two would be off by one element.
      std::vector<double> y = b;
      const int n = 1, unitd = 1, descra[3] = {0, 2, 0}, lw = 0;
      const double alpha = 1.0, beta = 0.0;
      (by_columns ? dcscsm_ : dcsrsm_)(&transa, &m, &n, &unitd, nullptr, &alpha, descra,
                                       s.val.data(), s.ind.data(), s.ptr.data(), y.data(), &m,
                                       &beta, y.data() + 1, &m, nullptr, &lw);
      // The reference takes b, since y has been overwritten by then.
      expect_near_vec(y, dense_solve(t, transa != 0, false, b), 1e-12);
    }
  }
}

TEST(KernelSolves, EachColumnOfABlockIsSolvedOnItsOwn) {
  // Both leading dimensions exceed m and differ from each other, so mixing them up or using m as
  // the stride would show.
  const int m = 9, n = 3, ldb = 11, ldc = 10;
  const Dense t = random_triangle(m, true, 9u);
  const Stored s = store(t, false, false, 1);  // rows, 1-based
  // The 7s in b's padding would change a solution if they were read, and the NaNs in c show any
  // write past row m - 1.
  std::vector<double> b(static_cast<size_t>(ldb) * n, 7.0),
      c(static_cast<size_t>(ldc) * n, std::nan(""));
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < m; ++i) b[static_cast<size_t>(j) * ldb + i] = std::cos(i + 3.0 * j);
  const int transa = 1, unitd = 1, descra[3] = {0, 1, 0}, lw = 0;
  const double alpha = 1.0, beta = 0.0;
  // The matrix is 1-based, so c goes in unshifted, unlike the base-0 calls.
  dcsrsm_(&transa, &m, &n, &unitd, nullptr, &alpha, descra, s.val.data(), s.ind.data(),
          s.ptr.data(), b.data(), &ldb, &beta, c.data(), &ldc, nullptr, &lw);
  for (int j = 0; j < n; ++j) {
    const std::vector<double> bj(b.begin() + j * ldb, b.begin() + j * ldb + m);
    Call one;
    one.m = m;
    one.transa = 1;
    const std::vector<double> xj = run(&dcsrsm_, one, s, bj);
    // Exact equality is expected: solving a column within the block must do the same arithmetic as
    // solving it alone.
    for (int i = 0; i < m; ++i) EXPECT_EQ(c[static_cast<size_t>(j) * ldc + i], xj[i]);
    EXPECT_TRUE(std::isnan(c[static_cast<size_t>(j) * ldc + m]));  // padding untouched
  }
}

TEST(KernelSolves, AlphaZeroLeavesTheResultUnwritten) {
  const Stored s{{0, 1}, {0}, {2.0}};
  Call c;
  c.m = 1;
  c.alpha = 0.0;
  const std::vector<double> x = run(&dcscsm_, c, s, {5.0});
  // The NaN put there by run is still in place, so the result was not set to zero either.
  EXPECT_TRUE(std::isnan(x[0]));
}

TEST(KernelSolves, ZeroDiagonalGivesInfinityNotAnError) {
  const Stored s{{0, 1, 2}, {0, 1}, {0.0, 1.0}};
  Call c;
  c.m = 2;
  // x0 = 1 / 0 is infinite. Only x0 is checked, and the call must return instead of ending the
  // process.
  const std::vector<double> x = run(&dcscsm_, c, s, {1.0, 1.0});
  EXPECT_TRUE(std::isinf(x[0]));
}

TEST(KernelSolves, SinglePrecisionMatchesDouble) {
  const int m = 12;
  const Dense t = random_triangle(m, true, 12u);
  const Stored s = store(t, true, false, 0);
  // y has m + 1 elements because the base-0 call passes y.data() + 1, which puts the solution in
  // the first m.
  std::vector<float> val(s.val.begin(), s.val.end()), b(m), y(m + 1, 0.0f);
  for (int i = 0; i < m; ++i) b[i] = static_cast<float>(1 + i % 3);
  const int transa = 0, n = 1, unitd = 1, descra[3] = {0, 1, 0}, lw = 0;
  const float alpha = 1.0f, beta = 0.0f;
  scscsm_(&transa, &m, &n, &unitd, nullptr, &alpha, descra, val.data(), s.ind.data(), s.ptr.data(),
          b.data(), &m, &beta, y.data() + 1, &m, nullptr, &lw);
  const std::vector<double> ref =
      dense_solve(t, false, false, std::vector<double>(b.begin(), b.end()));
  // The bound grows with the reference value, from 1e-4 near zero to about 1e-4 relative for large
  // entries, to suit float rounding.
  for (int i = 0; i < m; ++i) EXPECT_NEAR(y[i], ref[i], 1e-4 * (1.0 + std::fabs(ref[i])));
}

}  // namespace
