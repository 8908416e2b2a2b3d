// QSort: the four overloads, ranges inside longer vectors, empty and negative
// lengths, companions moving with their keys, and million-key inputs built to
// defeat median-of-three pivots.
#include "sparse/qsort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <random>
#include <utility>
#include <vector>

#include "mv/mv_vector_double.h"
#include "mv/mv_vector_int.h"
#include "sparse/qsort_detail.h"

namespace {

MV_Vector_int ints(const std::vector<int>& v) {
  return MV_Vector_int(v.data(), static_cast<int>(v.size()));
}
MV_Vector_double doubles(const std::vector<double>& v) {
  return MV_Vector_double(v.data(), static_cast<int>(v.size()));
}
std::vector<int> as_vector(const MV_Vector_int& v) {
  return std::vector<int>(v.data(), v.data() + v.size());
}
std::vector<double> as_vector(const MV_Vector_double& v) {
  return std::vector<double>(v.data(), v.data() + v.size());
}

TEST(QSort, CarriesRealCompanionsWithTheirKeys) {
  MV_Vector_int keys = ints({3, 1, 2});
  MV_Vector_double values = doubles({30.0, 10.0, 20.0});
  EXPECT_EQ(QSort(keys, values, 0, 3), 1);
  EXPECT_EQ(as_vector(keys), (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(as_vector(values), (std::vector<double>{10.0, 20.0, 30.0}));
}

TEST(QSort, SortsOnlyTheRangeInsideALongerVector) {
  const std::vector<int> before{9, 8, 7, 5, 6, 4, 1, 0};
  MV_Vector_int k = ints(before);
  MV_Vector_int kv = ints(before);
  MV_Vector_int comp = ints({0, 1, 2, 3, 4, 5, 6, 7});
  MV_Vector_double d = doubles({9, 8, 7, 5, 6, 4, 1, 0});
  MV_Vector_int kd = ints(before);
  MV_Vector_double dcomp = doubles({0, 1, 2, 3, 4, 5, 6, 7});
  EXPECT_EQ(QSort(k, 2, 4), 1);
  EXPECT_EQ(QSort(kv, comp, 2, 4), 1);
  EXPECT_EQ(QSort(d, 2, 4), 1);
  EXPECT_EQ(QSort(kd, dcomp, 2, 4), 1);
  const std::vector<int> want{9, 8, 4, 5, 6, 7, 1, 0};
  EXPECT_EQ(as_vector(k), want);
  EXPECT_EQ(as_vector(kv), want);
  EXPECT_EQ(as_vector(kd), want);
  EXPECT_EQ(as_vector(d), (std::vector<double>{9, 8, 4, 5, 6, 7, 1, 0}));
  EXPECT_EQ(as_vector(comp), (std::vector<int>{0, 1, 5, 3, 4, 2, 6, 7}));
  EXPECT_EQ(as_vector(dcomp), (std::vector<double>{0, 1, 5, 3, 4, 2, 6, 7}));
}

TEST(QSort, EmptyAndNegativeLengthsChangeNothing) {
  for (const int length : {0, -5, 1}) {
    MV_Vector_int k = ints({3, 2, 1});
    MV_Vector_double v = doubles({3, 2, 1});
    MV_Vector_int kc = ints({3, 2, 1});
    EXPECT_EQ(QSort(k, 0, length), 1);
    EXPECT_EQ(QSort(v, 0, length), 1);
    EXPECT_EQ(QSort(kc, v, 1, length), 1);
    EXPECT_EQ(as_vector(k), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(as_vector(kc), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(as_vector(v), (std::vector<double>{3, 2, 1}));
  }
}

// Sorted keys, and every (key, companion) pair of the input still present.
void expect_sorted_pairs(const std::vector<int>& keys0, const std::vector<int>& comp0,
                         const MV_Vector_int& keys, const MV_Vector_int& comp) {
  const int n = keys.size();
  ASSERT_EQ(n, static_cast<int>(keys0.size()));
  for (int i = 1; i < n; ++i) ASSERT_LE(keys(i - 1), keys(i)) << "position " << i;
  std::vector<std::pair<int, int>> want(n), got(n);
  for (int i = 0; i < n; ++i) {
    want[i] = {keys0[i], comp0[i]};
    got[i] = {keys(i), comp(i)};
  }
  std::sort(want.begin(), want.end());
  std::sort(got.begin(), got.end());
  EXPECT_TRUE(want == got);
}

TEST(QSort, RandomRangesWithManyEqualKeysKeepEveryPair) {
  const unsigned seed = 31337u;
  SCOPED_TRACE(::testing::Message() << "seed " << seed);
  std::mt19937 gen(seed);
  for (int n = 0; n <= 300; n += 7) {
    std::uniform_int_distribution<int> key(0, n / 4 + 1);
    std::vector<int> k0(n), c0(n);
    for (int i = 0; i < n; ++i) {
      k0[i] = key(gen);
      c0[i] = i;
    }
    MV_Vector_int k = ints(k0), c = ints(c0);
    QSort(k, c, 0, n);
    expect_sorted_pairs(k0, c0, k, c);
  }
}

TEST(QSort, RealKeysSortAscending) {
  std::mt19937 gen(4u);
  std::normal_distribution<double> nd;
  std::vector<double> v0(1000);
  for (double& x : v0) x = nd(gen);
  MV_Vector_double v = doubles(v0);
  QSort(v, 0, v.size());
  std::sort(v0.begin(), v0.end());
  EXPECT_EQ(as_vector(v), v0);
}

// ---- million-key adversaries ----------------------------------------------

// McIlroy's adversary: every key starts as "gas" (above all solid values);
// when two gas keys meet, the one not under suspicion of being the pivot is
// frozen to the next solid value. The values so fixed form an input on which
// the sort makes the same, worst-possible choices.
std::vector<int> median_of_three_killer(int n) {
  std::vector<int> val(n, n);  // n = gas
  int solid = 0;
  int candidate = 0;
  auto less = [&](int x, int y) {
    if (val[x] == n && val[y] == n) val[x == candidate ? x : y] = solid++;
    if (val[x] == n)
      candidate = x;
    else if (val[y] == n)
      candidate = y;
    return val[x] < val[y];
  };
  std::vector<int> ids(n);
  for (int i = 0; i < n; ++i) ids[i] = i;
  vantra::qsort_detail::sort_range(
      ids.data(), static_cast<vantra::qsort_detail::NoCompanion*>(nullptr), 0, n, less);
  for (int& v : val)
    if (v == n) v = solid++;
  return val;
}

enum class Shape { Sorted, Reversed, AllEqual, OrganPipe, MusserKiller, Adversary };

std::vector<int> keys_of(Shape s, int n) {
  std::vector<int> k(n);
  switch (s) {
    case Shape::Sorted:
      for (int i = 0; i < n; ++i) k[i] = i;
      break;
    case Shape::Reversed:
      for (int i = 0; i < n; ++i) k[i] = n - i;
      break;
    case Shape::AllEqual:
      std::fill(k.begin(), k.end(), 42);
      break;
    case Shape::OrganPipe:
      for (int i = 0; i < n; ++i) k[i] = std::min(i, n - 1 - i);
      break;
    case Shape::MusserKiller: {
      // Musser's sequence against first/middle/last medians.
      const int h = n / 2;
      for (int i = 1; i <= h; ++i) {
        k[i - 1] = (i % 2 == 1) ? i : h + i - 1;
        k[h + i - 1] = 2 * i;
      }
      break;
    }
    case Shape::Adversary:
      k = median_of_three_killer(n);
      break;
  }
  return k;
}

struct AdversarialCase {
  const char* name;
  Shape shape;
};

class QSortMillion : public ::testing::TestWithParam<AdversarialCase> {};

TEST_P(QSortMillion, SortsCorrectlyInNLogNComparisons) {
  const int n = 1000000;
  const std::vector<int> k0 = keys_of(GetParam().shape, n);
  std::vector<int> c0(n);
  for (int i = 0; i < n; ++i) c0[i] = i;

  // Comparison count through the engine itself. Quadratic behaviour would
  // need about n^2/4 = 2.5e11 comparisons; the bound allows the deepest
  // quicksort path before the heapsort hand-over (2 log2 n + 16 passes over
  // at most n keys) plus a heapsort of everything (3 n log2 n).
  {
    std::vector<int> k = k0;
    std::int64_t compares = 0;
    std::vector<int> c = c0;
    vantra::qsort_detail::sort_range(k.data(), c.data(), 0, n, [&](int a, int b) {
      ++compares;
      return a < b;
    });
    EXPECT_LT(compares, std::int64_t{(2 * 20 + 16) + 3 * 20} * n) << "comparisons " << compares;
  }

  MV_Vector_int k = ints(k0), c = ints(c0);
  EXPECT_EQ(QSort(k, c, 0, n), 1);
  expect_sorted_pairs(k0, c0, k, c);
}

INSTANTIATE_TEST_SUITE_P(Adversarial, QSortMillion,
                         ::testing::Values(AdversarialCase{"Sorted", Shape::Sorted},
                                           AdversarialCase{"Reversed", Shape::Reversed},
                                           AdversarialCase{"AllEqual", Shape::AllEqual},
                                           AdversarialCase{"OrganPipe", Shape::OrganPipe},
                                           AdversarialCase{"MusserKiller", Shape::MusserKiller},
                                           AdversarialCase{"MedianOfThreeAdversary",
                                                           Shape::Adversary}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(QSortEngine, AFullPendingRangeStackStillSorts) {
  // A two-entry stack runs out at once on a million random keys; the parts
  // that cannot be deferred are sorted on the spot instead.
  const int n = 1000000;
  const unsigned seed = 99u;
  SCOPED_TRACE(::testing::Message() << "seed " << seed);
  std::mt19937 gen(seed);
  std::vector<int> k0(n), c0(n);
  for (int i = 0; i < n; ++i) {
    k0[i] = static_cast<int>(gen() % 1000003u);
    c0[i] = i;
  }
  std::vector<int> k = k0, c = c0;
  vantra::qsort_detail::sort_range<2>(k.data(), c.data(), 0, n, std::less<int>());
  MV_Vector_int mk = ints(k), mc = ints(c);
  expect_sorted_pairs(k0, c0, mk, mc);
}

}  // namespace
