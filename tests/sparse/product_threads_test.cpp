// Products on several threads: for 1, 2 and 7 threads every product of the
// compressed classes equals, bit for bit, the sums taken in storage order by
// one thread (rows unsorted, repeated columns, empty rows and columns); the
// copy of A^T kept by a compressed-row matrix follows changes of its indices
// and values, and copies of the matrix keep their own; the conversion of rows
// into columns gives the same arrays for every thread count.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "common/vantra_threads.h"
#include "sparse/vantramat.h"
#include "tests/support/generators.h"

namespace {

struct Rows {
  int m, n;
  std::vector<int> ptr, col;
  std::vector<double> val;
};

// m x n, rows of 0 .. 2*per_row random columns in random order (repeats
// kept), every 97th row empty, the last 10 columns empty; values of mixed
// magnitudes so that the order of the additions shows in the result.
Rows random_rows(int m, int n, int per_row, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  Rows r{m, n, {0}, {}, {}};
  for (int i = 0; i < m; ++i) {
    const int len = i % 97 == 0 ? 0 : static_cast<int>(g() % (2 * per_row + 1));
    for (int k = 0; k < len; ++k) {
      r.col.push_back(static_cast<int>(g() % static_cast<unsigned>(n - 10)));
      r.val.push_back(u(g) * static_cast<double>(1u << (g() % 30)));
    }
    r.ptr.push_back(static_cast<int>(r.col.size()));
  }
  return r;
}

// The shared generator's values, as a vector of the dense layer.
MV_Vector_double random_vector(int n, unsigned seed) {
  return MV_Vector_double(vantra_test::random_vector(n, seed).data(), n);
}

// A x row by row and A^T y scattered row by row, in storage order.
std::vector<double> serial_mult(const Rows& r, const MV_Vector_double& x) {
  std::vector<double> y(static_cast<std::size_t>(r.m), 0.0);
  for (int i = 0; i < r.m; ++i)
    for (int p = r.ptr[i]; p < r.ptr[i + 1]; ++p) y[i] += x[r.col[p]] * r.val[p];
  return y;
}
std::vector<double> serial_trans_mult(const Rows& r, const MV_Vector_double& y) {
  std::vector<double> x(static_cast<std::size_t>(r.n), 0.0);
  for (int i = 0; i < r.m; ++i)
    for (int p = r.ptr[i]; p < r.ptr[i + 1]; ++p) x[r.col[p]] += y[i] * r.val[p];
  return x;
}

bool same_bits(const MV_Vector_double& a, const std::vector<double>& b) {
  return static_cast<std::size_t>(a.size()) == b.size() &&
         std::memcmp(a.data(), b.data(), sizeof(double) * b.size()) == 0;
}

CompRow_Mat_double to_matrix(const Rows& r) {
  return CompRow_Mat_double(r.m, r.n, static_cast<int>(r.val.size()), r.val.data(), r.ptr.data(),
                            r.col.data(), 0);
}

class ProductThreads : public ::testing::TestWithParam<int> {
 protected:
  void TearDown() override { vantra::set_thread_count(0); }
};

// Tall with short rows, wide with long rows (gathered two at a time), and
// wide with an odd number of long rows (the last one on its own); all large
// enough for several threads.
INSTANTIATE_TEST_SUITE_P(Shapes, ProductThreads, ::testing::Values(0, 1, 2));

TEST_P(ProductThreads, EveryProductIsTheSerialOneForEveryThreadCount) {
  const Rows r = GetParam() == 0   ? random_rows(60000, 20000, 3, 11)
                 : GetParam() == 1 ? random_rows(9000, 50000, 6, 12)
                                   : random_rows(20001, 50000, 6, 15);
  const CompRow_Mat_double R = to_matrix(r);
  const CompCol_Mat_double C(R);
  const MV_Vector_double x = random_vector(r.n, 13), y = random_vector(r.m, 14);
  const std::vector<double> ax = serial_mult(r, x), aty = serial_trans_mult(r, y);
  for (int t : {1, 2, 7}) {
    vantra::set_thread_count(t);
    EXPECT_TRUE(same_bits(R * x, ax)) << "row-wise A x, threads " << t;
    EXPECT_TRUE(same_bits(R.trans_mult(y), aty)) << "row-wise A^T y, threads " << t;
    EXPECT_TRUE(same_bits(C.trans_mult(y), aty)) << "column-wise A^T y, threads " << t;
    // the column form orders each row by columns: compare with its own rows
    const CompRow_Mat_double R2(C);
    const MV_Vector_double r2x = R2 * x;
    EXPECT_TRUE(same_bits(C * x, std::vector<double>(r2x.data(), r2x.data() + r.m)))
        << "column-wise A x, threads " << t;
  }
}

TEST_F(ProductThreads, ColumnsFromRowsAreTheSameForEveryThreadCount) {
  // Enough entries for several threads and few columns, so the per-thread
  // counts fit and the threaded counting sort runs; repeated columns within
  // a row keep their order, empty rows and columns are kept.
  const Rows r = random_rows(60000, 2000, 6, 13);
  const CompRow_Mat_double A = to_matrix(r);
  vantra::set_thread_count(1);
  const CompCol_Mat_double one(A);
  for (int threads : {2, 7}) {
    SCOPED_TRACE(threads);
    vantra::set_thread_count(threads);
    const CompCol_Mat_double C(A);
    ASSERT_EQ(C.NumNonzeros(), one.NumNonzeros());
    for (int j = 0; j <= r.n; ++j) ASSERT_EQ(C.col_ptr(j), one.col_ptr(j)) << j;
    for (int p = 0; p < one.NumNonzeros(); ++p) {
      ASSERT_EQ(C.row_ind(p), one.row_ind(p)) << p;
      ASSERT_EQ(C.val(p), one.val(p)) << p;
    }
  }
  // And the one-thread form is the rows sorted into columns, in row order.
  std::vector<int> seen(static_cast<std::size_t>(r.n), 0);
  for (int i = 0; i < r.m; ++i)
    for (int p = r.ptr[i]; p < r.ptr[i + 1]; ++p) {
      const int j = r.col[p];
      const int at = one.col_ptr(j) + seen[static_cast<std::size_t>(j)]++;
      ASSERT_EQ(one.row_ind(at), i);
      ASSERT_EQ(one.val(at), r.val[p]);
    }
}

TEST_F(ProductThreads, TransposedCopyFollowsChangedIndicesAndValues) {
  Rows r = random_rows(40000, 15000, 3, 21);
  CompRow_Mat_double R = to_matrix(r);
  const MV_Vector_double y = random_vector(r.m, 22);
  vantra::set_thread_count(7);
  const std::vector<double> before = serial_trans_mult(r, y);
  ASSERT_TRUE(same_bits(R.trans_mult(y), before));
  const CompRow_Mat_double copy(R);  // shares the copy of A^T made above
  // move one entry to another column and change a value
  const int p = r.ptr[5];
  ASSERT_LT(p, r.ptr[6]);
  r.col[p] = (r.col[p] + 7) % r.n;
  R.col_ind(p) = r.col[p];
  r.val[p + 1] = 3.5;
  R.val(p + 1) = 3.5;
  EXPECT_TRUE(same_bits(R.trans_mult(y), serial_trans_mult(r, y)));
  EXPECT_TRUE(same_bits(copy.trans_mult(y), before));
  // a value set by position, then the row pointers rewritten unchanged
  r.val[p] = -0.25;
  R.set(5, r.col[p]) = -0.25;
  for (int i = 0; i <= r.m; ++i) R.row_ptr(i) = r.ptr[i];
  EXPECT_TRUE(same_bits(R.trans_mult(y), serial_trans_mult(r, y)));
}

}  // namespace
