// Sparse matrix classes: construction, copies, resizing, lookup, printing and
// the fatal paths of lookup.
#include <gtest/gtest.h>

#include <cstdio>
#include <iomanip>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "common/vantra_fatal.h"
#include "sparse_fixtures.h"

namespace {
// The text expected for one printed entry. Row and column are given counted from 1, as the classes
// print them, so callers add 1 to the stored indices.
std::string line(int i, int j, double v) {
  char buf[128];
  std::snprintf(buf, sizeof buf, "%14d    %14d    %20.12e\n", i, j, v);
  return buf;
}
// Prints through operator<< into a fresh stream, so the default format flags apply at the start.
template <class Mat>
std::string printed(const Mat& A) {
  std::ostringstream s;
  s << A;
  return s.str();
}
}  // namespace

TEST(SparseMatrix, DefaultIsEmptyAndAssignmentCopiesIndependently) {
  CompRow_Mat_double R;
  CompCol_Mat_double C;
  Coord_Mat_double T;
  EXPECT_EQ(R.dim(0) + R.dim(1) + R.NumNonzeros() + R.base(), 0);
  EXPECT_EQ(C.size(0) + C.size(1) + C.NumNonzeros() + C.base(), 0);
  EXPECT_EQ(T.dim(0) + T.dim(1) + T.NumNonzeros() + T.base(), 0);
  CompRow_Mat_double src = small_row_matrix();
  // Assigning to an empty matrix must take over the shape as well as the arrays; the writes
  // through R that follow must not reach src.
  R = src;
  R.val(0) = -100.0;
  R.col_ind(1) = 3;
  EXPECT_EQ(src.val(0), 2.0);
  EXPECT_EQ(src.col_ind(1), 0);
  EXPECT_EQ(R.dim(0), 3);
  EXPECT_EQ(R.dim(1), 4);
  EXPECT_EQ(R.NumNonzeros(), 6);
  CompRow_Mat_double copy(src);
  // set() returns a reference to the stored value, so the assignment changes the copy in place
  // while src keeps its 1.
  copy.set(0, 0) = 9.0;
  EXPECT_EQ(src(0, 0), 1.0);
}

TEST(SparseMatrix, ArrayConstructorsCopyTheArrays) {
  double val[2] = {1.5, 2.5};
  int rows[2] = {1, 0};
  int ptr[3] = {0, 1, 2};
  int cols[2] = {1, 0};
  CompCol_Mat_double C(2, 2, 2, val, rows, ptr, 7);
  Coord_Mat_double T(2, 2, 2, val, rows, cols, 0);
  // The caller's arrays are overwritten after construction; the expectations below still find the
  // old values, which proves that both matrices hold their own.
  val[0] = rows[0] = ptr[1] = cols[0] = 0;
  EXPECT_EQ(C.val(0), 1.5);
  EXPECT_EQ(C.row_ind(0), 1);
  EXPECT_EQ(C.col_ptr(1), 1);
  EXPECT_EQ(C.base(), 7);
  // Lookup counts from 0 although the base is 7.
  EXPECT_EQ(C(1, 0), 1.5);
  EXPECT_EQ(T(1, 1), 1.5);
  MV_Vector_double v(2, 3.0);
  MV_Vector_int r(2, 0), p(3, 0);
  CompRow_Mat_double R(2, 5, 0, v, r, p, 0);  // vectors copied whatever their sizes
  EXPECT_EQ(R.val(1), 3.0);
  EXPECT_EQ(R.dim(1), 5);
}

TEST(SparseMatrix, RowViewReadsTheCallersArraysAndItsCopyOwnsThem) {
  // 2 x 3: row 0 holds (0, 2) = 2 and (0, 0) = 1, row 1 holds (1, 1) = 3.
  double val[3] = {2.0, 1.0, 3.0};
  int ptr[3] = {0, 2, 3};
  int cols[3] = {2, 0, 1};
  // The view borrows val, ptr and cols, so these arrays must outlive it; C is built from the same
  // arrays as an owning matrix to compare with.
  const CompRow_Mat_double V = CompRow_Mat_double::view(2, 3, 3, val, ptr, cols);
  const CompRow_Mat_double C(2, 3, 3, val, ptr, cols);
  // Addresses are compared, not values: equal values would also be found in a copy.
  EXPECT_EQ(&V.val(0), &val[0]) << "nothing copied";
  EXPECT_EQ(&V.row_ptr(0), &ptr[0]);
  EXPECT_EQ(&V.col_ind(0), &cols[0]);
  // The temporary std::vector is gone after this statement, so x must have its own copy of the
  // numbers.
  const MV_Vector_double x(std::vector<double>{1.0, 10.0, 100.0}.data(), 3);
  const MV_Vector_double r(std::vector<double>{1.0, 2.0}.data(), 2);
  const MV_Vector_double vx = V * x, cx = C * x;
  const MV_Vector_double vr = V.trans_mult(r), cr = C.trans_mult(r);
  for (int i = 0; i < 2; ++i) EXPECT_EQ(vx[i], cx[i]);
  for (int j = 0; j < 3; ++j) EXPECT_EQ(vr[j], cr[j]);
  // Row 0 gives 2 * 100 + 1 * 1 = 201.
  EXPECT_EQ(vx[0], 201.0);
  // Column 1 has the single entry 3 in row 1, so the result is 3 * 2 = 6.
  EXPECT_EQ(vr[1], 6.0);
  // A copy of the view owns its arrays: changing the caller's leaves it.
  const CompRow_Mat_double owned(V);
  val[0] = 5.0;
  // The view sees the change made to the caller's array, while the copy made before it still holds
  // 2.
  EXPECT_EQ(V.val(0), 5.0);
  EXPECT_EQ(owned.val(0), 2.0);
  EXPECT_NE(&owned.val(0), &val[0]);
}

