// How many threads the kernels of the libraries use. Every result is the same
// whatever the count: reductions are split into blocks that depend only on the
// vector length, and each entry of a product is summed by one thread in the
// order the matrix stores its terms.
#ifndef VANTRA_COMMON_VANTRA_THREADS_H
#define VANTRA_COMMON_VANTRA_THREADS_H

#include <cstdint>

namespace vantra {

// Largest count accepted; larger requests are reduced to it.
constexpr int kMaxThreads = 1024;

// Work per thread below which a kernel uses fewer threads: vector elements,
// stored entries of a product. A parallel region costs microseconds; shorter
// loops run on the calling thread.
constexpr std::int64_t kElementsPerThread = 32768;
constexpr std::int64_t kEntriesPerThread = 32768;
// The passes over a command's input (the NaN/Inf test, the shift of the
// column positions) use threads from two of these up: the size of a problem
// whose solve runs on threads anyway, so a smaller one never wakes them.
constexpr std::int64_t kInputValuesPerThread = 131072;

// Sets the count for the whole process: n >= 1 is used (at most kMaxThreads),
// n <= 0 restores the default.
void set_thread_count(int n);

// The count in force: the last one set; else VANTRA_THREADS; else the
// processors the process may run on less those that other processes keep
// busy right now (at least 1; looked at again at most every 0.2 s), since a
// parallel kernel waits for its slowest thread, and a thread that has to
// share its processor makes every barrier wait for the scheduler.
int thread_count();

// The count set by set_thread_count, 0 when none is.
int set_count();

// thread_count() as it is outside any ThreadCountScope: the threads the
// process may use, even where a small solve keeps its kernels on one.
int process_thread_count();

// True when the count is chosen (set_thread_count or VANTRA_THREADS), false
// when it is the processors left free.
bool thread_count_chosen();

// For its lifetime, thread_count() on the calling thread is n (n >= 1; the
// threads of the kernels never ask). A solve too small to pay for threads
// runs under ThreadCountScope(1): even waking a waiting team costs more than
// its kernels.
class ThreadCountScope {
 public:
  explicit ThreadCountScope(int n);
  ~ThreadCountScope();
  ThreadCountScope(const ThreadCountScope&) = delete;
  ThreadCountScope& operator=(const ThreadCountScope&) = delete;

 private:
  int previous_;
};

// The default without a set count: the environment variable VANTRA_THREADS
// when it holds a whole number >= 1 (at most kMaxThreads), else the
// processors the process may run on (its affinity mask), at least 1. (Without
// the variable, thread_count() may use fewer of them, see there.)
int default_thread_count();

// Threads for a kernel of `work` units: 1 (the calling thread, no parallel
// region) when the work is below two grains, else the whole count
// thread_count(). Every parallel region of the libraries thus has the same
// team size: the OpenMP runtime keeps one team of waiting threads, while a
// change of size between two regions makes it retire and wake threads, which
// costs far more than a short loop (milliseconds on a virtual machine).
inline int threads_for(std::int64_t work, std::int64_t grain) {
  return work < 2 * grain ? 1 : thread_count();
}

}  // namespace vantra

#endif
