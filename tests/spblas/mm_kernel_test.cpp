// Multiply kernels C <- alpha*op(A)*B + beta*C for the three storages and
// both precisions: hand values, the beta/alpha/transa/descriptor rules, the
// shifted-array convention, columns against single-column calls, and a
// seeded comparison with a naive loop adding the terms in storage order.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <vector>

#include "common/vantra_fatal.h"
#include "spblas/vantrablas.h"

namespace {

enum class Fmt { Coo, Csc, Csr };
const Fmt kFormats[] = {Fmt::Coo, Fmt::Csc, Fmt::Csr};
const char* name(Fmt f) { return f == Fmt::Coo ? "coo" : f == Fmt::Csc ? "csc" : "csr"; }

struct Triplet {
  int r, c;
  double v;
};

// A rows x cols matrix in one storage. ind: 1-based indices (coo: rows;
// csc: rows; csr: columns); second: coo columns (1-based) or the pointer array.
template <class Real>
struct Stored {
  Fmt fmt;
  int rows, cols;
  std::vector<Real> val;
  std::vector<int> ind, second;
  std::vector<Triplet> order;  // entries in storage order, 0-based
  int nnz() const { return static_cast<int>(val.size()); }
};

// Builds the storage from triplets; compressed storage groups by the outer
// index and keeps the given order inside a group.
template <class Real>
Stored<Real> build(Fmt fmt, int rows, int cols, const std::vector<Triplet>& t) {
  Stored<Real> s{fmt, rows, cols, {}, {}, {}, {}};
  if (fmt == Fmt::Coo) {
    s.order = t;
    for (const Triplet& e : t) {
      s.val.push_back(static_cast<Real>(e.v));
      s.ind.push_back(e.r + 1);
      s.second.push_back(e.c + 1);
    }
    return s;
  }
  // With kSmall as csr the groups are the rows, giving val {1, 3, 2, 4}, ind {1, 2, 1, 2} and
  // second {0, 1, 3, 4}; as csc they are the columns, giving val {1, 2, 4, 3}, ind {1, 2, 3, 2}
  // and second {0, 2, 4}.
  const int outer = fmt == Fmt::Csc ? cols : rows;
  s.second.push_back(0);
  for (int o = 0; o < outer; o++) {
    for (const Triplet& e : t) {
      if ((fmt == Fmt::Csc ? e.c : e.r) != o) continue;
      s.order.push_back(e);
      s.val.push_back(static_cast<Real>(e.v));
      s.ind.push_back((fmt == Fmt::Csc ? e.r : e.c) + 1);
    }
    s.second.push_back(static_cast<int>(s.val.size()));
  }
  return s;
}

// The two overloads differ only in precision, so the templates below reach the right routine
// through the type of val. nnz goes to the coordinate routines alone, and the scratch array has a
// single element.
void kernel(Fmt f, const int* ta, const int* m, const int* n, const int* k, const double* al,
            const int* de, const double* val, const int* ind, const int* sec, const int* nnz,
            const double* b, const int* ldb, const double* be, double* c, const int* ldc) {
  double work[1];
  const int lwork = 1;
  if (f == Fmt::Coo)
    dcoomm_(ta, m, n, k, al, de, val, ind, sec, nnz, b, ldb, be, c, ldc, work, &lwork);
  else if (f == Fmt::Csc)
    dcscmm_(ta, m, n, k, al, de, val, ind, sec, b, ldb, be, c, ldc, work, &lwork);
  else
    dcsrmm_(ta, m, n, k, al, de, val, ind, sec, b, ldb, be, c, ldc, work, &lwork);
}
void kernel(Fmt f, const int* ta, const int* m, const int* n, const int* k, const float* al,
            const int* de, const float* val, const int* ind, const int* sec, const int* nnz,
            const float* b, const int* ldb, const float* be, float* c, const int* ldc) {
  float work[1];
  const int lwork = 1;
  if (f == Fmt::Coo)
    scoomm_(ta, m, n, k, al, de, val, ind, sec, nnz, b, ldb, be, c, ldc, work, &lwork);
  else if (f == Fmt::Csc)
    scscmm_(ta, m, n, k, al, de, val, ind, sec, b, ldb, be, c, ldc, work, &lwork);
  else
    scsrmm_(ta, m, n, k, al, de, val, ind, sec, b, ldb, be, c, ldc, work, &lwork);
}

const int kGeneral[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};

// Calls the kernel of A's storage with op(A) m x k and blocks of n columns.
template <class Real>
void multiply(const Stored<Real>& A, int transa, int n, Real alpha, const Real* b, int ldb,
              Real beta, Real* c, int ldc, const int* descra = kGeneral) {
  // op(A) swaps the dimensions: the 3 x 2 kSmall gives m = 3, k = 2 without transpose and m = 2, k
  // = 3 with it. Values other than 1 and 2 count as no transpose, the rule reference() follows as
  // well.
  const bool tr = transa == 1 || transa == 2;
  const int m = tr ? A.cols : A.rows, k = tr ? A.rows : A.cols, nnz = A.nnz();
  kernel(A.fmt, &transa, &m, &n, &k, &alpha, descra, A.val.data(), A.ind.data(),
         A.second.data(), &nnz, b, &ldb, &beta, c, &ldc);
}

// The kernels' arithmetic written out naively: scale C, then add the terms
// in storage order, each stored back at once.
template <class Real>
void reference(const Stored<Real>& A, int transa, int n, Real alpha, const Real* b, int ldb,
               Real beta, Real* c, int ldc) {
  const bool tr = transa == 1 || transa == 2;
  const int m = tr ? A.cols : A.rows;
  for (int j = 0; j < n; j++)
    for (int i = 0; i < m; i++) {
      Real& cij = c[static_cast<long>(ldc) * j + i];
      // A zero beta assigns instead of multiplying, because 0 * NaN and 0 * infinity are NaN and
      // old contents would survive.
      if (beta == Real(0))
        cij = 0;
      else if (beta != Real(1))
        cij = cij * beta;
    }
  // Returns after the scaling, so a zero alpha still applies beta but reads neither b nor the
  // entries.
  if (alpha == Real(0)) return;
  for (int j = 0; j < n; j++)
    for (int t = 0; t < A.nnz(); t++) {
      const int r = tr ? A.order[t].c : A.order[t].r;
      const int s = tr ? A.order[t].r : A.order[t].c;
      const Real bv = b[static_cast<long>(ldb) * j + s];
      // The grouping matters: bv * (alpha * val) can round differently from (bv * alpha) * val,
      // and the random test compares without tolerance.
      const Real term = alpha == Real(1) ? bv * A.val[t] : (bv * alpha) * A.val[t];
      c[static_cast<long>(ldc) * j + r] += term;
    }
}

// 3 x 2:  [1 0; 2 3; 0 4] with entries listed out of order.
const std::vector<Triplet> kSmall = {{2, 1, 4.0}, {0, 0, 1.0}, {1, 1, 3.0}, {1, 0, 2.0}};

// Compares with ==, except that two NaN at the same position count as equal; 0.0 and -0.0 are
// equal too.
template <class Real>
bool bits_equal(const std::vector<Real>& a, const std::vector<Real>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); i++)
    if (!(a[i] == b[i] || (std::isnan(a[i]) && std::isnan(b[i])))) return false;
  return true;
}

}  // namespace

