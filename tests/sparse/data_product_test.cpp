// The three classes holding a real least-squares matrix agree on A*x and
// A^T*x, up to the order of the additions, and with a naive double loop.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>

#include "sparse/vantramat.h"
#include "tests/support/matrix_files.h"

namespace {

double max_rel_diff(const MV_Vector_double& a, const std::vector<double>& ref, double scale) {
  double worst = 0;
  for (int i = 0; i < a.size(); i++) worst = std::fmax(worst, std::fabs(a(i) - ref[i]) / scale);
  return worst;
}

class DataProduct : public ::testing::TestWithParam<const char*> {};

TEST_P(DataProduct, ThreeClassesGiveTheSameProducts) {
  const std::string path = std::string(VANTRA_DATA_DIR) + "/" + GetParam();
  vantra_test::Triplets mm;
  if (!vantra_test::read_mm_coordinate(path, &mm)) GTEST_SKIP() << "data file absent: " << path;
  const int nz = static_cast<int>(mm.val.size());
  const Coord_Mat_double T(mm.m, mm.n, nz, mm.val.data(), mm.row.data(), mm.col.data(), 0);
  const CompRow_Mat_double R(T);
  const CompCol_Mat_double C(T);

  const unsigned seed = 1850u;
  std::printf("seed %u\n", seed);
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  MV_Vector_double x(mm.n), y(mm.m);
  for (int j = 0; j < mm.n; j++) x(j) = u(gen);
  for (int i = 0; i < mm.m; i++) y(i) = u(gen);

  // Naive products and the scale of their terms (sum of |a_ij x_j|).
  std::vector<double> ax(mm.m, 0.0), aty(mm.n, 0.0);
  double sx = 0, sy = 0;
  for (int t = 0; t < nz; t++) {
    ax[mm.row[t]] += mm.val[t] * x(mm.col[t]);
    aty[mm.col[t]] += mm.val[t] * y(mm.row[t]);
    sx = std::fmax(sx, std::fabs(mm.val[t] * x(mm.col[t])));
    sy = std::fmax(sy, std::fabs(mm.val[t] * y(mm.row[t])));
  }
  // Each entry sums at most a few dozen terms: 1e-13 of the largest term is
  // far above the rounding of a reordered sum.
  const double tol = 1e-13;
  EXPECT_LT(max_rel_diff(T * x, ax, sx), tol);
  EXPECT_LT(max_rel_diff(R * x, ax, sx), tol);
  EXPECT_LT(max_rel_diff(C * x, ax, sx), tol);
  EXPECT_LT(max_rel_diff(T.trans_mult(y), aty, sy), tol);
  EXPECT_LT(max_rel_diff(R.trans_mult(y), aty, sy), tol);
  EXPECT_LT(max_rel_diff(C.trans_mult(y), aty, sy), tol);
  // Coordinate storage adds in file order, exactly as the naive loop.
  EXPECT_EQ(max_rel_diff(T * x, ax, sx), 0.0);
  EXPECT_EQ(max_rel_diff(T.trans_mult(y), aty, sy), 0.0);
}

INSTANTIATE_TEST_SUITE_P(Corpus, DataProduct,
                         ::testing::Values("mm/illc1850.mtx", "mm/well1033.mtx",
                                           "large/Groebner_id2003_aug.mtx"));

}  // namespace
