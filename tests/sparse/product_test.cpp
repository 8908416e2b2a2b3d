// Products A*x and A^T*x of the three classes: hand values, the transpose
// property of the compressed arrays, edge shapes and the dimension messages.
#include <gtest/gtest.h>

#include <vector>

#include "sparse_fixtures.h"

// Checks both products of all three classes against one matrix, whose compressed rows are not
// sorted by column.
TEST(SparseProduct, AllClassesGiveTheHandValues) {
  const CompRow_Mat_double R = small_row_matrix();
  const CompCol_Mat_double C(R);
  const Coord_Mat_double T(R);
  // Powers of ten keep the terms apart in the digits of the result: row 2 gives 6 * 1000 + 5 * 1 =
  // 6005.
  const double xv[4] = {1, 10, 100, 1000};
  const double yv[3] = {1, 10, 100};
  const MV_Vector_double x(xv, 4), y(yv, 3);
  // In A^T * y, column 0 gives 1 * 1 + 5 * 100 = 501, and column 1 has no entries, so its 0 must
  // still be written.
  const std::vector<double> ax = {201, 4300, 6005}, aty = {501, 0, 32, 640};
  EXPECT_EQ(as_vector(R * x), ax);
  EXPECT_EQ(as_vector(C * x), ax);
  EXPECT_EQ(as_vector(T * x), ax);
  EXPECT_EQ(as_vector(R.trans_mult(y)), aty);
  EXPECT_EQ(as_vector(C.trans_mult(y)), aty);
  EXPECT_EQ(as_vector(T.trans_mult(y)), aty);
  EXPECT_EQ(x(3), 1000.0);  // inputs unchanged
}

// The arrays of an M x N compressed-row matrix read as an N x M
// compressed-column matrix are its transpose, with no reordering.
TEST(SparseProduct, RowArraysReadAsColumnsAreTheTranspose) {
  const CompRow_Mat_double R = small_row_matrix();
  // The arrays are copied out unchanged; the column indices of R become the row indices of the
  // transpose.
  std::vector<double> val;
  std::vector<int> ind, ptr;
  for (int p = 0; p < 6; p++) {
    val.push_back(R.val(p));
    ind.push_back(R.col_ind(p));
  }
  // Three rows have four pointers, the last being the number of entries, hence i <= 3.
  for (int i = 0; i <= 3; i++) ptr.push_back(R.row_ptr(i));
  // The dimensions are swapped to 4 by 3, while the three arrays keep their order.
  const CompCol_Mat_double At(4, 3, 6, val.data(), ind.data(), ptr.data(), 0);
  const double yv[3] = {0.5, -2, 3};
  const double xv[4] = {1.25, 2, -1, 0.75};
  const MV_Vector_double y(yv, 3), x(xv, 4);
  // Exact comparison is sound here: the entries are small integers and the vector values are short
  // binary fractions, so no sum is rounded.
  EXPECT_EQ(as_vector(R.trans_mult(y)), as_vector(At * y));
  EXPECT_EQ(as_vector(R * x), as_vector(At.trans_mult(x)));
}

TEST(SparseProduct, EmptyStructureAndDuplicates) {
  const int ptr[4] = {0, 0, 0, 0};
  // C++ has no arrays of length 0, so one dummy element is passed; with nz = 0 it belongs to no
  // row.
  const double none[1] = {0};
  const int idx[1] = {0};
  const CompRow_Mat_double Z(3, 2, 0, none, ptr, idx, 0);
  // Rows without entries must give 0 and not an unset value.
  EXPECT_EQ(as_vector(Z * MV_Vector_double(2, 1.0)), (std::vector<double>{0, 0, 0}));
  EXPECT_EQ(as_vector(Z.trans_mult(MV_Vector_double(3, 1.0))), (std::vector<double>{0, 0}));
  // (0,0) stored twice: both entries are added.
  const double val[2] = {2, 3};
  const int ri[2] = {0, 0}, ci[2] = {0, 0}, rp[2] = {0, 2}, cp[2] = {0, 2};
  // The same duplicate in all three storage schemes; each product must give 2 + 3 = 5, with no
  // entry dropped.
  const Coord_Mat_double T(1, 1, 2, val, ri, ci, 0);
  const CompRow_Mat_double R(1, 1, 2, val, rp, ci, 0);
  const CompCol_Mat_double C(1, 1, 2, val, ri, cp, 0);
  const MV_Vector_double one(1, 1.0);
  for (const MV_Vector_double& r : {T * one, R * one, C * one, T.trans_mult(one),
                                    R.trans_mult(one), C.trans_mult(one)})
    EXPECT_EQ(as_vector(r), (std::vector<double>{5}));
}

