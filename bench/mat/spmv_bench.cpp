// Single-vector products through dcsrmm_ and dcscmm_ (both transa) on the
// largest matrices of the data folder and on generated matrices larger than
// the last-level cache, against a STREAM-style triad a = b + s*c measured in
// the same run. Reports ns per stored entry and effective GB/s (compulsory
// traffic: values, indices, pointers, x read once, y read and written once;
// STREAM byte counting, no write-allocate). Writes TSV to stdout and, with
// an argument, JSON lines to that file.
//
//   mat_spmv_bench [out.jsonl] [--quick]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "spblas/vantrablas.h"
#include "tests/support/matrix_files.h"

namespace {

using Clock = std::chrono::steady_clock;

// Best wall time of `reps` runs of f, in seconds, after one warm-up run.
template <class F>
double best_time(int reps, F f) {
  f();
  double best = 1e30;
  for (int r = 0; r < reps; r++) {
    const auto t0 = Clock::now();
    f();
    const double dt = std::chrono::duration<double>(Clock::now() - t0).count();
    best = std::min(best, dt);
  }
  return best;
}

double triad_gbs(std::size_t n, int reps) {
  std::vector<double> a(n, 0.0), b(n, 1.0), c(n, 2.0);
  const double s = 3.0;
  const double t = best_time(reps, [&] {
    double* ap = a.data();
    const double* bp = b.data();
    const double* cp = c.data();
    for (std::size_t i = 0; i < n; i++) ap[i] = bp[i] + s * cp[i];
    benchmark::ClobberMemory();
  });
  benchmark::DoNotOptimize(a.data());
  return 24.0 * static_cast<double>(n) / t / 1e9;
}

// Compressed-row arrays (0-based column indices, row pointers from 0).
struct Csr {
  std::string name;
  int m = 0, n = 0;
  std::vector<int> ptr, ind;
  std::vector<double> val;
};

Csr from_triplets(const std::string& name, const vantra_test::Triplets& mm) {
  Csr A;
  A.name = name;
  A.m = mm.m;
  A.n = mm.n;
  const std::size_t nz = mm.val.size();
  A.ptr.assign(A.m + 1, 0);
  for (std::size_t t = 0; t < nz; t++) A.ptr[mm.row[t] + 1]++;
  for (int i = 0; i < A.m; i++) A.ptr[i + 1] += A.ptr[i];
  std::vector<int> cur(A.ptr.begin(), A.ptr.end() - 1);
  A.ind.resize(nz);
  A.val.resize(nz);
  for (std::size_t t = 0; t < nz; t++) {
    const int p = cur[mm.row[t]]++;
    A.ind[p] = mm.col[t];
    A.val[p] = mm.val[t];
  }
  return A;
}

// m x n with `per_row` entries per row at columns spread over a band of
// half-width `band` around the scaled diagonal (band = n: anywhere).
Csr generated(const std::string& name, int m, int n, int per_row, int band, unsigned seed) {
  Csr A;
  A.name = name;
  A.m = m;
  A.n = n;
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  A.ptr.reserve(m + 1);
  A.ptr.push_back(0);
  A.ind.reserve(static_cast<std::size_t>(m) * per_row);
  A.val.reserve(static_cast<std::size_t>(m) * per_row);
  for (int i = 0; i < m; i++) {
    const long centre = static_cast<long>(i) * n / m;
    for (int e = 0; e < per_row; e++) {
      long c = centre + static_cast<long>(gen() % (2 * band + 1)) - band;
      c = std::clamp(c, 0L, static_cast<long>(n) - 1);
      A.ind.push_back(static_cast<int>(c));
      A.val.push_back(u(gen));
    }
    std::sort(A.ind.end() - per_row, A.ind.end());
    A.ptr.push_back(static_cast<int>(A.ind.size()));
  }
  return A;
}

struct Result {
  std::string matrix, kernel;
  int transa;
  long m, n, nnz;
  double ns_per_entry, gbs, fraction;
};

// One product y += op(A) x through the kernel; the same arrays are read as
// the transpose (an n x m compressed-column matrix) for dcscmm_.
void run(const Csr& A, int reps, double triad, std::vector<Result>& out) {
  const int descra[9] = {0};
  const int one = 1;
  const double unit = 1.0;
  const long nnz = static_cast<long>(A.val.size());
  const int lwork = 0;
  for (const char* kernel : {"dcsrmm_", "dcscmm_"})
    for (int transa : {0, 1}) {
      const bool csr = kernel[1] == 'c' && kernel[2] == 's' && kernel[3] == 'r';
      // csr: A is m x n. csc: the arrays describe A^T, an n x m matrix.
      const int rows = csr ? A.m : A.n, cols = csr ? A.n : A.m;
      const int mo = transa ? cols : rows, ko = transa ? rows : cols;
      std::vector<double> x(ko + 1, 0.5), y(mo + 1, 0.0);
      // The 0-based index values address the dense array passed from element 1.
      const bool c_indexed = csr == (transa != 0);
      const double* b = c_indexed ? x.data() : x.data() + 1;
      double* c = c_indexed ? y.data() + 1 : y.data();
      auto product = [&] {
        if (csr)
          dcsrmm_(&transa, &mo, &one, &ko, &unit, descra, A.val.data(), A.ind.data(),
                  A.ptr.data(), b, &ko, &unit, c, &mo, nullptr, &lwork);
        else
          dcscmm_(&transa, &mo, &one, &ko, &unit, descra, A.val.data(), A.ind.data(),
                  A.ptr.data(), b, &ko, &unit, c, &mo, nullptr, &lwork);
        benchmark::ClobberMemory();
      };
      const double t = best_time(reps, product);
      const double outer = csr ? A.m : A.n;
      const double bytes = 12.0 * nnz + 4.0 * (outer + 1) + 8.0 * ko + 16.0 * mo;
      const double gbs = bytes / t / 1e9;
      out.push_back({A.name, kernel, transa, A.m, A.n, nnz, t * 1e9 / nnz, gbs, gbs / triad});
    }
}

}  // namespace

