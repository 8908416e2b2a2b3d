// The vector kernels on several threads: dot, norm and axpy_dot follow the
// documented block and lane order (checked against an independent sum),
// every kernel gives bit-identical results for 1, 2 and 7 threads, and the
// thread count comes from set_thread_count, VANTRA_THREADS or the affinity
// mask.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sched.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "common/vantra_threads.h"
#include "mv/mv_vector_double.h"

namespace {

MV_Vector_double random_vector(int n, unsigned seed) {
  std::mt19937 g(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  MV_Vector_double v(n);
  for (int i = 0; i < n; ++i) v[i] = u(g) * std::pow(2.0, static_cast<int>(g() % 40) - 20);
  return v;
}

// Blocks of 4096; in a block, 8 lanes by index mod 8 up to the last full group,
// the rest in one tail sum; lanes ((0+1)+(2+3))+((4+5)+(6+7)), then the tail;
// block sums in order.
double reference_dot(const MV_Vector_double& x, const MV_Vector_double& y) {
  const int n = x.size();
  double total = 0.0;
  for (int b0 = 0; b0 < n || (n == 0 && b0 == 0); b0 += 4096) {
    const int len = n - b0 < 4096 ? n - b0 : 4096;
    double lane[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    const int full = len / 8 * 8;
    for (int i = 0; i < full; ++i) lane[i % 8] += x[b0 + i] * y[b0 + i];
    double tail = 0.0;
    for (int i = full; i < len; ++i) tail += x[b0 + i] * y[b0 + i];
    const double s = ((lane[0] + lane[1]) + (lane[2] + lane[3])) +
                     ((lane[4] + lane[5]) + (lane[6] + lane[7])) + tail;
    total = (b0 == 0) ? s : total + s;
    if (n == 0) break;
  }
  return total;
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

bool same_bits(const MV_Vector_double& a, const MV_Vector_double& b) {
  return a.size() == b.size() &&
         (a.size() == 0 || std::memcmp(a.data(), b.data(), sizeof(double) * a.size()) == 0);
}

// Restores the default thread count after each test.
class KernelThreads : public ::testing::TestWithParam<int> {
 protected:
  void TearDown() override { vantra::set_thread_count(0); }
};

// Lengths around the block and lane boundaries and the parallel threshold.
INSTANTIATE_TEST_SUITE_P(Lengths, KernelThreads,
                         ::testing::Values(0, 1, 7, 8, 4095, 4096, 4097, 32767, 32768, 100003,
                                           300000));

TEST_P(KernelThreads, DotAndNormFollowTheBlockOrderForEveryThreadCount) {
  const int n = GetParam();
  const MV_Vector_double x = random_vector(n, 1), y = random_vector(n, 2);
  const double want = reference_dot(x, y);
  const double want_norm = std::sqrt(reference_dot(x, x));
  for (int t : {1, 2, 7}) {
    vantra::set_thread_count(t);
    EXPECT_TRUE(same_bits(dot(x, y), want)) << "threads " << t;
    EXPECT_TRUE(same_bits(norm(x), want_norm)) << "threads " << t;
  }
}

TEST_P(KernelThreads, ElementwiseKernelsAreIdenticalForEveryThreadCount) {
  const int n = GetParam();
  const MV_Vector_double x = random_vector(n, 3), y = random_vector(n, 4);
  const double h = 0.3716;
  // the Gram-Schmidt update written out, element by element
  MV_Vector_double gs(y);
  for (int k = 0; k < n; ++k) gs[k] = gs[k] - h * x[k];
  for (int t : {1, 2, 7}) {
    vantra::set_thread_count(t);
    MV_Vector_double w(y);
    axpy(-h, x, w);
    EXPECT_TRUE(same_bits(w, gs)) << "axpy, threads " << t;
    MV_Vector_double f(y);
    const MV_Vector_double z = random_vector(n, 6);
    EXPECT_TRUE(same_bits(axpy_dot(-h, x, f, z), reference_dot(gs, z))) << "threads " << t;
    EXPECT_TRUE(same_bits(f, gs)) << "axpy_dot, threads " << t;
    MV_Vector_double s(y), d(y), m(y);
    s += x;
    d -= x;
    m *= h;
    const MV_Vector_double sum = x + y, diff = x - y, neg = -x, sc = h * x, sc2 = x * h;
    MV_Vector_double p(y), z2(n);
    xpay(x, h, p);
    std::vector<double> wv(static_cast<std::size_t>(n));
    for (int k = 0; k < n; ++k) wv[static_cast<std::size_t>(k)] = z[k];
    scale_into(z2, x, wv);
    for (int k = 0; k < n; ++k) {
      ASSERT_EQ(p[k], x[k] + h * y[k]);
      ASSERT_EQ(z2[k], x[k] * z[k]);
      ASSERT_EQ(s[k], y[k] + x[k]);
      ASSERT_EQ(d[k], y[k] - x[k]);
      ASSERT_EQ(m[k], y[k] * h);
      ASSERT_EQ(sum[k], x[k] + y[k]);
      ASSERT_EQ(diff[k], x[k] - y[k]);
      ASSERT_EQ(neg[k], -x[k]);
      ASSERT_EQ(sc[k], h * x[k]);
      ASSERT_EQ(sc2[k], x[k] * h);
    }
  }
}

TEST(KernelThreadsAxpy, SameVectorAsBothOperands) {
  MV_Vector_double v = random_vector(50000, 5);
  const MV_Vector_double v0(v);
  vantra::set_thread_count(7);
  axpy(2.0, v, v);
  vantra::set_thread_count(0);
  for (int k = 0; k < v.size(); ++k) ASSERT_EQ(v[k], v0[k] + 2.0 * v0[k]);
}

int affinity_cpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  EXPECT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  return CPU_COUNT(&set);
}

TEST(ThreadCount, SetAndRestore) {
  vantra::set_thread_count(3);
  EXPECT_EQ(vantra::thread_count(), 3);
  vantra::set_thread_count(vantra::kMaxThreads + 5);
  EXPECT_EQ(vantra::thread_count(), vantra::kMaxThreads);
  // Without a set count: the default, less the processors other processes
  // keep busy (at least 1).
  vantra::set_thread_count(0);
  EXPECT_EQ(vantra::set_count(), 0);
  EXPECT_GE(vantra::thread_count(), 1);
  EXPECT_LE(vantra::thread_count(), vantra::default_thread_count());
  vantra::set_thread_count(-4);
  EXPECT_EQ(vantra::set_count(), 0);
  EXPECT_GE(vantra::thread_count(), 1);
  EXPECT_LE(vantra::thread_count(), vantra::default_thread_count());
}

TEST(ThreadCount, ScopeHoldsOnItsThreadAndRestores) {
  vantra::set_thread_count(5);
  {
    const vantra::ThreadCountScope one(1);
    EXPECT_EQ(vantra::thread_count(), 1);
    {
      const vantra::ThreadCountScope three(3);
      EXPECT_EQ(vantra::thread_count(), 3);
    }
    EXPECT_EQ(vantra::thread_count(), 1);
    int other = 0;
    std::thread([&other] { other = vantra::thread_count(); }).join();
    EXPECT_EQ(other, 5);
  }
  EXPECT_EQ(vantra::thread_count(), 5);
  vantra::set_thread_count(0);
}

TEST(ThreadCount, DefaultFromTheEnvironmentOrTheAffinityMask) {
  const char* saved = std::getenv("VANTRA_THREADS");
  const std::string keep = saved ? saved : "";
  struct Case {
    const char* value;  // nullptr: unset
    int want;           // 0: the affinity count
  };
  const Case cases[] = {{nullptr, 0}, {"5", 5},   {"1", 1},     {"0", 0},
                        {"-3", 0},    {"4x", 0},  {"", 0},      {"abc", 0},
                        {"99999999999999999999", 0}, {"5000", vantra::kMaxThreads}};
  for (const Case& c : cases) {
    if (c.value)
      setenv("VANTRA_THREADS", c.value, 1);
    else
      unsetenv("VANTRA_THREADS");
    const int want = c.want > 0 ? c.want : affinity_cpus();
    EXPECT_EQ(vantra::default_thread_count(), want) << (c.value ? c.value : "(unset)");
  }
  if (saved)
    setenv("VANTRA_THREADS", keep.c_str(), 1);
  else
    unsetenv("VANTRA_THREADS");
}

// The processors every thread of the process may use, one line per thread
// (Cpus_allowed_list of /proc/self/task/*/status).
std::vector<std::string> allowed_lists() {
  std::vector<std::string> out;
  DIR* d = opendir("/proc/self/task");
  if (d == nullptr) return out;
  while (const dirent* e = readdir(d)) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    std::ifstream in(std::string("/proc/self/task/") + e->d_name + "/status");
    std::string line;
    while (std::getline(in, line))
      if (line.rfind("Cpus_allowed_list:", 0) == 0) out.push_back(line);
  }
  closedir(d);
  return out;
}

// The kernels' first team is spread over processors for one region only:
// afterwards every thread, the caller's and the team's, may run where the
// process may, and the results do not change.
TEST(ThreadCount, FirstTeamGivesEveryThreadItsProcessorsBack) {
  cpu_set_t mine;
  CPU_ZERO(&mine);
  ASSERT_EQ(sched_getaffinity(0, sizeof mine, &mine), 0);
  if (CPU_COUNT(&mine) < 2) GTEST_SKIP() << "one processor: nothing to place";
  const std::vector<std::string> before = allowed_lists();
  ASSERT_FALSE(before.empty());
  const MV_Vector_double x = random_vector(1 << 20, 3);
  vantra::set_thread_count(1);
  const double one = dot(x, x);
  vantra::set_thread_count(4);
  const double four = dot(x, x);
  vantra::set_thread_count(0);
  EXPECT_EQ(one, four);
  const std::vector<std::string> after = allowed_lists();
  EXPECT_GT(after.size(), 1u);  // the team's threads are there
  for (const std::string& line : after) EXPECT_EQ(line, before[0]);
}

}  // namespace
