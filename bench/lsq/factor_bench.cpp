// The factor of the automatic solver's factored-cgls and factored-ab, phase by
// phase, on matrices of the shared corpus: the minimum-degree order, L's
// pattern, the whole factor (G, order, pattern, values), the values alone and
// one solve with it, each the best of several runs, with the sizes that drive
// them (G's and L's entries, the sum of L's squared column counts). One JSON
// object per line.
//
// usage: factor_bench [--reps K] [MATRIX[:rows] ...]
//   MATRIX  a path under the shared corpus (default: large/bayer10.mtx,
//           mm/well1850.mtx, mm/illc1850.mtx, mm/abb313.mtx and
//           mm/lp_e226.mtx:rows); ":rows" factors A A^T instead of A^T A
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/lsq/problems.h"
#include "lsq/maps.h"
#include "lsq/min_degree.h"
#include "lsq/normal_factor.h"
#include "sparse/vantramat.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double best_ms(int reps, F f) {
  double best = HUGE_VAL;
  for (int r = 0; r < reps; ++r) {
    const Clock::time_point t0 = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  return best;
}

// G's pattern (both triangles, no diagonal): lines j of A (columns, or rows)
// joined to the lines k they share an index with.
struct Pattern {
  std::vector<long long> ptr;
  std::vector<int> adj;
};

Pattern gram_pattern(const CompRow_Mat_double& R, const CompCol_Mat_double& C, bool rows) {
  const int n = rows ? R.dim(0) : C.dim(1);
  Pattern g;
  g.ptr.assign(static_cast<std::size_t>(n) + 1, 0);
  std::vector<int> mark(static_cast<std::size_t>(n), -1);
  for (int j = 0; j < n; ++j) {
    const int b = rows ? R.row_ptr(j) : C.col_ptr(j),
              e = rows ? R.row_ptr(j + 1) : C.col_ptr(j + 1);
    for (int p = b; p < e; ++p) {
      const int i = rows ? R.col_ind(p) : C.row_ind(p);
      const int cb = rows ? C.col_ptr(i) : R.row_ptr(i),
                ce = rows ? C.col_ptr(i + 1) : R.row_ptr(i + 1);
      for (int q = cb; q < ce; ++q) {
        const int k = rows ? C.row_ind(q) : R.col_ind(q);
        if (k != j && mark[static_cast<std::size_t>(k)] != j) {
          mark[static_cast<std::size_t>(k)] = j;
          g.adj.push_back(k);
        }
      }
    }
    g.ptr[static_cast<std::size_t>(j) + 1] = static_cast<long long>(g.adj.size());
  }
  return g;
}

void run(const std::string& spec, int reps) {
  const std::size_t colon = spec.rfind(":rows");
  const bool rows = colon != std::string::npos && colon + 5 == spec.size();
  const std::string file = rows ? spec.substr(0, colon) : spec;
  lsq_bench::Problem p;
  if (!lsq_bench::corpus_matrix(std::string(VANTRA_DATA_DIR) + "/" + file, &p)) {
    std::fprintf(stderr, "skipped, absent or unreadable: %s\n", file.c_str());
    return;
  }
  const std::vector<int> row_ptr(p.ptr.begin(), p.ptr.end());
  const CompRow_Mat_double R = CompRow_Mat_double::view(
      p.m, p.n, static_cast<int>(p.nnz()), p.val.data(), row_ptr.data(), p.col.data(), 0);
  const CompCol_Mat_double C(R);
  // The solver's scales (0 for an empty column or row).
  const std::vector<double> s =
      rows ? vantra::lsq::reciprocal_row_norms(R) : vantra::lsq::reciprocal_column_norms(R);
  const Pattern g = gram_pattern(R, C, rows);
  const vantra::lsq::SymmetricPattern graph{static_cast<int>(s.size()), g.ptr.data(), g.adj.data()};
  vantra::lsq::FactorLimits limits;
  limits.max_entries = 1LL << 40;
  limits.max_work = 1e300;

  std::vector<int> order;
  const double order_ms =
      best_ms(reps, [&] { vantra::lsq::minimum_degree(graph, limits, &order); });
  vantra::lsq::FactorPattern pattern;
  const double pattern_ms = best_ms(reps, [&] {
    pattern = vantra::lsq::FactorPattern{};
    vantra::lsq::factor_pattern(graph, order, limits, &pattern);
  });
  vantra::lsq::NormalFactor factor;
  const double analyse_ms = best_ms(reps, [&] { factor.analyse(R, C, !rows, s, limits); });
  const double search_work = factor.search_work(), work = factor.numeric_work();
  bool made = false;
  const double factor_ms = best_ms(reps, [&] { made = factor.factor(R, C, !rows, s, limits); });
  // L's values alone, after an analysis made outside the clock.
  double finish_ms = HUGE_VAL;
  for (int r = 0; r < reps; ++r) {
    vantra::lsq::NormalFactor f;
    if (!f.analyse(R, C, !rows, s, limits)) break;
    finish_ms = std::min(finish_ms, best_ms(1, [&] { f.finish(); }));
  }
  std::vector<double> in(s.size(), 1.0), out(s.size(), 0.0);
  const double apply_ms = made ? best_ms(reps, [&] { factor.apply(in.data(), out.data()); }) : 0.0;
  std::printf(
      "{\"matrix\": \"%s\", \"form\": \"%s\", \"size\": %zu, \"a_entries\": %lld, "
      "\"g_entries\": %zu, \"l_entries\": %zu, \"search_work\": %.4g, \"work\": %.4g, "
      "\"made\": %s, \"dropped\": %d, \"order_ms\": %.4f, \"pattern_ms\": %.4f, "
      "\"analyse_ms\": %.4f, \"factor_ms\": %.4f, \"finish_ms\": %.4f, \"apply_ms\": %.4f}\n",
      file.c_str(), rows ? "A A^T" : "A^T A", s.size(), static_cast<long long>(p.nnz()),
      g.adj.size(), pattern.rows.size(), search_work, work, made ? "true" : "false",
      made ? factor.dropped() : 0, order_ms, pattern_ms, analyse_ms, factor_ms, finish_ms, apply_ms);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  int reps = 10;
  std::vector<std::string> specs;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--reps" && i + 1 < argc) {
      reps = std::max(1, std::atoi(argv[++i]));
    } else if (a.rfind("--", 0) == 0) {
      std::fprintf(stderr, "usage: factor_bench [--reps K] [MATRIX[:rows] ...]\n");
      return 2;
    } else {
      specs.push_back(a);
    }
  }
  if (specs.empty())
    specs = {"large/bayer10.mtx", "mm/well1850.mtx", "mm/illc1850.mtx", "mm/abb313.mtx",
             "mm/lp_e226.mtx:rows"};
  for (const std::string& spec : specs) run(spec, reps);
  return 0;
}
