// The NaN/Inf test and the column-position shift give the same answer for
// every thread count, on inputs long enough for the threads: a bad value is
// found wherever it sits (the ends, the threads' part boundaries, the
// blocks' boundaries), and finite extremes pass.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

#include "common/finite_values.h"
#include "common/index_shift.h"
#include "common/vantra_threads.h"

namespace {

class InputPasses : public ::testing::Test {
 protected:
  void TearDown() override { vantra::set_thread_count(0); }
};

// Over the threshold for threads, and not a whole number of blocks.
constexpr std::int64_t kCount = 2 * vantra::kInputValuesPerThread + 12345;

TEST_F(InputPasses, EveryNonFiniteValueIsFoundForEveryThreadCount) {
  std::vector<double> v(static_cast<std::size_t>(kCount), 1.0);
  // Finite extremes, spread out: none is refused.
  v[0] = std::numeric_limits<double>::max();
  v[1] = -std::numeric_limits<double>::max();
  v[2] = std::numeric_limits<double>::denorm_min();
  v[3] = -0.0;
  const double bad[] = {std::numeric_limits<double>::quiet_NaN(),
                        std::numeric_limits<double>::infinity(),
                        -std::numeric_limits<double>::infinity()};
  // The ends, block boundaries, and the part boundaries of 2 and 7 threads
  // (parts of whole blocks of 1 024).
  const std::int64_t blocks = (kCount + 1023) / 1024;
  std::vector<std::int64_t> at = {0, 1023, 1024, kCount - 1};
  for (int t : {2, 7})
    for (int part = 1; part < t; ++part) {
      const std::int64_t start = blocks * part / t * 1024;
      at.push_back(start - 1);
      at.push_back(start);
    }
  for (int threads : {1, 2, 7}) {
    SCOPED_TRACE(threads);
    vantra::set_thread_count(threads);
    EXPECT_TRUE(vantra::finite_values(v.data(), kCount));
    for (const std::int64_t k : at)
      for (const double b : bad) {
        const double keep = v[static_cast<std::size_t>(k)];
        v[static_cast<std::size_t>(k)] = b;
        EXPECT_FALSE(vantra::finite_values(v.data(), kCount)) << "at " << k;
        v[static_cast<std::size_t>(k)] = keep;
      }
  }
}

TEST_F(InputPasses, TheShiftMovesEveryPositionAndBack) {
  std::vector<int> c(static_cast<std::size_t>(kCount));
  for (std::int64_t k = 0; k < kCount; ++k)
    c[static_cast<std::size_t>(k)] = static_cast<int>(k % 977) + 1;
  for (int threads : {1, 2, 7}) {
    SCOPED_TRACE(threads);
    vantra::set_thread_count(threads);
    vantra::shift_indices(c.data(), kCount, -1);
    for (std::int64_t k = 0; k < kCount; ++k)
      ASSERT_EQ(c[static_cast<std::size_t>(k)], static_cast<int>(k % 977)) << k;
    vantra::shift_indices(c.data(), kCount, 1);
    for (std::int64_t k = 0; k < kCount; ++k)
      ASSERT_EQ(c[static_cast<std::size_t>(k)], static_cast<int>(k % 977) + 1) << k;
  }
}

}  // namespace
