// The pool's allocator for a solve's large arrays: a block given back comes
// out again, still mapped, for the next array of its byte size, whose
// elements the container constructs afresh.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstddef>

#include "mv/mv_pooled.h"

namespace {

long page_faults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

TEST(PooledVector, ALargeBlockIsHandedOutAgainAndItsElementsMadeAfresh) {
  constexpr std::size_t kLarge = 100000;  // 800 KB of doubles, pooled
  const double* first = nullptr;
  {
    mv_detail::PooledVector<double> v(kLarge, 3.5);
    first = v.data();
  }
  const long before = page_faults();
  mv_detail::PooledVector<double> again(kLarge, 0.0);
  // Still mapped: writing it costs no new pages (a fresh block would fault
  // on each of its 196).
  EXPECT_LT(page_faults() - before, 20);
  EXPECT_EQ(again.data(), first);
  for (const double e : again) ASSERT_EQ(e, 0.0);
  // Another byte size, a small block (from the heap) and growth by
  // push_back keep their values.
  mv_detail::PooledVector<int> grown;
  mv_detail::PooledVector<int> small(10, 7);
  for (int k = 0; k < 50000; ++k) grown.push_back(k);
  for (int k = 0; k < 50000; ++k) ASSERT_EQ(grown[static_cast<std::size_t>(k)], k);
  for (const int e : small) EXPECT_EQ(e, 7);
  EXPECT_NE(static_cast<const void*>(grown.data()), static_cast<const void*>(again.data()));
}

}  // namespace
