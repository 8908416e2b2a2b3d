// Effective bandwidth (GB/s) of dot, norm, axpy, axpy_dot, a Gram-Schmidt
// step and of the products A x and A^T x of a compressed-row matrix (the
// forward-difference gradient of a 3-D grid, and a tall random matrix) for
// thread counts 1, 2, 4, ... up to the default. Vectors hold 2^24 doubles
// (128 MiB each; 2^21 in the Gram-Schmidt step, 16 of them). Bytes counted:
// what the kernel must read and write once (dot 16 n, norm 8 n, axpy 24 n,
// axpy_dot with z = x 24 n; products: values, indices, pointers, the input
// and the output once; A^T x on one thread also reads the output it scatters
// into, on several it reads the kept copy of A^T instead of A). The loop with
// one in-order accumulator is measured for comparison. Best of 5 runs after a
// warm-up. Writes TSV to stdout, JSON lines to the file given as the argument.
//
//   kernel_bandwidth [out.jsonl]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "bench/lsq/problems.h"
#include "common/vantra_threads.h"
#include "mv/mv_vector_double.h"
#include "sparse/comprow_double.h"
#include "tests/support/generators.h"

namespace {

using Clock = std::chrono::steady_clock;

template <class F>
double best_time(int reps, F f) {
  f();
  double best = 1e300;
  for (int r = 0; r < reps; ++r) {
    const auto t0 = Clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  return best;
}

// The shared generator's values, as a vector of the dense layer.
MV_Vector_double random_vector(int n, unsigned seed) {
  return MV_Vector_double(vantra_test::random_vector(n, seed).data(), n);
}

CompRow_Mat_double to_matrix(const lsq_bench::Problem& p) {
  const std::vector<int> ptr(p.ptr.begin(), p.ptr.end());
  return CompRow_Mat_double(p.m, p.n, static_cast<int>(p.val.size()), p.val.data(), ptr.data(),
                            p.col.data(), 0);
}

struct Report {
  std::ofstream json;
  void line(const std::string& kernel, int threads, double bytes, double sec) {
    const double gbs = bytes / sec / 1e9;
    std::printf("%-28s\t%d\t%.3f ms\t%.1f GB/s\n", kernel.c_str(), threads, 1e3 * sec, gbs);
    std::fflush(stdout);
    if (json)
      json << "{\"kernel\":\"" << kernel << "\",\"threads\":" << threads << ",\"seconds\":" << sec
           << ",\"bytes\":" << bytes << ",\"gb_per_s\":" << gbs << "}\n";
  }
};

void products(Report& rep, const std::string& name, const CompRow_Mat_double& A,
              const std::vector<int>& counts) {
  const int m = A.dim(0), n = A.dim(1);
  const double nz = A.NumNonzeros();
  const MV_Vector_double x = random_vector(n, 3), y = random_vector(m, 4);
  // A x: values, column indices, row pointers, x, y written
  const double ax_bytes = nz * 12.0 + (m + 1) * 4.0 + n * 8.0 + m * 8.0;
  for (int t : counts) {
    vantra::set_thread_count(t);
    double sink = 0.0;
    rep.line(name + " A*x", t, ax_bytes, best_time(5, [&] { sink += (A * x)[0]; }));
    // A^T y: serial scatter (values, indices, pointers, y, x read and
    // written) or the gather over the kept copy (rows, values, column
    // pointers, y, x written)
    const double aty_bytes = t == 1 ? nz * 12.0 + (m + 1) * 4.0 + m * 8.0 + n * 16.0
                                    : nz * 12.0 + (n + 1) * 4.0 + m * 8.0 + n * 8.0;
    rep.line(name + " A^T*y", t, aty_bytes, best_time(5, [&] { sink += A.trans_mult(y)[0]; }));
    if (sink == 12345.0) std::printf(" ");
  }
}

// Modified Gram-Schmidt of w against k basis vectors of length n, as the
// GMRES solvers take it: h = w . v_l, w -= h v_l for l = 0 .. k-1; by dot and
// axpy (40 n bytes per vector), by the fused axpy_dot (32 n bytes), and with
// the update written as the solvers' element loop on the calling thread.
void gram_schmidt(Report& rep, const std::vector<int>& counts) {
  const int n = 1 << 21, k = 16;
  std::vector<MV_Vector_double> v;
  for (int l = 0; l < k; ++l) v.push_back(random_vector(n, 100 + l));
  MV_Vector_double w = random_vector(n, 99);
  const double scale = 1e-3;  // keeps w away from zero over the repetitions
  for (int t : counts) {
    vantra::set_thread_count(t);
    rep.line("gram-schmidt dot+axpy k=16", t, 40.0 * n * k, best_time(5, [&] {
               for (int l = 0; l < k; ++l) axpy(-scale * dot(w, v[l]), v[l], w);
             }));
    rep.line("gram-schmidt axpy_dot k=16", t, 32.0 * n * k, best_time(5, [&] {
               double h = dot(w, v[0]);
               for (int l = 0; l + 1 < k; ++l) h = axpy_dot(-scale * h, v[l], w, v[l + 1]);
               axpy(-scale * h, v[k - 1], w);
             }));
    rep.line("gram-schmidt dot+serial loop", t, 40.0 * n * k, best_time(5, [&] {
               for (int l = 0; l < k; ++l) {
                 const double h = scale * dot(w, v[l]);
                 for (int e = 0; e < n; ++e) w[e] = w[e] - h * v[l][e];
               }
             }));
  }
}

}  // namespace

int main(int argc, char** argv) {
  Report rep;
  if (argc > 1) rep.json.open(argv[1]);
  const int most = vantra::default_thread_count();
  std::vector<int> counts;
  for (int t = 1; t < most; t *= 2) counts.push_back(t);
  counts.push_back(most);

  const int n = 1 << 24;
  const MV_Vector_double x = random_vector(n, 1);
  MV_Vector_double y = random_vector(n, 2);
  std::printf("kernel\tthreads\ttime\tbandwidth\n");
  {
    // the one-accumulator loop in element order, for comparison
    double sink = 0.0;
    rep.line("dot, one in-order sum", 1, 16.0 * n, best_time(5, [&] {
               double s = 0.0;
               for (int i = 0; i < n; ++i) s += x[i] * y[i];
               sink += s;
             }));
    if (sink == 12345.0) std::printf(" ");
  }
  for (int t : counts) {
    vantra::set_thread_count(t);
    double sink = 0.0;
    rep.line("dot", t, 16.0 * n, best_time(5, [&] { sink += dot(x, y); }));
    rep.line("norm", t, 8.0 * n, best_time(5, [&] { sink += norm(x); }));
    rep.line("axpy", t, 24.0 * n, best_time(5, [&] { axpy(1e-9, x, y); }));
    rep.line("axpy_dot (z = x)", t, 24.0 * n, best_time(5, [&] { sink += axpy_dot(1e-9, x, y, x); }));
    if (sink == 12345.0) std::printf(" ");
  }
  gram_schmidt(rep, counts);
  products(rep, "gradient3d 637200x216000",
           to_matrix(lsq_bench::gradient_operator("grad3d", 60, 60, 60)), counts);
  products(rep, "random 1e6x1e5 (3/row)",
           to_matrix(lsq_bench::random_tall("random", 1000000, 100000, 3)), counts);
  return 0;
}
