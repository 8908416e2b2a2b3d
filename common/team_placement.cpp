#include "common/team_placement.h"

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdlib>
#include <initializer_list>
#include <mutex>
#include <vector>

#ifdef _OPENMP
#include <omp.h>
#endif

namespace vantra {
namespace {

// The largest team placed so far in this process (after a fork the child's
// threads are new, so it starts again from 0).
std::atomic<int> g_placed{0};
std::mutex g_lock;

void forget_placement() { g_placed.store(0, std::memory_order_relaxed); }

// Binds the calling thread to processor `cpu` alone: true when it was moved.
bool pin_self(int cpu) {
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  return pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
}

bool bound_by_environment() {
  for (const char* name : {"OMP_PROC_BIND", "OMP_PLACES", "GOMP_CPU_AFFINITY"}) {
    const char* v = std::getenv(name);
    if (v != nullptr && *v != '\0') return true;
  }
  return false;
}

}  // namespace

void place_team(int threads) {
#ifdef _OPENMP
  if (threads <= 1 || g_placed.load(std::memory_order_relaxed) >= threads) return;
  if (omp_in_parallel()) return;
  std::lock_guard<std::mutex> hold(g_lock);
  if (g_placed.load(std::memory_order_relaxed) >= threads) return;
  static std::once_flag at_fork;
  std::call_once(at_fork, [] { pthread_atfork(nullptr, nullptr, forget_placement); });
  cpu_set_t mine;
  CPU_ZERO(&mine);
  std::vector<int> cpus;
  if (!bound_by_environment() && sched_getaffinity(0, sizeof mine, &mine) == 0)
    for (int c = 0; c < CPU_SETSIZE; ++c)
      if (CPU_ISSET(c, &mine)) cpus.push_back(c);
  if (cpus.size() < 2) {
    // Nothing to spread over (or the runtime binds): never again.
    g_placed.store(1 << 30, std::memory_order_relaxed);
    return;
  }
  // Each thread keeps its own mask, runs alone on one processor for the
  // length of a region, and takes its mask back in the next one (the same
  // team, so the same threads in the same places).
  std::vector<cpu_set_t> saved(static_cast<std::size_t>(threads));
  std::vector<char> moved(static_cast<std::size_t>(threads), 0);
#pragma omp parallel num_threads(threads)
  {
    const int i = omp_get_thread_num();
    if (i < threads) {
      cpu_set_t& own = saved[static_cast<std::size_t>(i)];
      CPU_ZERO(&own);
      moved[static_cast<std::size_t>(i)] =
          pthread_getaffinity_np(pthread_self(), sizeof own, &own) == 0 &&
          pin_self(cpus[static_cast<std::size_t>(i) % cpus.size()]);
    }
  }
#pragma omp parallel num_threads(threads)
  {
    const int i = omp_get_thread_num();
    if (i < threads && moved[static_cast<std::size_t>(i)])
      pthread_setaffinity_np(pthread_self(), sizeof(cpu_set_t), &saved[static_cast<std::size_t>(i)]);
  }
  g_placed.store(threads, std::memory_order_relaxed);
#else
  (void)threads;
#endif
}

int current_processor() { return sched_getcpu(); }

void leave_processor(int cpu) {
  if (cpu < 0) return;
  cpu_set_t own;
  CPU_ZERO(&own);
  if (pthread_getaffinity_np(pthread_self(), sizeof own, &own) != 0) return;
  int next = -1;
  for (int k = 1; k < CPU_SETSIZE && next < 0; ++k) {
    const int c = (cpu + k) % CPU_SETSIZE;
    if (c != cpu && CPU_ISSET(c, &own)) next = c;
  }
  if (next >= 0 && pin_self(next))
    pthread_setaffinity_np(pthread_self(), sizeof own, &own);
}

}  // namespace vantra