TEST(SparseMatrix, LookupFindsTheFirstStoredEntryOrZero) {
  CompRow_Mat_double R = small_row_matrix();
  CompCol_Mat_double C(R);
  Coord_Mat_double T(R);
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 4; j++) {
      EXPECT_EQ(R(i, j), C(i, j)) << i << "," << j;
      EXPECT_EQ(R(i, j), T(i, j)) << i << "," << j;
    }
  EXPECT_EQ(R(0, 1), 0.0);
  EXPECT_EQ(C(2, 2), 0.0);
  EXPECT_EQ(T(1, 0), 0.0);
  const double val[2] = {7.0, 8.0};
  const int ri[2] = {0, 0}, ci[2] = {0, 0};
  Coord_Mat_double D(1, 1, 2, val, ri, ci, 0);
  // Position (0, 0) is stored twice, as 7 and 8. Lookup returns the first and does not add them up
  // to 15, unlike the products, which use both entries.
  EXPECT_EQ(D(0, 0), 7.0);
  // Assignment through set() also reaches the first of the two entries and leaves the second
  // alone.
  D.set(0, 0) = 70.0;
  EXPECT_EQ(D.val(0), 70.0);
  EXPECT_EQ(D.val(1), 8.0);
  R.set(1, 3) = 40.0;
  EXPECT_EQ(R(1, 3), 40.0);
  C.set(2, 3) = 60.0;
  EXPECT_EQ(C(2, 3), 60.0);
}

TEST(SparseMatrix, CompRowLookupOutsideReportsAndGoesOn) {
  CompRow_Mat_double R = small_row_matrix();
  ::testing::internal::CaptureStderr();
  // For the compressed-row class a row or column outside the matrix writes a message to stderr and
  // yields 0, so the test can go on in the same process. The other two classes exit instead, as
  // the death test below shows.
  const double v = R(3, 0);
  const double w = R(0, -1);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(v, 0.0);
  EXPECT_EQ(w, 0.0);
  EXPECT_NE(err.find("Array accessing exception -- out of bounds."), std::string::npos) << err;
}

TEST(SparseMatrix, NewsizeSetsShapeAndLengthsKeepingBase) {
  CompCol_Mat_double C(small_row_matrix());
  C.newsize(5, 2, 3);
  EXPECT_EQ(C.dim(0), 5);
  EXPECT_EQ(C.dim(1), 2);
  EXPECT_EQ(C.NumNonzeros(), 3);
  EXPECT_EQ(C.base(), 0);
  // With 2 columns there are 3 pointers, so index 2 is the last one; writing it shows that the
  // array was made long enough.
  C.col_ptr(2) = 3;  // N + 1 pointers
  C.row_ind(2) = 4;
  CompRow_Mat_double R;
  // newsize() returns the matrix itself, not a copy.
  EXPECT_EQ(&R.newsize(4, 1, 2), &R);
  R.row_ptr(4) = 2;
  Coord_Mat_double T;
  T.newsize(2, 2, 1);
  T.col_ind(0) = 1;
  // Negative sizes are reported as a failed allocation, whether the row count or the number of
  // entries is negative.
  EXPECT_THROW(T.newsize(-1, 2, 1), std::bad_alloc);
  EXPECT_THROW(R.newsize(2, 2, -5), std::bad_alloc);
  // The column count is the largest int, so the N + 1 pointers needed cannot be counted in an int;
  // this too must end in bad_alloc.
  EXPECT_THROW(C.newsize(1, 2147483647, 0), std::bad_alloc);  // N + 1 pointers
}