TEST(MmKernel, SmallMatrixGivesHandValuesInEveryStorage) {
  for (Fmt f : kFormats) {
    Stored<double> A = build<double>(f, 3, 2, kSmall);
    const double x[2] = {1.0, 10.0};
    std::vector<double> y(3, 100.0);
    // A*x is (1, 2 + 30, 40) = (1, 32, 40), added to the 100s that beta = 1 keeps.
    multiply(A, 0, 1, 1.0, x, 2, 1.0, y.data(), 3);
    EXPECT_EQ(y, (std::vector<double>{101.0, 132.0, 140.0})) << name(f);
    const double z[3] = {1.0, 10.0, 100.0};
    std::vector<double> w(2, 0.0);
    // The columns give 1 + 2*10 = 21 and 3*10 + 4*100 = 430, which alpha doubles to 42 and 860.
    multiply(A, 1, 1, 2.0, z, 3, 0.0, w.data(), 2);  // 2*A^T z
    EXPECT_EQ(w, (std::vector<double>{42.0, 860.0})) << name(f);
  }
}

TEST(MmKernel, BetaZeroClearsNanAndBetaOneKeepsIt) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (Fmt f : kFormats) {
    Stored<double> A = build<double>(f, 3, 2, kSmall);
    // A zero x makes every term of A*x zero, so what remains in c shows the effect of beta alone.
    const double x[2] = {0.0, 0.0};
    std::vector<double> c = {nan, inf, -inf};
    multiply(A, 0, 1, 1.0, x, 2, 0.0, c.data(), 3);
    EXPECT_EQ(c, (std::vector<double>{0.0, 0.0, 0.0})) << name(f);
    c = {nan, inf, 5.0};
    multiply(A, 0, 1, 1.0, x, 2, 1.0, c.data(), 3);
    EXPECT_TRUE(std::isnan(c[0])) << name(f);
    EXPECT_EQ(c[1], inf);
    EXPECT_EQ(c[2], 5.0);
    c = {1.0, -2.0, 4.0};
    multiply(A, 0, 1, 1.0, x, 2, 0.5, c.data(), 3);
    EXPECT_EQ(c, (std::vector<double>{0.5, -1.0, 2.0})) << name(f);
  }
}

