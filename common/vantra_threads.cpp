// The process-wide thread count of the kernels.
#include "common/vantra_threads.h"

#include <sched.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace vantra {
namespace {

// 0: not decided yet (the default is read on first use).
std::atomic<int> g_count{0};

int clamp_count(long n) { return n > kMaxThreads ? kMaxThreads : static_cast<int>(n); }

int affinity_count() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
  const int n = CPU_COUNT(&set);
  return n >= 1 ? clamp_count(n) : 1;
}

// VANTRA_THREADS as a whole number >= 1, or 0 when it is unset or anything else.
int environment_count() {
  const char* s = std::getenv("VANTRA_THREADS");
  if (s == nullptr || *s == '\0') return 0;
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(s, &end, 10);
  if (errno != 0 || *end != '\0' || n < 1) return 0;
  return clamp_count(n);
}

}  // namespace

int default_thread_count() {
  const int e = environment_count();
  return e > 0 ? e : affinity_count();
}

void set_thread_count(int n) {
  g_count.store(n >= 1 ? clamp_count(n) : default_thread_count(), std::memory_order_relaxed);
}

int thread_count() {
  int n = g_count.load(std::memory_order_relaxed);
  if (n == 0) {
    n = default_thread_count();
    int expected = 0;
    if (!g_count.compare_exchange_strong(expected, n, std::memory_order_relaxed)) n = expected;
  }
  return n;
}

}  // namespace vantra
