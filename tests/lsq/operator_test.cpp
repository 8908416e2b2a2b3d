// A^T r and the column norms of the automatic solver: scattered over the rows
// on one thread or gathered over the compressed columns, the same bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "common/vantra_threads.h"
#include "lsq/lsq_operator.h"
#include "lsq/maps.h"
#include "tests/support/generators.h"
#include "tests/support/triplets.h"

namespace {

using vantra_test::Triplets;

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A random pattern with a dense column (a chain of additions into one entry
// of A^T r), an empty column and unsorted rows, large enough for several
// threads.
Triplets awkward(int m, int n) {
  Triplets t = vantra_test::random_merged_per_column(m, n, 6, 41);
  for (int i = 0; i < m; i += 2) t.add(i, 1, 1.0 + 1e-3 * i);
  Triplets out;
  out.m = m;
  out.n = n + 1;  // the last column stays empty
  for (std::size_t e = t.nnz(); e-- > 0;) out.add(t.row[e], t.col[e], t.val[e]);
  return out;
}

TEST(LsqOperator, ScatteredAndGatheredProductsAreTheSameBits) {
  const Triplets t = awkward(40000, 12000);
  const CompRow_Mat_double R = vantra_test::to_comprow(t);
  const CompCol_Mat_double C(R);
  std::vector<double> rv(static_cast<std::size_t>(t.m));
  for (int i = 0; i < t.m; ++i) rv[static_cast<std::size_t>(i)] = std::sin(0.37 * i) * (i % 7 - 3);
  const MV_Vector_double r(rv.data(), t.m);
  const MV_Vector_double want = C.trans_mult(r);
  for (int threads : {1, 2, 7}) {
    vantra::ThreadCountScope scope(threads);
    const vantra::lsq::LsqOperator A(R);
    // One thread: kScatterProducts scattered, then gathered over the copy.
    for (int k = 0; k < vantra::lsq::LsqOperator::kScatterProducts + 2; ++k) {
      const MV_Vector_double got = A.trans_mult(r);
      ASSERT_EQ(got.size(), want.size());
      for (int j = 0; j < got.size(); ++j)
        ASSERT_TRUE(same_bits(got[j], want[j]))
            << threads << " threads, product " << k << ", entry " << j;
    }
  }
}

TEST(ColumnNorms, RowsAndColumnsGiveTheSameBitsAndTheNorm) {
  // Columns: ordinary, dense, empty, stored zeros, all tiny (the plain sum
  // underflows), all huge (it overflows), tiny beside ordinary, one entry.
  const int m = 64;
  Triplets t;
  t.m = m;
  t.n = 8;
  for (int i = 0; i < m; i += 3) t.add(i, 0, 2.0 + std::sin(1.3 * i));
  for (int i = 0; i < m; ++i) t.add(i, 1, (i % 2 == 0 ? 1.0 : -2.0) / (i + 3));
  for (int i = 0; i < m; i += 5) t.add(i, 3, 0.0);
  for (int i = 0; i < m; i += 4) t.add(i, 4, 1e-200 * (1 + i));
  for (int i = 0; i < m; i += 4) t.add(i, 5, 1e200 * (1 + i));
  for (int i = 1; i < m; i += 4) t.add(i, 6, i == 9 ? 3.0 : 1e-170);
  t.add(7, 7, -4.0);
  const CompRow_Mat_double R = vantra_test::to_comprow(t);
  const CompCol_Mat_double C(R);
  const std::vector<double> from_rows = vantra::lsq::reciprocal_column_norms(R);
  const std::vector<double> from_cols = vantra::lsq::reciprocal_column_norms(C);
  ASSERT_EQ(from_rows.size(), 8u);
  ASSERT_EQ(from_cols.size(), 8u);
  for (int j = 0; j < t.n; ++j) {
    EXPECT_TRUE(same_bits(from_rows[static_cast<std::size_t>(j)], from_cols[static_cast<std::size_t>(j)]))
        << "column " << j;
    // The norm in long double, scaled by hand.
    long double big = 0.0L;
    for (std::size_t e = 0; e < t.nnz(); ++e)
      if (t.col[e] == j) big = std::fmax(big, std::fabs(static_cast<long double>(t.val[e])));
    long double sum = 0.0L;
    for (std::size_t e = 0; e < t.nnz(); ++e)
      if (t.col[e] == j) sum += (t.val[e] / big) * (t.val[e] / big);
    const double got = from_rows[static_cast<std::size_t>(j)];
    if (big == 0.0L) {
      EXPECT_EQ(got, 0.0) << "column " << j;
    } else {
      const long double want = 1.0L / (big * std::sqrt(sum));
      EXPECT_NEAR(static_cast<double>(got / want), 1.0, 1e-14) << "column " << j;
    }
  }
}

}  // namespace