TEST(MmKernel, AlphaZeroBetaZeroNeverReadsAOrB) {
  for (Fmt f : kFormats) {
    std::vector<double> c = {7.0, std::numeric_limits<double>::quiet_NaN()};
    // nnz = 5 announces entries while all arrays of A and B are null, so reading any of them would
    // crash the test instead of passing unnoticed.
    const int ta = 0, m = 2, n = 1, k = 3, nnz = 5, ld = 2;
    const double zero = 0.0;
    kernel(f, &ta, &m, &n, &k, &zero, kGeneral, nullptr, nullptr, nullptr, &nnz, nullptr, &ld,
           &zero, c.data(), &ld);
    EXPECT_EQ(c, (std::vector<double>{0.0, 0.0})) << name(f);
  }
}

TEST(MmKernel, EmptyStructureLeavesBetaTimesC) {
  for (Fmt f : kFormats) {
    Stored<double> A = build<double>(f, 3, 2, {});  // nnz = 0; pointers all 0
    const double x[2] = {1.0, 1.0};
    std::vector<double> c = {1.0, 2.0, 3.0};
    multiply(A, 0, 1, 1.0, x, 2, 3.0, c.data(), 3);
    EXPECT_EQ(c, (std::vector<double>{3.0, 6.0, 9.0})) << name(f);
  }
}

TEST(MmKernel, TransaOtherThanOneOrTwoActsAsNoTranspose) {
  for (Fmt f : kFormats) {
    Stored<double> A = build<double>(f, 3, 2, kSmall);
    const double x[3] = {1.5, -2.0, 0.25};
    std::vector<double> c0(3, 1.0), c5(3, 1.0), t1(2, 1.0), t2(2, 1.0);
    multiply(A, 0, 1, 0.5, x, 2, 2.0, c0.data(), 3);
    // c5 takes the values 5 and -1 in turn while c0 takes 0 twice. The second update builds on the
    // first, so one final comparison covers both values.
    multiply(A, 5, 1, 0.5, x, 2, 2.0, c5.data(), 3);
    multiply(A, -1, 1, 0.5, x, 2, 2.0, c5.data(), 3);
    multiply(A, 0, 1, 0.5, x, 2, 2.0, c0.data(), 3);
    EXPECT_EQ(c0, c5) << name(f);
    multiply(A, 1, 1, 0.5, x, 3, 2.0, t1.data(), 2);
    multiply(A, 2, 1, 0.5, x, 3, 2.0, t2.data(), 2);
    EXPECT_EQ(t1, t2) << name(f);
  }
}

TEST(MmKernel, SingleColumnIgnoresLeadingDimensions) {
  for (Fmt f : kFormats)
    for (int transa : {0, 1}) {
      Stored<double> A = build<double>(f, 3, 2, kSmall);
      const double x[3] = {1.0, 2.0, 3.0};
      std::vector<double> good(3, 1.0), odd(3, 1.0);
      const int m = transa ? 2 : 3, k = transa ? 3 : 2;
      multiply(A, transa, 1, 1.5, x, k, 0.5, good.data(), m);
      // With n = 1 there is no second column to locate, so strides of 0 and -7, useless as column
      // distances, must not influence the result.
      multiply(A, transa, 1, 1.5, x, 0, 0.5, odd.data(), -7);
      EXPECT_EQ(good, odd) << name(f) << " transa " << transa;
    }
}

