// Iterations and seconds of the plain commands vantra_gmresba and
// vantra_gmresab at their default tolerance (1e-6) on every real matrix of the
// shared corpus, and the seconds per step split into the sparse products
// (A and A^T) and the rest of the step (Gram-Schmidt, rotations, Update,
// vector sums).
//
// Run: krylov_bench [results.json] [step cap]
// Restart and tolerance take the commands' defaults; the iteration limit is
// min(m, n) capped at the step cap (default 1000) so that the square
// fallbacks finish. b is the corpus right-hand side where there is one, else
// A * ones (consistent). Complex and elemental files are skipped.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <string>
#include <vector>

#include "solvers/hessenberg_storage.h"
#include "host/sim/host_sim.h"
#include "mv/mv.h"
#include "solvers/gmresab.h"
#include "solvers/gmresba.h"
#include "sparse/vantramat.h"
#include "tests/support/matrix_files.h"
#include "tests/support/triplets.h"

namespace {

double now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct Problem {
  std::string name;
  vantra_test::Triplets a;  // 0-based, row-ordered
  std::vector<double> b;
  bool corpus_rhs = false;
};

// Matrix Market coordinate (real, integer, pattern; general or symmetric).
bool read_mm(const std::string& path, Problem& p) {
  return vantra_test::read_mm_coordinate(path, &p.a, vantra_test::Symmetric::Expand);
}

bool read_mm_rhs(const std::string& path, int m, std::vector<double>& b) {
  int rows = 0, cols = 0;
  return vantra_test::read_mm_array(path, &b, &rows, &cols) && rows == m && cols == 1;
}

// Harwell-Boeing: real or pattern, assembled; symmetric types expanded.
bool read_hb(const std::string& path, Problem& p) {
  std::ifstream in(path);
  std::string line;
  for (int k = 0; k < 3 && std::getline(in, line); ++k) {
  }
  if (line.size() < 3) return false;
  const char value = static_cast<char>(std::toupper(line[0]));
  const char shape = static_cast<char>(std::toupper(line[1]));
  const char form = static_cast<char>(std::toupper(line[2]));
  if ((value != 'R' && value != 'P') || form != 'A') return false;
  if (!vantra_test::read_hb(path, &p.a)) return false;
  vantra_test::Triplets& a = p.a;
  if (value == 'P') a.val.assign(a.nnz(), 1.0);
  if (shape == 'S' || shape == 'Z') {
    const std::size_t stored = a.nnz();
    for (std::size_t k = 0; k < stored; ++k)
      if (a.row[k] != a.col[k]) a.add(a.col[k], a.row[k], shape == 'Z' ? -a.val[k] : a.val[k]);
  }
  return true;
}

std::vector<std::string> list(const std::string& dir) {
  std::vector<std::string> out;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      const std::string f = e->d_name;
      if (f[0] != '.') out.push_back(f);
    }
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The products of a compressed-row matrix, timed.
struct TimedMatrix {
  const CompRow_Mat_double& A;
  mutable double seconds = 0.0;
  mutable long long count = 0;
  int NumNonzeros() const { return A.NumNonzeros(); }
  const double& val(int k) const { return A.val(k); }
  MV_Vector_double operator*(const MV_Vector_double& x) const {
    const double t0 = now();
    MV_Vector_double y = A * x;
    seconds += now() - t0;
    ++count;
    return y;
  }
  MV_Vector_double trans_mult(const MV_Vector_double& x) const {
    const double t0 = now();
    MV_Vector_double y = A.trans_mult(x);
    seconds += now() - t0;
    ++count;
    return y;
  }
};

struct Row {
  std::string matrix, method;
  int m, n, nnz, limit, iterations, converged;
  double tol, seconds, step_products, step_rest;
  long long products;
};

}  // namespace