TEST(SparseMatrix, PrintsOneLinePerEntryAndTheCornerLine) {
  const double one[1] = {5.0};
  // r0 serves as row indices and as column indices, since the single entry lies at (0, 0).
  const int r0[1] = {0}, p0[4] = {0, 1, 1, 1}, rp[4] = {0, 1, 1, 1};
  // When the last row and column hold no entry, a line with value 0 at (M, N) is added, so the
  // printed text still shows the shape.
  EXPECT_EQ(printed(CompCol_Mat_double(3, 3, 1, one, r0, p0, 0)), line(1, 1, 5.0) + line(3, 3, 0.0));
  EXPECT_EQ(printed(CompRow_Mat_double(3, 3, 1, one, rp, r0, 0)), line(1, 1, 5.0) + line(3, 3, 0.0));
  EXPECT_EQ(printed(Coord_Mat_double(3, 3, 1, one, r0, r0, 0)), line(1, 1, 5.0) + line(3, 3, 0.0));
  EXPECT_EQ(line(1, 1, 5.0), "             1                 1      5.000000000000e+00\n");
  // Entry at the last row and column: no corner line.
  const int r2[1] = {2}, plast[4] = {0, 0, 0, 1};
  EXPECT_EQ(printed(CompCol_Mat_double(3, 3, 1, one, r2, plast, 0)), line(3, 3, 5.0));
  // Row by row / column by column, in storage order.
  CompRow_Mat_double R = small_row_matrix();
  // The entries keep their unsorted storage order. The entry 6 lies in the corner (3, 4), so no
  // corner line is added even though it is not the last one printed.
  EXPECT_EQ(printed(R), line(1, 3, 2) + line(1, 1, 1) + line(2, 4, 4) + line(2, 3, 3) +
                            line(3, 4, 6) + line(3, 1, 5));
  EXPECT_EQ(printed(CompCol_Mat_double(R)), line(1, 1, 1) + line(3, 1, 5) + line(1, 3, 2) +
                                                line(2, 3, 3) + line(2, 4, 4) + line(3, 4, 6));
  // No rows or no columns: only the corner line.
  const int p1[1] = {0}, p3[3] = {0, 0, 0};
  // With no entries the corner line alone carries the shape, here 0 rows and 2 columns.
  EXPECT_EQ(printed(CompRow_Mat_double(0, 2, 0, one, p1, r0, 0)), line(0, 2, 0.0));
  EXPECT_EQ(printed(CompCol_Mat_double(2, 0, 0, one, r0, p1, 0)), line(2, 0, 0.0));
  EXPECT_EQ(printed(CompRow_Mat_double(2, 0, 0, one, p3, r0, 0)), line(2, 0, 0.0));
  EXPECT_EQ(printed(Coord_Mat_double()), line(0, 0, 0.0));
}

TEST(SparseMatrix, PrintingRestoresTheStreamFormat) {
  std::ostringstream s;
  s << std::left << std::fixed << std::setprecision(3);
  s << small_row_matrix();
  // Drops the printed text but keeps the flags and precision of the stream, which are what is
  // being tested.
  s.str("");
  s << 1.5;
  // Three decimals show that the fixed format and precision 3 are back after the matrix was
  // printed in scientific format with 12 digits.
  EXPECT_EQ(s.str(), "1.500");
  EXPECT_TRUE(s.flags() & std::ios_base::left);
}

TEST(SparseMatrixDeathTest, LookupAndSetOutsideTheStructureEndTheProcess) {
  CompRow_Mat_double R = small_row_matrix();
  CompCol_Mat_double C(R);
  Coord_Mat_double T(R);
  // EXPECT_EXIT runs the statement in a child process, so R, C and T stay usable for the later
  // checks. The text is a regular expression matched against stderr, which is why literal
  // parentheses are escaped below.
  EXPECT_EXIT(C(3, 0), ::testing::ExitedWithCode(1),
              "Array accessing exception -- out of bounds");
  EXPECT_EXIT(T(0, 4), ::testing::ExitedWithCode(1),
              "Array accessing exception -- out of bounds");
  EXPECT_EXIT(C.set(0, 1), ::testing::ExitedWithCode(1),
              "Array element \\(0,1\\) not in sparse structure -- cannot assign");
  EXPECT_EXIT(R.set(0, 1), ::testing::ExitedWithCode(1),
              "Array element \\(0,1\\) not in sparse structure -- cannot assign");
  // Indices outside the matrix give the same "not in sparse structure" message from set() as a
  // missing entry inside it.
  EXPECT_EXIT(R.set(5, 9), ::testing::ExitedWithCode(1),
              "Array element \\(5,9\\) not in sparse structure -- cannot assign");
  EXPECT_EXIT(T.set(-1, 0), ::testing::ExitedWithCode(1),
              "Array element \\(-1, 0\\) not in sparse structure -- cannot assign");
}

TEST(SparseMatrix, SetNeverEnlargesTheMatrix) {
  // The hook makes the fatal path throw instead of ending the process, so the matrix can be
  // inspected after the failed set().
  vantra::TerminateHook old = vantra::set_terminate_hook(vantra::throw_on_terminate);
  CompRow_Mat_double R = small_row_matrix();
  EXPECT_THROW(R.set(0, 1), vantra::FatalExit);
  EXPECT_EQ(R.NumNonzeros(), 6);
  EXPECT_EQ(R.row_ptr(3), 6);
  // Put back so that later tests in this process do not run with the throwing hook.
  vantra::set_terminate_hook(old);
}