// pntr[0] = 1 with 1-based indices on unshifted arrays equals pntr[0] = 0
// with 0-based indices on the indexed array advanced by one element.
TEST(MmKernel, OneBasedMatrixEqualsZeroBasedWithShiftedArray) {
  for (Fmt f : kFormats)
    for (int transa : {0, 1}) {
      Stored<double> one = build<double>(f, 3, 2, kSmall);  // 1-based indices
      // The copy is taken before the pointers of one are raised, so zero keeps the pointers that
      // start at 0. In csr, one ends with {1, 2, 4, 5} and zero with {0, 1, 3, 4}.
      Stored<double> zero = one;
      for (int& i : zero.ind) i -= 1;
      if (f == Fmt::Coo) {
        for (int& i : zero.second) i -= 1;
      } else {
        for (int& p : one.second) p += 1;  // positions now counted from 1
      }
      const bool tr = transa == 1;
      const int m = tr ? 2 : 3, k = tr ? 3 : 2;
      const double bsrc[3] = {0.5, -3.0, 2.0};
      std::vector<double> b(bsrc, bsrc + k), c1(m, 1.0);
      multiply(one, transa, 1, 2.0, b.data(), k, 1.0, c1.data(), m);
      // The array addressed through indx: c for csc/A and csr/A^T, b otherwise.
      const bool c_indexed = (f == Fmt::Csc) != tr;
      std::vector<double> cs(m, 1.0);
      const double* bp = b.data();
      double* cp = cs.data();
      // An index lowered to 0 must reach the element that index 1 reached before, which the
      // pointer advanced by one achieves. Coordinate storage indexes both arrays, so both pointers
      // move; compressed storage walks one array by group number, and that pointer stays.
      if (f == Fmt::Coo || !c_indexed) bp = b.data() + 1;
      if (f == Fmt::Coo || c_indexed) cp = cs.data() + 1;
      multiply(zero, transa, 1, 2.0, bp, k, 1.0, cp, m);
      const std::vector<double>& c0 = cs;
      EXPECT_EQ(c1, c0) << name(f) << " transa " << transa;
    }
}

// Every column of an n = 2 call equals a separate n = 1 call on that column;
// padding rows between the columns of C are not touched.
TEST(MmKernel, TwoColumnsEqualTwoSingleColumnCalls) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (Fmt f : kFormats)
    for (int transa : {0, 1})
      for (double alpha : {1.0, -0.7}) {
        Stored<double> A = build<double>(f, 3, 2, kSmall);
        // Both strides exceed the column length, so the columns are separated by gaps: for transa
        // 0, m = 3 and k = 2 give ldb = 4 and ldc = 4.
        const int m = transa ? 2 : 3, k = transa ? 3 : 2, ldb = k + 2, ldc = m + 1;
        // Everything starts as NaN and only the real elements are filled in below. A gap of b read
        // by mistake would turn the result into NaN, which equals nothing in the comparisons.
        std::vector<double> b(ldb * 2, nan), c(ldc * 2, nan);
        for (int i = 0; i < k; i++) {
          b[i] = 1.0 + i;
          b[ldb + i] = 0.1 * (i - 1);
        }
        for (int i = 0; i < m; i++) {
          c[i] = 2.0 - i;
          c[ldc + i] = 0.3 * i;
        }
        // Taken before the two-column call overwrites c, since the single-column calls must start
        // from the same old values.
        std::vector<double> c_first(c.begin(), c.begin() + m);
        std::vector<double> c_second(c.begin() + ldc, c.begin() + ldc + m);
        multiply(A, transa, 2, alpha, b.data(), ldb, 0.25, c.data(), ldc);
        multiply(A, transa, 1, alpha, b.data(), ldb, 0.25, c_first.data(), m);
        multiply(A, transa, 1, alpha, b.data() + ldb, ldb, 0.25, c_second.data(), m);
        const std::string what = std::string(name(f)) + " transa " + std::to_string(transa);
        EXPECT_EQ(std::vector<double>(c.begin(), c.begin() + m), c_first) << what;
        EXPECT_EQ(std::vector<double>(c.begin() + ldc, c.begin() + ldc + m), c_second) << what;
        EXPECT_TRUE(std::isnan(c[m])) << what << ": padding written";
      }
}