int main(int argc, char** argv) {
  const char* json = nullptr;
  bool quick = false;
  for (int a = 1; a < argc; a++) {
    if (std::strcmp(argv[a], "--quick") == 0) {
      quick = true;
    } else if (argv[a][0] == '-') {
      // An option is never taken for the output file.
      std::fprintf(stderr, "usage: %s [--quick] [JSON_FILE]\n", argv[0]);
      return std::strcmp(argv[a], "--help") == 0 ? 0 : 2;
    } else {
      json = argv[a];
    }
  }
  const int big_reps = quick ? 3 : 10;
  const double triad = triad_gbs(quick ? (1u << 23) : (1u << 24), big_reps);

  std::vector<Csr> mats;
  for (const char* f : {"large/Groebner_id2003_aug.mtx", "large/arrow.mtx", "large/bayer10.mtx",
                        "large/Franz6_id1959_aug.mtx", "mm/illc1850.mtx"}) {
    vantra_test::Triplets mm;
    if (vantra_test::read_mm_coordinate(std::string(VANTRA_DATA_DIR) + "/" + f, &mm))
      mats.push_back(from_triplets(f, mm));
    else
      std::fprintf(stderr, "skipped (absent): %s\n", f);
  }
  const int gm = quick ? 500000 : 2000000;
  // 12 entries per row: 2e6 rows give 24e6 entries, about 290 MB of values
  // and indices, far beyond the last-level cache.
  mats.push_back(generated("gen_banded_" + std::to_string(gm), gm, gm, 12, 2000, 7u));
  mats.push_back(generated("gen_tall_" + std::to_string(gm), gm, gm / 4, 12, 1000, 11u));

  std::vector<Result> results;
  for (const Csr& A : mats) {
    const int reps = A.val.size() > 4000000 ? big_reps : 200;
    run(A, reps, triad, results);
  }

  std::printf("triad_GBps\t%.2f\n", triad);
  std::printf("matrix\tkernel\ttransa\tm\tn\tnnz\tns_per_entry\tGBps\tfraction_of_triad\n");
  for (const Result& r : results)
    std::printf("%s\t%s\t%d\t%ld\t%ld\t%ld\t%.3f\t%.2f\t%.2f\n", r.matrix.c_str(),
                r.kernel.c_str(), r.transa, r.m, r.n, r.nnz, r.ns_per_entry, r.gbs, r.fraction);
  if (json != nullptr) {
    if (std::FILE* f = std::fopen(json, "w")) {
      std::fprintf(f, "{\"triad_GBps\": %.3f}\n", triad);
      for (const Result& r : results)
        std::fprintf(f,
                     "{\"matrix\": \"%s\", \"kernel\": \"%s\", \"transa\": %d, \"m\": %ld, "
                     "\"n\": %ld, \"nnz\": %ld, \"ns_per_entry\": %.4f, \"GBps\": %.3f, "
                     "\"fraction_of_triad\": %.3f}\n",
                     r.matrix.c_str(), r.kernel.c_str(), r.transa, r.m, r.n, r.nnz,
                     r.ns_per_entry, r.gbs, r.fraction);
      std::fclose(f);
    }
  }
  return 0;
}