int main(int argc, char** argv) {
  const std::string out_path = argc > 1 ? argv[1] : "krylov_bench.json";
  const int cap = argc > 2 ? std::atoi(argv[2]) : 1000;
  const std::string root = VANTRA_DATA_DIR;

  std::vector<std::string> files;
  for (const char* sub : {"hb", "mm", "large"})
    for (const std::string& f : list(root + "/" + sub)) {
      const bool mm = f.size() > 4 && f.substr(f.size() - 4) == ".mtx";
      if (mm && f.find("_rhs") != std::string::npos) continue;
      if (std::string(sub) == "hb" || mm) files.push_back(std::string(sub) + "/" + f);
    }
  if (files.empty()) {
    std::printf("no matrices under %s\n", root.c_str());
    return 0;
  }

  std::vector<Row> rows;
  std::printf("%-28s %-7s %6s %6s %7s %6s %6s %10s %9s %11s %11s\n", "matrix", "method", "m", "n",
              "nnz", "limit", "iters", "tol", "seconds", "prod/step", "rest/step");
  for (const std::string& rel : files) {
    Problem p;
    p.name = rel;
    const std::string path = root + "/" + rel;
    const bool ok = rel.compare(0, 3, "hb/") == 0 ? read_hb(path, p) : read_mm(path, p);
    if (!ok) {
      std::printf("%-28s skipped (not a real assembled matrix)\n", rel.c_str());
      continue;
    }
    p.a = p.a.sorted_by_rows();
    // Right-hand side: the corpus one (the HB twins share the MM file), else A * ones.
    std::string stem = rel.substr(rel.find('/') + 1);
    stem = stem.substr(0, stem.find('.'));
    p.corpus_rhs = read_mm_rhs(root + "/mm/" + stem + "_rhs1.mtx", p.a.m, p.b);
    if (!p.corpus_rhs) {
      p.b.assign(p.a.m, 0.0);
      for (std::size_t k = 0; k < p.a.val.size(); ++k) p.b[p.a.row[k]] += p.a.val[k];
    }
    const int limit = std::min(std::min(p.a.m, p.a.n), cap);

    // Compressed rows for the instrumented run.
    const CompRow_Mat_double A = vantra_test::to_comprow(p.a);

    for (int row : {1, 2}) {
      Row out{rel, row == 1 ? "gmresba" : "gmresab", p.a.m, p.a.n, static_cast<int>(p.a.nnz()),
              limit, 0, 0, 0, 0, 0, 0, 0};
      // The command, with its defaults except the capped limit.
      host::sim::reset();
      host::sim::set_inputs({vantra_test::host_sparse(p.a),
                             host::sim::dense(p.a.m, 1, p.b), host::sim::empty_matrix(),
                             host::sim::scalar(limit)});
      const double t0 = now();
      const host::sim::CallResult r = host::sim::call(row, 3);
      out.seconds = now() - t0;
      if (r.failed || r.outputs.size() != 3) {
        std::printf("%-28s %-7s failed: %s", rel.c_str(), out.method.c_str(),
                    r.error_message.c_str());
        continue;
      }
      out.iterations = static_cast<int>(r.outputs[1].values[0]);
      out.tol = r.outputs[2].values[0];
      out.converged = r.console.empty() ? 1 : 0;

      // The same solve with timed products.
      const TimedMatrix T{A};
      MV_Vector_double x(p.a.n, 0.0);
      const MV_Vector_double b(p.b.data(), p.a.m);
      int restart = std::min(p.a.m, p.a.n), its = limit;
      double tol = 1e-6, time = 0.0;
      vantra::PackedHessenberg H(restart);
      const double t1 = now();
      if (row == 1)
        GMRESBA(T, x, b, H, restart, its, tol, time);
      else
        GMRESAB(T, x, b, H, restart, its, tol, time);
      const double total = now() - t1;
      const int steps = std::max(1, std::min(its, limit));
      out.products = T.count;
      out.step_products = T.seconds / steps;
      out.step_rest = (total - T.seconds) / steps;
      rows.push_back(out);
      std::printf("%-28s %-7s %6d %6d %7d %6d %6d %10.3e %9.4f %11.3e %11.3e%s\n", rel.c_str(),
                  out.method.c_str(), out.m, out.n, out.nnz, out.limit, out.iterations, out.tol,
                  out.seconds, out.step_products, out.step_rest, out.converged ? "" : "  (not converged)");
      std::fflush(stdout);
    }
  }

  std::FILE* f = std::fopen(out_path.c_str(), "w");
  if (f == nullptr) return 1;
  std::fprintf(f, "[\n");
  for (std::size_t k = 0; k < rows.size(); ++k) {
    const Row& o = rows[k];
    std::fprintf(f,
                 "  {\"matrix\": \"%s\", \"method\": \"%s\", \"m\": %d, \"n\": %d, \"nnz\": %d, "
                 "\"limit\": %d, \"iterations\": %d, \"converged\": %s, \"tol\": %.6e, "
                 "\"seconds\": %.6f, \"products\": %lld, \"seconds_per_step_products\": %.6e, "
                 "\"seconds_per_step_rest\": %.6e}%s\n",
                 o.matrix.c_str(), o.method.c_str(), o.m, o.n, o.nnz, o.limit, o.iterations,
                 o.converged ? "true" : "false", o.tol, o.seconds, o.products, o.step_products,
                 o.step_rest, k + 1 < rows.size() ? "," : "");
  }
  std::fprintf(f, "]\n");
  std::fclose(f);
  return 0;
}