TEST(SparseProduct, NoRowsOrNoColumnsGiveEmptyOrZeroResults) {
  // Zero rows need one row pointer, while the two columns of C0 need three column pointers.
  const int p1[1] = {0}, p3[3] = {0, 0, 0}, idx[1] = {0};
  const double none[1] = {0};
  const CompRow_Mat_double R0(0, 2, 0, none, p1, idx, 0);
  const CompCol_Mat_double C0(0, 2, 0, none, idx, p3, 0);
  const Coord_Mat_double T0(0, 2, 0, none, idx, idx, 0);
  const MV_Vector_double x(2, 1.0), empty;
  EXPECT_EQ((R0 * x).size(), 0);
  EXPECT_EQ((C0 * x).size(), 0);
  EXPECT_EQ((T0 * x).size(), 0);
  // The transpose of a 0 by 2 matrix takes an empty vector and gives two zeros, not an empty
  // result.
  EXPECT_EQ(as_vector(R0.trans_mult(empty)), (std::vector<double>{0, 0}));
  EXPECT_EQ(as_vector(C0.trans_mult(empty)), (std::vector<double>{0, 0}));
  EXPECT_EQ(as_vector(T0.trans_mult(empty)), (std::vector<double>{0, 0}));
  // A default matrix is 0 by 0, so an empty vector fits it and no dimension error may be raised.
  const CompRow_Mat_double D;
  EXPECT_EQ((D * empty).size(), 0);
  EXPECT_EQ((CompCol_Mat_double() * empty).size(), 0);
  EXPECT_EQ((Coord_Mat_double().trans_mult(empty)).size(), 0);
}

TEST(SparseProductDeathTest, MismatchedVectorEndsTheProcessWithTheClassMessage) {
  // 3 x 2 matrices and a vector of size 3.
  const double val[2] = {1, 2};
  // The entries are (0, 0) = 1 and (2, 1) = 2; row 1 is empty, so rp repeats the value 1.
  const int ri[2] = {0, 2}, ci[2] = {0, 1}, cp[3] = {0, 1, 2}, rp[4] = {0, 1, 1, 2};
  const CompCol_Mat_double C(3, 2, 2, val, ri, cp, 0);
  const CompRow_Mat_double R(3, 2, 2, val, rp, ci, 0);
  const Coord_Mat_double T(3, 2, 2, val, ri, ci, 0);
  const MV_Vector_double x3(3, 1.0), x2(2, 1.0);
  // A vector of size 3 fits the 3 rows and is accepted by the transposed product. The same x3 is
  // refused below by the plain product, which needs size 2, so it is the direction that decides.
  EXPECT_EQ(C.trans_mult(x3).size(), 2);
  EXPECT_EQ(R.trans_mult(x3).size(), 2);
  EXPECT_EQ(T.trans_mult(x3).size(), 2);
  EXPECT_EXIT(C * x3, ::testing::ExitedWithCode(1),
              "Error in CompCol Matvec -- incompatible dimensions");
  EXPECT_EXIT(C.trans_mult(x2), ::testing::ExitedWithCode(1),
              "Error in CompCol TransMatvec -- incompatible dimensions");
  EXPECT_EXIT(R * x3, ::testing::ExitedWithCode(1),
              "Error in CompCol Matvec -- incompatible dimensions");
  EXPECT_EXIT(R.trans_mult(x2), ::testing::ExitedWithCode(1),
              "Error in CompCol Matvec -- incompatible dimensions");
  EXPECT_EXIT(T * x3, ::testing::ExitedWithCode(1),
              "Error in Coord Matvec -- incompatible dimensions");
  EXPECT_EXIT(T.trans_mult(x2), ::testing::ExitedWithCode(1),
              "Error in Coord trans_mult -- incompatible dimensions");
}
