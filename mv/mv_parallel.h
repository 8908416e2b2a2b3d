// Internal: how the vector kernels split their work among threads.
//   - Element-wise loops run on up to thread_count() threads, each taking at
//     least vantra::kElementsPerThread elements; each element's result does
//     not depend on the split.
//   - Reductions are split into blocks of kReductionBlock elements, whose
//     boundaries depend only on the length. Each block is summed in
//     kLanes interleaved partial sums (lane l takes the elements i with
//     i mod kLanes = l, the tail after the last full group goes to a separate
//     sum), combined in a fixed tree; the block sums are then added in block
//     order. The result is therefore the same for every thread count.
#ifndef VANTRA_MV_MV_PARALLEL_H
#define VANTRA_MV_MV_PARALLEL_H

#include <cstdint>
#include <vector>

#include "common/team_placement.h"
#include "common/vantra_threads.h"

namespace mv_detail {

constexpr int kLanes = 8;
constexpr int kReductionBlock = 4096;

// Threads for a loop over n elements.
inline int threads_for(std::int64_t n) { return vantra::threads_for(n, vantra::kElementsPerThread); }

// Sum of kLanes partial sums in the fixed tree ((0+1)+(2+3))+((4+5)+(6+7)).
inline double combine_lanes(const double* s) {
  return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
}

// Runs body(i) for i in [0, n) on t threads in a static split, or on the
// calling thread without entering the OpenMP runtime when t is 1 (even a
// region of one thread costs about a microsecond, more than a short loop).
template <class Body>
void run_split(std::int64_t n, int t, Body& body) {
  if (t > 1) {
    vantra::place_team(t);
#pragma omp parallel for num_threads(t) schedule(static)
    for (std::int64_t i = 0; i < n; ++i) body(i);
    return;
  }
  for (std::int64_t i = 0; i < n; ++i) body(i);
}

// Sums block(begin, length) over the fixed blocks of [0, n), in block order.
template <class Block>
double reduce_blocks(std::int64_t n, Block block) {
  if (n <= kReductionBlock) return n > 0 ? block(0, static_cast<int>(n)) : 0.0;
  const std::int64_t nb = (n + kReductionBlock - 1) / kReductionBlock;
  std::vector<double> part(static_cast<std::size_t>(nb));
  double* pp = part.data();
  auto one = [pp, n, &block](std::int64_t k) {
    const std::int64_t begin = k * kReductionBlock;
    const std::int64_t len = n - begin < kReductionBlock ? n - begin : kReductionBlock;
    pp[k] = block(begin, static_cast<int>(len));
  };
  run_split(nb, threads_for(n), one);
  double s = pp[0];
  for (std::int64_t k = 1; k < nb; ++k) s += pp[k];
  return s;
}

// Runs body(i) for i in [0, n), split among threads when n is large.
template <class Body>
void for_each_index(std::int64_t n, Body body) {
  run_split(n, threads_for(n), body);
}

}  // namespace mv_detail

#endif
