// QSort (integer keys carrying real companions) against std::sort on the same
// pairs, and the triangular-solve kernels in nanoseconds per stored entry.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "mv/mv_vector_double.h"
#include "mv/mv_vector_int.h"
#include "sparse/qsort.h"
#include "spblas/vantrablas.h"

namespace {

constexpr int kKeys = 1000000;
constexpr unsigned kSeed = 12345u;

enum Input { kRandom = 0, kSorted = 1, kFewDistinct = 2 };

// Starts a fresh generator from the fixed seed at every call, so both sort benchmarks get the same
// keys for the same input. The few-distinct keys repeat about 10,000 times each (1,000,000 over
// 100 values), which shows how a sort copes with ties; the mask in the random case keeps 31 bits,
// so the int is never negative.
std::vector<int> keys(int input) {
  std::mt19937 gen(kSeed);
  std::vector<int> k(kKeys);
  for (int i = 0; i < kKeys; ++i) {
    if (input == kSorted)
      k[i] = i;
    else if (input == kFewDistinct)
      k[i] = static_cast<int>(gen() % 100u);
    else
      k[i] = static_cast<int>(gen() & 0x7fffffff);
  }
  return k;
}

void BM_QSortWithCompanions(benchmark::State& state) {
  const std::vector<int> k0 = keys(static_cast<int>(state.range(0)));
  MV_Vector_int k(kKeys);
  MV_Vector_double v(kKeys);
  for (auto _ : state) {
    // The sort leaves its input ordered, so the keys must be refilled before each pass, outside
    // the measured time.
    state.PauseTiming();
    for (int i = 0; i < kKeys; ++i) {
      k(i) = k0[i];
      v(i) = i;
    }
    state.ResumeTiming();
    QSort(k, v, 0, kKeys);
    benchmark::DoNotOptimize(k.data());
  }
  // The rate is keys * 1e-9 per second of one iteration, and kInvert turns it into nanoseconds per
  // key: at 80 ms a pass, 0.001 / 0.08 = 0.0125, inverted 80.
  state.counters["ns_per_key"] = benchmark::Counter(
      kKeys * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_StdSortPairs(benchmark::State& state) {
  const std::vector<int> k0 = keys(static_cast<int>(state.range(0)));
  std::vector<std::pair<int, double>> p(kKeys);
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kKeys; ++i) p[i] = {k0[i], static_cast<double>(i)};
    state.ResumeTiming();
    std::sort(p.begin(), p.end(),
              [](const std::pair<int, double>& a, const std::pair<int, double>& b) {
                // Only the key is compared, so pairs with equal keys may end in any order.
                return a.first < b.first;
              });
    benchmark::DoNotOptimize(p.data());
  }
  state.counters["ns_per_key"] = benchmark::Counter(
      kKeys * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_QSortWithCompanions)
    ->Arg(kRandom)
    ->Arg(kSorted)
    ->Arg(kFewDistinct)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdSortPairs)
    ->Arg(kRandom)
    ->Arg(kSorted)
    ->Arg(kFewDistinct)
    ->Unit(benchmark::kMillisecond);

// Lower triangle of order n, diagonal plus `band` random entries per column
// within the next 64 rows, 0-based, stored by columns (diagonal first) and by
// rows (diagonal last).
struct Triangle {
  int n = 0;
  std::vector<int> cptr, crow, rptr, rcol;
  std::vector<double> cval, rval;
};

Triangle make_triangle(int n, int band) {
  std::mt19937 gen(kSeed);
  Triangle t;
  t.n = n;
  std::vector<std::vector<std::pair<int, double>>> rows(n);
  t.cptr.push_back(0);
  for (int j = 0; j < n; ++j) {
    std::vector<int> r{j};
    for (int e = 0; e < band; ++e) {
      // i runs from j + 1 to j + 64. Rows past the end are dropped and repeats are removed below,
      // so a column can hold fewer than `band` entries under its diagonal.
      const int i = j + 1 + static_cast<int>(gen() % 64u);
      if (i < n) r.push_back(i);
    }
    // The other rows all exceed j, so sorting puts the diagonal first.
    std::sort(r.begin(), r.end());
    r.erase(std::unique(r.begin(), r.end()), r.end());
    for (int i : r) {
      // With band 8 each entry is -0.125, so the eight or fewer in a column sum to no less than -1
      // against a diagonal of 4, which keeps the solutions bounded.
      const double v = (i == j) ? 4.0 : -1.0 / band;
      t.crow.push_back(i);
      t.cval.push_back(v);
      // Columns are visited in rising order, so each row list is sorted by column and ends with
      // its diagonal.
      rows[i].push_back({j, v});
    }
    t.cptr.push_back(static_cast<int>(t.crow.size()));
  }
  t.rptr.push_back(0);
  for (int i = 0; i < n; ++i) {
    for (const auto& e : rows[i]) {
      t.rcol.push_back(e.first);
      t.rval.push_back(e.second);
    }
    t.rptr.push_back(static_cast<int>(t.rcol.size()));
  }
  return t;
}

const Triangle& triangle() {
  // Built once, at first use, and shared by the solve runs; BM_TriangularSolve asks for it before
  // its timed loop.
  static const Triangle t = make_triangle(200000, 8);
  return t;
}

// args: storage (0 csc, 1 csr), transa
void BM_TriangularSolve(benchmark::State& state) {
  const Triangle& t = triangle();
  const bool csc = state.range(0) == 0;
  const int transa = static_cast<int>(state.range(1));
  const int m = t.n, n = 1, unitd = 1, descra[3] = {0, 1, 0}, lw = 0;
  const double alpha = 1.0, beta = 0.0;
  std::vector<double> b(m, 1.0), y(m);
  for (auto _ : state) {
    if (csc)
      dcscsm_(&transa, &m, &n, &unitd, nullptr, &alpha, descra, t.cval.data(), t.crow.data(),
              t.cptr.data(), b.data(), &m, &beta, y.data() + 1, &m, nullptr, &lw);
    else
      dcsrsm_(&transa, &m, &n, &unitd, nullptr, &alpha, descra, t.rval.data(), t.rcol.data(),
              t.rptr.data(), b.data(), &m, &beta, y.data() + 1, &m, nullptr, &lw);
    benchmark::DoNotOptimize(y.data());
  }
  // Both storages hold the same entries, so the count from the column form also serves the csr
  // runs.
  const double entries = static_cast<double>(t.crow.size());
  state.counters["stored"] = entries;
  state.counters["ns_per_entry"] = benchmark::Counter(
      entries * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_TriangularSolve)
    ->ArgNames({"csr", "transa"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