template <class Real>
class MmKernelRandom : public ::testing::Test {};
using Reals = ::testing::Types<float, double>;
TYPED_TEST_SUITE(MmKernelRandom, Reals);

// Bit-for-bit against the naive loop, with repeated coordinates and unsorted
// entries, several alpha/beta, both transa and n = 3.
TYPED_TEST(MmKernelRandom, MatchesTheNaiveLoopBitForBit) {
  using Real = TypeParam;
  const unsigned seed = 20240611u;
  std::printf("seed %u\n", seed);
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  // Each trial runs 3 storages x 2 transa x 3 alpha x 3 beta = 54 cases on one set of triplets, so
  // 20 trials make 1080 per precision.
  for (int trial = 0; trial < 20; trial++) {
    const int rows = 1 + static_cast<int>(gen() % 9), cols = 1 + static_cast<int>(gen() % 9);
    // Up to 39 entries fall on at most 81 places, and on a single place for a 1 x 1 matrix, so
    // repeats are common; 0 gives an empty matrix.
    const int count = static_cast<int>(gen() % 40);
    std::vector<Triplet> t;
    // A braced list evaluates its elements from left to right, so row, column and value are drawn
    // in a fixed order and the seed reproduces the matrix.
    for (int e = 0; e < count; e++)
      t.push_back({static_cast<int>(gen() % rows), static_cast<int>(gen() % cols), value(gen)});
    for (Fmt f : kFormats)
      for (int transa : {0, 1})
        for (Real alpha : {Real(1), Real(0.3), Real(0)})
          for (Real beta : {Real(1), Real(0), Real(-1.25)}) {
            Stored<Real> A = build<Real>(f, rows, cols, t);
            const int m = transa ? cols : rows, k = transa ? rows : cols, n = 3;
            std::vector<Real> b(k * n), c(m * n);
            for (Real& x : b) x = static_cast<Real>(value(gen));
            for (Real& x : c) x = static_cast<Real>(value(gen));
            std::vector<Real> expect = c;
            multiply(A, transa, n, alpha, b.data(), k, beta, c.data(), m);
            reference(A, transa, n, alpha, b.data(), k, beta, expect.data(), m);
            ASSERT_TRUE(bits_equal(c, expect))
                << "seed " << seed << " trial " << trial << " " << name(f) << " transa "
                << transa;
          }
  }
}

TEST(MmKernel, RefusedDescriptorLeavesCUntouched) {
  // Makes the fatal exit throw, so the test process survives and c can be inspected afterwards.
  vantra::TerminateHook old = vantra::set_terminate_hook(vantra::throw_on_terminate);
  const int descra[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
  for (Fmt f : kFormats) {
    Stored<double> A = build<double>(f, 3, 2, kSmall);
    const double x[2] = {1.0, 1.0};
    std::vector<double> c = {1.0, 2.0, 3.0};
    try {
      // beta = 0 would clear c at once, so finding 1, 2, 3 afterwards shows that the descriptor is
      // checked before any scaling.
      multiply(A, 0, 1, 1.0, x, 2, 0.0, c.data(), 3, descra);
      ADD_FAILURE() << name(f) << ": no fatal exit";
    } catch (const vantra::FatalExit& e) {
      EXPECT_EQ(e.status, 1);
    }
    EXPECT_EQ(c, (std::vector<double>{1.0, 2.0, 3.0})) << name(f);
  }
  // Left in place, the hook would make the fatal exit throw in later tests, including the death
  // test that waits for a real process exit.
  vantra::set_terminate_hook(old);
}

TEST(MmKernelDeathTest, RefusedDescriptorEndsTheProcessEvenWithAlphaZero) {
  const int descra[9] = {1, 0, 0, 0, 0, 0, 0, 0, 0};
  for (Fmt f : kFormats) {
    Stored<double> A = build<double>(f, 3, 2, kSmall);
    const double x[2] = {1.0, 1.0};
    std::vector<double> c(3, 0.0);
    // The statement runs in a child process, which must exit with status 1 and print the message
    // on standard error. alpha = 0 with beta = 1 leaves nothing to compute, so the descriptor must
    // be checked before any early return.
    EXPECT_EXIT(
        {
          multiply(A, 0, 1, 0.0, x, 2, 1.0, c.data(), 3, descra);
        },
        ::testing::ExitedWithCode(1), "Must have general matrix")
        << name(f);
  }
}
