// Column-major matrices: layout, views, copies, 64-bit sizes, zero-allocation.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <new>

#include "mv/mv.h"

// Checks column-major storage by writing through operator() and reading the same element through
// data() or the caller's array, so an addressing mistake shows up as a wrong raw element. The size
// tests expect every refusal to arrive as std::bad_alloc. The two large-matrix tests depend on a
// 0.0 fill not writing the block, and one of them measures this through the resident page count.
TEST(MvColMat, ElementIJSitsAtIPlusLdaTimesJ) {
  MV_ColMat_double A(3, 2, 0.0);
  EXPECT_EQ(A.dim(0), 3);
  EXPECT_EQ(A.size(0), 3);
  EXPECT_EQ(A.dim(1), 2);
  EXPECT_EQ(A.size(1), 2);
  EXPECT_EQ(A.lda(), 3);
  A(2, 1) = 7.0;
  EXPECT_EQ(A.data()[2 + 3 * 1], 7.0);
  MV_ColMat_double F(2, 2, 1.5);
  for (int j = 0; j < 2; j++)
    for (int i = 0; i < 2; i++) EXPECT_EQ(F(i, j), 1.5);
}

TEST(MvColMat, ViewWithLeadingDimensionAndIndependentCopies) {
  double raw[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  MV_ColMat_double V(raw, 2, 2, 4, MV_Matrix_::ref_);  // rows 0..1 of a 4 x 2 block
  EXPECT_TRUE(V.ref());
  EXPECT_EQ(V(1, 1), 6.0);
  V(0, 1) = 50.0;
  EXPECT_EQ(raw[4], 50.0);
  // Copying a view packs it: V steps 4 doubles per column, C only 2, so (0,1) moves from offset 4
  // to offset 2.
  MV_ColMat_double C(V);
  EXPECT_FALSE(C.ref());
  EXPECT_EQ(C.lda(), 2);
  EXPECT_EQ(C(0, 1), 50.0);
  C(0, 1) = 0.0;
  EXPECT_EQ(raw[4], 50.0);
  MV_ColMat_double T;
  T = C;
  EXPECT_EQ(T.dim(0), 2);
  EXPECT_EQ(T(1, 1), 6.0);
  T = 3.0;
  EXPECT_EQ(T(1, 0), 3.0);
  EXPECT_EQ(C(1, 0), 2.0);
  T.newsize(5, 1);
  EXPECT_EQ(T.dim(0), 5);
  EXPECT_EQ(T.dim(1), 1);
}

TEST(MvColMat, NegativeOrTooLargeSizesAreRefusedWithBadAlloc) {
  EXPECT_THROW(MV_ColMat_double(-1, 2), std::bad_alloc);
  EXPECT_THROW(MV_ColMat_double(2, -1, 0.0), std::bad_alloc);
  // 2^31-1 squared elements of 8 bytes do not fit in an address space.
  EXPECT_THROW(MV_ColMat_double(INT_MAX, INT_MAX, 0.0), std::bad_alloc);
  EXPECT_THROW(MV_ColMat_double(INT_MAX, INT_MAX), std::bad_alloc);
}

TEST(MvColMat, OffsetsBeyond32BitsAddressTheRightElement) {
  // 46341^2 > 2^31 elements; zero-allocated, only two pages are touched.
  const int n = 46341;
  try {
    MV_ColMat_double H(n, n, 0.0);
    H(n - 1, n - 1) = 1.0;
    // The cast widens the whole index: 46341 * 46340 = 2147441940 still fits an int, but adding
    // 46340 gives 2147488280, which is past INT_MAX.
    EXPECT_EQ(H.data()[(n - 1) + static_cast<long long>(n) * (n - 1)], 1.0);
    EXPECT_EQ(H(0, n - 1), 0.0);
  } catch (const std::bad_alloc&) {
    GTEST_SKIP() << "the system refused a 17 GB zero-allocated block";
  }
}

#if !defined(__SANITIZE_ADDRESS__)
namespace {
long resident_pages() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return -1;
  long size = 0, resident = -1;
  if (std::fscanf(f, "%ld %ld", &size, &resident) != 2) resident = -1;
  std::fclose(f);
  return resident;
}
}  // namespace

TEST(MvColMat, ZeroBlockCostsMemoryOnlyForTouchedColumns) {
  const long before = resident_pages();
  if (before < 0) GTEST_SKIP() << "no /proc/self/statm on this platform";
  MV_ColMat_double H(20001, 5000, 0.0);  // 800 MB if it were written
  for (int i = 0; i < 20001; i++) H(i, 0) = 1.0;
  const long after = resident_pages();
  // The limit is 4096 pages, while the one written column needs 20001 * 8 bytes, about 40 pages.
  // The read of the last column comes after the measurement so that it cannot count.
  EXPECT_LT(after - before, 16L * 1024 * 1024 / 4096) << "pages: " << after - before;
  EXPECT_EQ(H(20000, 4999), 0.0);
}
#endif
