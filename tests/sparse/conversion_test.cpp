// Conversions between the storage schemes and the orders they produce.
#include <gtest/gtest.h>

#include <vector>

#include "sparse_fixtures.h"

namespace {
// Gathers f(0) to f(n - 1) into a vector, so that a whole index array is compared in one
// expectation and a failure prints all of it. The caller must keep n within the array read by f.
template <class F>
std::vector<int> collect(int n, F f) {
  std::vector<int> out;
  for (int i = 0; i < n; i++) out.push_back(f(i));
  return out;
}
}  // namespace

TEST(SparseConversion, RowsToColumnsSortsRowIndicesAndBack) {
  const CompRow_Mat_double R = small_row_matrix();
  CompCol_Mat_double C(R);
  // Column 1 has no entries, so its start and the start of column 2 are both 2.
  EXPECT_EQ(collect(5, [&](int j) { return C.col_ptr(j); }), (std::vector<int>{0, 2, 2, 4, 6}));
  EXPECT_EQ(collect(6, [&](int p) { return C.row_ind(p); }),
            (std::vector<int>{0, 2, 0, 1, 1, 2}));
  EXPECT_EQ(collect(6, [&](int p) { return static_cast<int>(C.val(p)); }),
            (std::vector<int>{1, 5, 2, 3, 4, 6}));
  // Going through columns leaves each row sorted by column index: row 0, stored as columns 2, 0 in
  // R, comes back as 0, 2.
  CompRow_Mat_double back(C);
  EXPECT_EQ(collect(4, [&](int i) { return back.row_ptr(i); }), (std::vector<int>{0, 2, 4, 6}));
  EXPECT_EQ(collect(6, [&](int p) { return back.col_ind(p); }),
            (std::vector<int>{0, 2, 2, 3, 0, 3}));
  EXPECT_EQ(R.col_ind(0), 2);  // the source is not changed
}

TEST(SparseConversion, CoordinatesKeepTheirStorageOrderInsideAColumn) {
  const double val[3] = {20, 0, 10};
  const int ri[3] = {2, 0, 1}, ci[3] = {0, 0, 0};
  Coord_Mat_double T(3, 1, 3, val, ri, ci, 0);
  CompCol_Mat_double C(T);
  EXPECT_EQ(collect(3, [&](int p) { return C.row_ind(p); }), (std::vector<int>{2, 0, 1}));
  EXPECT_EQ(C.val(0), 20.0);
  // The stored zero at row 0 counts as an entry, so the column ends at 3 and not at 2.
  EXPECT_EQ(C.col_ptr(1), 3);
  // Into rows: entries of a row in coordinate storage order.
  const double v2[3] = {1, 2, 3};
  const int r2[3] = {1, 0, 1}, c2[3] = {2, 1, 0};
  // Row 0 receives the second triplet (column 1); row 1 receives the first and third (columns 2
  // and 0) and is not sorted, which gives 1, 2, 0.
  CompRow_Mat_double R(Coord_Mat_double(2, 3, 3, v2, r2, c2, 0));
  EXPECT_EQ(collect(3, [&](int i) { return R.row_ptr(i); }), (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(collect(3, [&](int p) { return R.col_ind(p); }), (std::vector<int>{1, 2, 0}));
}

TEST(SparseConversion, CompressedToCoordinatesCopiesInStorageOrder) {
  const CompRow_Mat_double R = small_row_matrix();
  Coord_Mat_double T(R);
  // The row pointers 0, 2, 4, 6 are spread out into one row index per entry.
  EXPECT_EQ(collect(6, [&](int t) { return T.row_ind(t); }), (std::vector<int>{0, 0, 1, 1, 2, 2}));
  EXPECT_EQ(collect(6, [&](int t) { return T.col_ind(t); }), (std::vector<int>{2, 0, 3, 2, 3, 0}));
  EXPECT_EQ(T.val(0), 2.0);
  CompCol_Mat_double C(R);
  Coord_Mat_double U(C);
  EXPECT_EQ(collect(6, [&](int t) { return U.col_ind(t); }), (std::vector<int>{0, 0, 2, 2, 3, 3}));
  EXPECT_EQ(collect(6, [&](int t) { return U.row_ind(t); }), (std::vector<int>{0, 2, 0, 1, 1, 2}));
  EXPECT_EQ(U.dim(0), 3);
  EXPECT_EQ(U.dim(1), 4);
}

TEST(SparseConversion, BaseNzAndDimensionsAreCopied) {
  const double val[1] = {4.0};
  // Row 0 holds one entry in column 1 and row 1 is empty; the indices count from 0 although the
  // base passed is 5.
  const int ptr[3] = {0, 1, 1}, col[1] = {1};
  CompRow_Mat_double R(2, 3, 1, val, ptr, col, 5);
  CompCol_Mat_double C(R);
  Coord_Mat_double T(C);
  CompRow_Mat_double R2(T);
  for (int d = 0; d < 2; d++) {
    EXPECT_EQ(C.dim(d), R.dim(d));
    EXPECT_EQ(T.dim(d), R.dim(d));
    EXPECT_EQ(R2.dim(d), R.dim(d));
  }
  EXPECT_EQ(C.base(), 5);
  EXPECT_EQ(T.base(), 5);
  EXPECT_EQ(R2.base(), 5);
  EXPECT_EQ(R2.NumNonzeros(), 1);
  // The base is only carried along here: the lookup still uses indices from 0, not from 5.
  EXPECT_EQ(R2(0, 1), 4.0);
  // The extra parentheses are needed; without them this would declare a function instead of an
  // object.
  CompCol_Mat_double empty((CompRow_Mat_double()));
  EXPECT_EQ(empty.NumNonzeros(), 0);
  // Even with no columns there is one column pointer, and it is 0.
  EXPECT_EQ(empty.col_ptr(0), 0);
}
