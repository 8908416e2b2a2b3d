// RIF and Greville constructions at default arguments (droptol 1e-3,
// deptol 1e-6, the default fill bound) on generated tiers of 10^4, 10^5 and
// 10^6 columns, banded and random: construction seconds, the bound and
// whether it was applied, stored entries of the factors and the peak resident
// size of the process that built them. Then, on the random 3*10^5 x 10^5
// problem with 10^6 entries, the BA commands through the in-process host:
// seconds, iterations and nrel = ||A^T(b - A x)|| / ||A^T b|| recomputed from x.
//
// Every measurement runs in a child process (its own peak resident size).
//   fill_tiers_bench [--sizes 10000,100000,1000000] [--no-commands] [--maxfill P]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "host/sim/host_sim.h"
#include "precond/llgrev_double.h"
#include "precond/zrif_double.h"
#include "sparse/compcol_double.h"
#include "tests/support/generators.h"
#include "tests/support/triplets.h"

namespace {

using vantra_test::Triplets;

double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Banded m x n, m = n + 7: column j holds rows j .. j+7, values in [-1, 1]
// with 2 on the diagonal.
Triplets banded(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  Triplets t;
  t.m = n + 7;
  t.n = n;
  for (int j = 0; j < n; ++j)
    for (int k = 0; k < 8; ++k) t.add(j + k, j, k == 0 ? 2.0 : val(gen));
  return t;
}

// Random 3n x n with 10 entries per column.
Triplets random_tall(int n, unsigned seed) {
  return vantra_test::random_exact_per_column(3 * n, n, 10, seed);
}

CompCol_Mat_double sorted_compcol(const Triplets& t) {
  const Triplets s = t.sorted_by_columns();
  const vantra_test::Compressed c = vantra_test::compress_columns(s);
  return CompCol_Mat_double(s.m, s.n, static_cast<int>(s.nnz()), c.val.data(), c.index.data(),
                            c.ptr.data());
}

// Runs body() in a child, which prints its fields after the label; then
// the child's peak resident size ends the line.
template <class Body>
void in_child(const char* label, Body body) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    std::printf("%s\t", label);
    body();
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
    std::printf("\t%.0f MB\n", static_cast<double>(ru.ru_maxrss) / 1024.0);
  else
    std::printf("%s\tfailed (status %d)\n", label, status);
}

void construction_rows(const std::string& name, const Triplets& t, int maxfill) {
  in_child(("rif\t" + name).c_str(), [&] {
    const CompCol_Mat_double C = sorted_compcol(t);
    double elapsed = 0.0;
    int breakdown = 0;
    const auto t0 = std::chrono::steady_clock::now();
    const CompCol_ZRIFPreconditioner_double P(C, 1e-3, elapsed, breakdown, maxfill);
    std::printf("%d x %d\tnnz %zu\t%.2f s\tbound %d\tapplied %d\tbreakdown %d\tstored %lld",
               t.m, t.n, t.nnz(), seconds_since(t0), P.get_fill_bound(),
               P.get_fill_bound_applied(), breakdown, P.get_stored_entries());
  });
  in_child(("grev\t" + name).c_str(), [&] {
    const CompCol_Mat_double C = sorted_compcol(t);
    double elapsed = 0.0;
    const auto t0 = std::chrono::steady_clock::now();
    const CompCol_LLGrevPreconditioner_double P(C, 1e-3, 1e-6, elapsed, maxfill);
    std::printf("%d x %d\tnnz %zu\t%.2f s\tbound %d\tapplied %d\tbreakdown %d\tstored %lld",
               t.m, t.n, t.nnz(), seconds_since(t0), P.get_fill_bound(),
               P.get_fill_bound_applied(), P.get_breakdown(), P.get_stored_entries());
  });
}

// ||A^T (b - A x)|| / ||A^T b|| for A as triplets.
double nrel(const Triplets& A, const std::vector<double>& b, const std::vector<double>& x) {
  std::vector<double> r(b);
  for (std::size_t k = 0; k < A.nnz(); ++k) r[A.row[k]] -= A.val[k] * x[A.col[k]];
  std::vector<double> g(A.n, 0.0), h(A.n, 0.0);
  for (std::size_t k = 0; k < A.nnz(); ++k) {
    g[A.col[k]] += A.val[k] * r[A.row[k]];
    h[A.col[k]] += A.val[k] * b[A.row[k]];
  }
  double gg = 0.0, hh = 0.0;
  for (int j = 0; j < A.n; ++j) {
    gg += g[j] * g[j];
    hh += h[j] * h[j];
  }
  return std::sqrt(gg) / std::sqrt(hh);
}

void command_rows(const Triplets& A) {
  const std::vector<double> b = vantra_test::random_vector(A.m, 11u);
  const struct {
    const char* name;
    int row;
  } commands[] = {{"vantra_gmresba", 1}, {"vantra_rifgmresba", 3}, {"vantra_grevgmresba", 5}};
  for (const auto& c : commands) {
    in_child(c.name, [&] {
      namespace sim = host::sim;
      sim::reset();
      sim::set_inputs({vantra_test::host_sparse(A), vantra_test::host_column(b)});
      const auto t0 = std::chrono::steady_clock::now();
      const sim::CallResult r = sim::call(c.row, 3);
      const double secs = seconds_since(t0);
      if (r.failed) {
        std::printf("error %d: %s", r.error_code, r.error_message.c_str());
        return;
      }
      const std::vector<double>& x = r.outputs.at(0).values;
      std::printf("%.2f s\titerations %g\tnrel %.3g", secs, r.outputs.at(1).values.at(0),
                  nrel(A, b, x));
    });
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {10000, 100000, 1000000};
  bool commands = true;
  int maxfill = 0;
  for (int a = 1; a < argc; ++a) {
    if (!std::strcmp(argv[a], "--no-commands")) {
      commands = false;
    } else if (!std::strcmp(argv[a], "--maxfill") && a + 1 < argc) {
      maxfill = std::atoi(argv[++a]);
    } else if (!std::strcmp(argv[a], "--sizes") && a + 1 < argc) {
      sizes.clear();
      for (char* t = std::strtok(argv[++a], ","); t != nullptr; t = std::strtok(nullptr, ","))
        sizes.push_back(std::atoi(t));
    } else {
      std::fprintf(stderr, "usage: %s [--sizes N,N,...] [--no-commands] [--maxfill P]\n", argv[0]);
      return 2;
    }
  }
  std::printf("# construction at droptol 1e-3, deptol 1e-6, maxfill %d (0: default)\n", maxfill);
  for (int n : sizes) {
    construction_rows("banded" + std::to_string(n), banded(n, 5u), maxfill);
    construction_rows("random" + std::to_string(n), random_tall(n, 7u), maxfill);
  }
  if (commands) {
    std::printf("# BA commands with default arguments on random 300000 x 100000, 10^6 entries\n");
    command_rows(random_tall(100000, 7u));
  }
  return 0;
}
