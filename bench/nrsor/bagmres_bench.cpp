// NR-SOR BA-GMRES on the large matrices of the shared corpus:
//   - seconds per outer iteration (tol = 0, fixed iteration counts),
//   - nanoseconds per stored entry per NR-SOR sweep (tinner over sweeps * nnz),
//   - peak resident memory of a default-maxit command call against the
//     iterations it performed (each call in its own child process).
// Writes one JSON object per line to standard output and to --out FILE.
//
// usage: nrsor_bench [--out FILE] [MATRIX.mtx ...]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "host/sim/host_sim.h"
#include "tests/nrsor/nrsor_support.h"
#include "tests/support/matrix_files.h"

namespace {

using namespace nrsor_test;

// A memory run that takes longer than this is stopped and reported as such.
constexpr unsigned kChildSeconds = 60;

long max_rss_kib() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

std::string base_name(const std::string& path) {
  const std::size_t s = path.find_last_of('/');
  return s == std::string::npos ? path : path.substr(s + 1);
}

// b = A (1, ..., 1) + a fixed perturbation: an inconsistent problem.
std::vector<double> right_hand_side(const Triplets& a) {
  std::vector<double> b = times(a, std::vector<double>(static_cast<std::size_t>(a.n), 1.0));
  const std::vector<double> noise = random_vector(a.m, 12345);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] += 1e-2 * noise[i];
  return b;
}

struct Timed {
  Outcome run;
  double wall = 0.0;
};

Timed timed_run(const Forms& f, const std::vector<double>& b, const Options& o) {
  const auto t0 = std::chrono::steady_clock::now();
  Timed t{run_bagmres(f, b, o), 0.0};
  t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  return t;
}

void emit(std::ofstream& out, const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  if (out) out << line << "\n";
}

void bench_matrix(const std::string& path, std::ofstream& out) {
  Triplets a;
  if (!vantra_test::read_mm_coordinate(path, &a, vantra_test::Symmetric::Expand)) {
    std::fprintf(stderr, "skipped, not a readable coordinate matrix: %s\n", path.c_str());
    return;
  }
  const Forms f = make_forms(a);
  const std::vector<double> b = right_hand_side(a);
  const std::string name = base_name(path);
  const int kmin = std::min(a.m, a.n);
  char line[512];

  // Seconds per iteration: tol = 0 runs a fixed count (unless it breaks down).
  for (int k : {10, 50, 100, 200}) {
    if (k > kmin) break;
    Options o;
    o.tol = 0.0;
    o.maxit = k;
    const Timed t = timed_run(f, b, o);
    std::snprintf(
        line, sizeof line,
        "{\"bench\":\"iterations\",\"matrix\":\"%s\",\"m\":%d,\"n\":%d,\"nnz\":%d,"
        "\"maxit\":%d,\"flag\":%d,\"iter\":%d,\"seconds\":%.6f,\"seconds_per_iteration\":%.3e,"
        "\"cpu_inner\":%.6f,\"cpu_outer\":%.6f}",
        name.c_str(), a.m, a.n, f.nnz, k, t.run.flag, t.run.iter, t.wall, t.wall / k, t.run.tinner,
        t.run.touter);
    emit(out, line);
  }

  // Sweep cost: tinner covers the (iterations + 1) applications of B.
  for (int nin : {1, 4}) {
    Options o;
    o.tol = 0.0;
    o.maxit = std::min(50, kmin);
    o.nin = nin;
    const Timed t = timed_run(f, b, o);
    const int applications = (t.run.flag == 1 ? t.run.iter : o.maxit) + 1;
    const double sweeps = static_cast<double>(applications) * nin;
    std::snprintf(line, sizeof line,
                  "{\"bench\":\"sweep\",\"matrix\":\"%s\",\"nnz\":%d,\"nin\":%d,\"sweeps\":%.0f,"
                  "\"cpu_inner\":%.6f,\"ns_per_entry_per_sweep\":%.3f}",
                  name.c_str(), f.nnz, nin, sweeps, t.run.tinner,
                  1e9 * t.run.tinner / (sweeps * f.nnz));
    emit(out, line);
  }

  // Peak memory of the command with the default maxit = min(m, n): one child
  // process per tolerance, so that each maxrss is its own.
  const double committed_mib =
      8.0 * (static_cast<double>(kmin) * (kmin + 1.0) + (kmin + 1.0) * static_cast<double>(a.n)) /
      (1024.0 * 1024.0);
  // tol = 0 runs all maxit iterations: the committed memory of the worst case.
  for (double tol : {1e-2, 1e-4, 1e-8, 1e-14, 0.0}) {
    int pipefd[2];
    if (pipe(pipefd) != 0) return;
    const pid_t pid = fork();
    if (pid == 0) {
      close(pipefd[0]);
      alarm(kChildSeconds);
      host::sim::reset();
      host::sim::set_inputs({vantra_test::host_sparse(a),
                             host::sim::dense(a.m, 1, b), host::sim::empty_matrix(),
                             host::sim::empty_matrix(), host::sim::empty_matrix(),
                             host::sim::scalar(tol)});
      const long before = max_rss_kib();
      const auto t0 = std::chrono::steady_clock::now();
      const host::sim::CallResult r = host::sim::call(7, 3);
      const double wall =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
      const long after = max_rss_kib();
      const int iter = r.failed ? -1 : static_cast<int>(r.outputs[1].values.at(0));
      std::snprintf(line, sizeof line,
                    "{\"bench\":\"memory\",\"matrix\":\"%s\",\"maxit\":%d,\"tol\":%.0e,"
                    "\"iterations\":%d,\"error\":%d,\"seconds\":%.3f,\"maxrss_before_mib\":%.1f,"
                    "\"maxrss_after_mib\":%.1f,\"growth_mib\":%.1f,\"H_V_if_committed_mib\":%.1f}",
                    name.c_str(), kmin, tol, iter, r.error_code, wall, before / 1024.0,
                    after / 1024.0, (after - before) / 1024.0, committed_mib);
      const ssize_t len = static_cast<ssize_t>(std::strlen(line));
      const bool ok = write(pipefd[1], line, static_cast<std::size_t>(len)) == len;
      _exit(ok ? 0 : 1);
    }
    close(pipefd[1]);
    std::string got;
    char buf[512];
    ssize_t k = 0;
    while ((k = read(pipefd[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<std::size_t>(k));
    close(pipefd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!got.empty()) {
      emit(out, got);
    } else {
      std::snprintf(line, sizeof line,
                    "{\"bench\":\"memory\",\"matrix\":\"%s\",\"maxit\":%d,\"tol\":%.0e,"
                    "\"error\":\"no result within %u s\"}",
                    name.c_str(), kmin, tol, kChildSeconds);
      emit(out, line);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string out_path = "nrsor_bench.json";
  std::vector<std::string> matrices;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--out") == 0 && i + 1 < argc)
      out_path = argv[++i];
    else
      matrices.emplace_back(argv[i]);
  }
  if (matrices.empty()) {
    // the most stored entries, and the largest dimensions
    matrices = {std::string(VANTRA_DATA_DIR) + "/large/Groebner_id2003_aug.mtx",
                std::string(VANTRA_DATA_DIR) + "/large/arrow.mtx"};
  }
  std::ofstream out(out_path);
  for (const std::string& path : matrices) {
    if (!vantra_test::file_exists(path)) {
      std::fprintf(stderr, "skipped, absent: %s\n", path.c_str());
      continue;
    }
    bench_matrix(path, out);
  }
  return 0;
}
