// Plane rotations and the Hessenberg update.
#include <gtest/gtest.h>

#include <cmath>

#include "mv/mv.h"
#include "solvers/givens.h"

namespace {
struct RotationCase {
  double dx, dy, cs, sn;
};
}  // namespace

// A zero dy of either sign gives the identity, even for a negative dx, so the rotated dx is not
// forced to be positive. The pair (-2, 2) likewise gives (r, -r) and rotates to a first entry of
// -2 sqrt(2).
TEST(Givens, GeneratedRotationsMatchTheCases) {
  const double r = 1.0 / std::sqrt(2.0);
  const RotationCase cases[] = {
      {3.0, 0.0, 1.0, 0.0},   {0.0, 0.0, 1.0, 0.0},  {-2.0, -0.0, 1.0, 0.0},
      {0.0, 5.0, 0.0, 1.0},   {0.0, -5.0, -0.0, 1.0}, {2.0, 2.0, r, r},
      {2.0, -2.0, r, -r},     {-2.0, 2.0, r, -r},
  };
  for (const RotationCase& c : cases) {
    // No rotation has an entry of -9, so an output left unset is noticed.
    double cs = -9, sn = -9;
    GeneratePlaneRotation(c.dx, c.dy, cs, sn);
    EXPECT_EQ(cs, c.cs) << c.dx << "," << c.dy;
    EXPECT_EQ(sn, c.sn) << c.dx << "," << c.dy;
  }
}

TEST(Givens, AppliedRotationZeroesTheSecondEntry) {
  const double pairs[][2] = {{3.0, 4.0}, {-1.0, 1e-3}, {1e-3, -7.0}, {2.5, 2.5}};
  for (const auto& p : pairs) {
    double cs, sn, dx = p[0], dy = p[1];
    GeneratePlaneRotation(dx, dy, cs, sn);
    ApplyPlaneRotation(dx, dy, cs, sn);
    // The length is compared without its sign, since the rotated dx can be negative.
    EXPECT_NEAR(std::fabs(dx), std::hypot(p[0], p[1]), 1e-14 * std::hypot(p[0], p[1]));
    EXPECT_NEAR(dy, 0.0, 1e-15 * std::hypot(p[0], p[1]));
  }
}

TEST(Givens, ApplyUsesTheOldValuesForBoth) {
  double dx = 1.0, dy = 2.0;
  ApplyPlaneRotation(dx, dy, 0.5, 0.25);
  EXPECT_EQ(dx, 0.5 * 1.0 + 0.25 * 2.0);
  EXPECT_EQ(dy, 0.5 * 2.0 - 0.25 * 1.0);
}

TEST(Givens, UpdateSolvesTheTriangleAndOverwritesX) {
  // H = [2 1; 0 4; 0 0] (3 x 2), s = (5, 8, 99): y = (1.5, 2).
  MV_ColMat_double H(3, 2, 0.0);
  H(0, 0) = 2.0;
  H(0, 1) = 1.0;
  H(1, 1) = 4.0;
  // The 99 here and the 1e300 in v[2] lie beyond k = 1; using either would spoil x visibly.
  double sv[3] = {5.0, 8.0, 99.0};
  MV_Vector_double s(sv, 3);
  MV_Vector_double v[3] = {MV_Vector_double(2, 1.0), MV_Vector_double(2, -1.0),
                           MV_Vector_double(2, 1e300)};
  v[0](1) = 2.0;
  MV_Vector_double x(2, 123.0);  // a nonzero iterate: discarded
  // Back substitution: y1 = 8 / 4 = 2, then y0 = (5 - 1 * 2) / 2 = 1.5.
  Update(x, 1, H, s, v);
  EXPECT_EQ(x(0), 1.5 - 2.0);
  EXPECT_EQ(x(1), 3.0 - 2.0);
  Update(x, 0, H, s, v);  // k = 0: x = v0 * (s0 / H00)
  EXPECT_EQ(x(0), 2.5);
  EXPECT_EQ(x(1), 5.0);
  // With k = -1 there are no basis vectors to combine: x becomes zero but keeps its length.
  Update(x, -1, H, s, v);
  EXPECT_EQ(x(0), 0.0);
  EXPECT_EQ(x.size(), 2);
}
