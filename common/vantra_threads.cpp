// The process-wide thread count of the kernels.
#include "common/vantra_threads.h"

#include <dirent.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vantra {
namespace {

// The count set by set_thread_count; 0: none.
std::atomic<int> g_count{0};
// The count of a ThreadCountScope on this thread; 0: none.
thread_local int t_scope = 0;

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

// Runnable tasks of the system (procs_running of /proc/stat) less those of
// this process (its tasks in state R), or -1 when that cannot be read.
int others_running() {
  FILE* f = std::fopen("/proc/stat", "r");
  if (f == nullptr) return -1;
  char line[256];
  long running = -1;
  while (std::fgets(line, sizeof line, f) != nullptr)
    if (std::sscanf(line, "procs_running %ld", &running) == 1) break;
  std::fclose(f);
  if (running < 0) return -1;
  long ours = 0;
  if (DIR* d = opendir("/proc/self/task")) {
    while (const dirent* e = readdir(d)) {
      if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
      char path[64];
      std::snprintf(path, sizeof path, "/proc/self/task/%.20s/stat", e->d_name);
      if (FILE* t = std::fopen(path, "r")) {
        char buf[512];
        const std::size_t got = std::fread(buf, 1, sizeof buf - 1, t);
        std::fclose(t);
        buf[got] = '\0';
        // The state follows the last ')' (the name may hold any character).
        const char* close = std::strrchr(buf, ')');
        if (close != nullptr && close[1] == ' ' && close[2] == 'R') ++ours;
      }
    }
    closedir(d);
  }
  const long others = running - ours;
  return others > 0 ? static_cast<int>(std::min<long>(others, kMaxThreads)) : 0;
}

// VANTRA_THREADS, else the processors the process may use less those others
// keep busy; looked at again after kRecount nanoseconds.
constexpr std::int64_t kRecount = 200000000;
std::atomic<int> g_free{0};
std::atomic<std::int64_t> g_free_at{0};

int free_count() {
  const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::steady_clock::now().time_since_epoch())
                               .count();
  const int known = g_free.load(std::memory_order_relaxed);
  if (known > 0 && now - g_free_at.load(std::memory_order_relaxed) < kRecount) return known;
  const int e = environment_count();
  int n = e;
  if (n <= 0) {
    const int cores = affinity_count();
    const int others = others_running();
    n = others < 0 ? cores : std::max(1, cores - others);
  }
  g_free.store(n, std::memory_order_relaxed);
  g_free_at.store(now, std::memory_order_relaxed);
  return n;
}

}  // namespace

int default_thread_count() {
  const int e = environment_count();
  return e > 0 ? e : affinity_count();
}

void set_thread_count(int n) {
  g_count.store(n >= 1 ? clamp_count(n) : 0, std::memory_order_relaxed);
}

int set_count() { return g_count.load(std::memory_order_relaxed); }

bool thread_count_chosen() { return set_count() > 0 || environment_count() > 0; }

int process_thread_count() {
  const int n = g_count.load(std::memory_order_relaxed);
  return n > 0 ? n : free_count();
}

int thread_count() { return t_scope > 0 ? t_scope : process_thread_count(); }

ThreadCountScope::ThreadCountScope(int n) : previous_(t_scope) { t_scope = n >= 1 ? clamp_count(n) : 0; }

ThreadCountScope::~ThreadCountScope() { t_scope = previous_; }

}  // namespace vantra
