// Dense vectors: value semantics, views, sizes, algebra, refused sizes.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <new>
#include <utility>

#include "mv/mv.h"

// Pins down who owns the storage of a vector and when two vectors share it. The tests change one
// side, a raw array, a source vector or a view, and then look at the other side to see whether the
// change came through. The rest covers arithmetic on small integers, where exact comparison is
// valid, refused sizes, and the index range type.
TEST(MvVector, DefaultIsEmpty) {
  MV_Vector_double x;
  MV_Vector_int k;
  EXPECT_EQ(x.size(), 0);
  EXPECT_EQ(x.dim(), 0);
  EXPECT_TRUE(x.null());
  EXPECT_FALSE(x.ref());
  EXPECT_TRUE(k.null());
}

TEST(MvVector, FillAndCopyConstructorsOwnTheirStorage) {
  double raw[3] = {1.0, 2.0, 3.0};
  MV_Vector_double a(raw, 3);
  // Changing the array after construction tells a real copy from a kept pointer.
  raw[0] = 99.0;
  EXPECT_EQ(a(0), 1.0);
  MV_Vector_double b(a);
  b[1] = -5.0;
  EXPECT_EQ(a[1], 2.0);
  MV_Vector_double c(4, 2.5);
  for (int i = 0; i < 4; i++) EXPECT_EQ(c(i), 2.5);
  MV_Vector_double z(5, 0.0);
  for (int i = 0; i < 5; i++) EXPECT_EQ(z(i), 0.0);
  // -0.0 == 0.0 holds, so a zero-fill shortcut chosen by comparison alone would lose the sign;
  // only signbit can show it.
  MV_Vector_double nz(2, -0.0);
  EXPECT_TRUE(std::signbit(nz(1)));
  MV_Vector_int k(3, 7);
  EXPECT_EQ(k(2), 7);
  int iraw[2] = {4, 5};
  MV_Vector_int kc(iraw, 2);
  iraw[1] = 0;
  EXPECT_EQ(kc[1], 5);
}

TEST(MvVector, AssignmentTakesTheSourceSize) {
  MV_Vector_double a(3, 1.0), target;
  target = a;
  ASSERT_EQ(target.size(), 3);
  target(0) = 4.0;
  EXPECT_EQ(a(0), 1.0);
  MV_Vector_double big(10, 2.0);
  // The target shrinks from 10 to 3 elements; the scalar assignment below then fills those 3 and
  // keeps the size.
  big = a;
  EXPECT_EQ(big.size(), 3);
  big = 6.0;
  for (int i = 0; i < 3; i++) EXPECT_EQ(big(i), 6.0);
  MV_Vector_int k;
  k = MV_Vector_int(4, 1);
  EXPECT_EQ(k.size(), 4);
  k = 3;
  EXPECT_EQ(k(3), 3);
}

TEST(MvVector, MoveHandsOverTheStorage) {
  MV_Vector_double a(1000, 1.0);
  // The address is taken before the move, because a is not inspected once it has been moved from.
  const double* p = a.data();
  MV_Vector_double b(std::move(a));
  EXPECT_EQ(b.data(), p);
  EXPECT_EQ(b.size(), 1000);
  MV_Vector_double c;
  c = std::move(b);
  EXPECT_EQ(c.data(), p);
}

TEST(MvVector, ViewsWriteThroughToTheKeeper) {
  double raw[4] = {1, 2, 3, 4};
  MV_Vector_double v(raw, 4, MV_Vector_::ref_);
  EXPECT_TRUE(v.ref());
  v(2) = 30.0;
  EXPECT_EQ(raw[2], 30.0);
  v = MV_Vector_double(4, 9.0);  // same size: copied into the keeper's storage
  EXPECT_EQ(raw[0], 9.0);
  MV_Vector_double owner(3, 1.0);
  MV_Vector_double w(owner, MV_Vector_::ref_);
  w(0) = 5.0;
  EXPECT_EQ(owner(0), 5.0);
  MV_Vector_double copy(w);  // a copy of a view is independent
  EXPECT_FALSE(copy.ref());
  copy(0) = 0.0;
  EXPECT_EQ(owner(0), 5.0);
}

TEST(MvVector, NewsizeChangesTheCount) {
  MV_Vector_double x(2, 1.0);
  EXPECT_EQ(&x.newsize(7), &x);
  EXPECT_EQ(x.size(), 7);
  MV_Vector_int k;
  k.newsize(3);
  EXPECT_EQ(k.size(), 3);
}

TEST(MvVector, AlgebraMatchesHandValues) {
  double xv[3] = {1, 2, 3}, yv[3] = {4, -5, 6};
  MV_Vector_double x(xv, 3), y(yv, 3);
  EXPECT_EQ(dot(x, y), 4.0 - 10.0 + 18.0);
  EXPECT_EQ(norm(MV_Vector_double(2, 0.0)), 0.0);
  double tv[2] = {3, 4};
  // 9 + 16 = 25 has an exact root, so equality is a fair test here.
  EXPECT_EQ(norm(MV_Vector_double(tv, 2)), 5.0);
  MV_Vector_double s = 2.0 * x, t = x * 2.0, p = x + y, m = x - y;
  for (int i = 0; i < 3; i++) {
    EXPECT_EQ(s(i), 2 * xv[i]);
    EXPECT_EQ(t(i), 2 * xv[i]);
    EXPECT_EQ(p(i), xv[i] + yv[i]);
    EXPECT_EQ(m(i), xv[i] - yv[i]);
  }
  // x becomes (5, -3, 9), and subtracting y again restores (1, 2, 3) without rounding.
  EXPECT_EQ(&(x += y), &x);
  EXPECT_EQ(x(1), -3.0);
  x -= y;
  EXPECT_EQ(x(1), 2.0);
}

TEST(MvVector, NegativeSizesAreRefusedWithBadAlloc) {
  EXPECT_THROW(MV_Vector_double(-1), std::bad_alloc);
  EXPECT_THROW(MV_Vector_double(-3, 1.0), std::bad_alloc);
  EXPECT_THROW(MV_Vector_int(INT_MIN), std::bad_alloc);
  MV_Vector_double x(2, 1.0);
  EXPECT_THROW(x.newsize(-2), std::bad_alloc);
  EXPECT_EQ(x.size(), 2);  // unchanged after the refusal
}

TEST(MvVecIndex, RangeAndWhole) {
  MV_VecIndex all;
  EXPECT_TRUE(all.all());
  MV_VecIndex r(2, 5);
  EXPECT_FALSE(r.all());
  EXPECT_EQ(r.start(), 2);
  EXPECT_EQ(r.end(), 5);
  // Both ends belong to the range: 5 - 2 + 1 = 4.
  EXPECT_EQ(r.length(), 4);
}

TEST(MvVecIndexDeathTest, EndBelowStartFailsTheAssertion) {
  // The statement runs in a child process whose error output must contain this text, so the test
  // passes only in a build where the assertion is active.
  EXPECT_DEATH(MV_VecIndex(3, 2), "i1 <= i2");
}
