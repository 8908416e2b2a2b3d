// A least-squares problem solved through the public interface: the 1-D
// smoothing problem min ||[D; mu I] x - [0; y]||, D the forward differences
// of n points (an (n - 1) x n matrix) and y noisy samples, in compressed rows;
// solved with BA-GMRES (B = A^T) and with NR-SOR inner iterations, and
// judged by the report's recomputed measures.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include <vantra/vantra.h>

int main() {
  const int n = 2000;
  const double mu = 0.1;
  const int m = (n - 1) + n;
  std::vector<std::int32_t> ptr{0}, ind;
  std::vector<double> val, b;
  for (int i = 0; i + 1 < n; ++i) {  // rows of D: x_{i+1} - x_i
    ind.insert(ind.end(), {i, i + 1});
    val.insert(val.end(), {-1.0, 1.0});
    ptr.push_back(static_cast<std::int32_t>(ind.size()));
    b.push_back(0.0);
  }
  for (int i = 0; i < n; ++i) {  // rows of mu I against the samples
    ind.push_back(i);
    val.push_back(mu);
    ptr.push_back(static_cast<std::int32_t>(ind.size()));
    b.push_back(mu * (std::sin(6.0 * i / n) + 0.1 * std::sin(977.0 * i)));
  }
  const vantra::MatrixView A = vantra::MatrixView::rows(m, n, ptr.data(), ind.data(), val.data());

  std::printf("vantra %s\n", vantra::version());
  int failures = 0;
  for (vantra::Method method : {vantra::Method::GmresBA, vantra::Method::NrsorBA}) {
    vantra::Options options;
    options.tol = 1e-8;
    options.maxit = 5000;
    try {
      const vantra::Result r = vantra::solve(A, b.data(), method, options);
      std::printf("%-13s %-14s iterations %5lld  nrel %.2e  relres %.3f  %.3f s\n",
                  vantra::method_name(method), r.report.status_word.c_str(),
                  static_cast<long long>(r.report.iterations), r.report.nrel, r.report.relres,
                  r.report.solve_seconds);
      if (!r.report.converged()) ++failures;
    } catch (const vantra::Error& e) {
      std::fprintf(stderr, "%s", e.what());
      return 2;
    }
  }
  return failures == 0 ? 0 : 1;
}
