// Greville preconditioner: construction time and peak memory on the data
// corpus and on generated matrices of 1e4 and 1e5 columns, next to the dense
// step-by-step formulation where that fits; then seconds and iterations of
// the two Greville commands against the plain and RIF ones.
//
// Every measurement runs in a child process so that its peak resident size
// (getrusage of the child) belongs to it alone. Results go to standard output
// and, tab-separated, to the file named by the first argument (default
// grev_bench.tsv).
//
//   grev_bench [out.tsv] [--no-commands] [--no-construction]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <new>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <dirent.h>
#include <string>
#include <vector>

#include "host/sim/host_sim.h"
#include "precond/llgrev_double.h"
#include "tests/grev/grev_oracle.h"
#include "tests/support/generators.h"
#include "tests/support/matrix_files.h"
#include "tests/support/triplets.h"

namespace {

using vantra_test::Triplets;
namespace sim = host::sim;

double now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

long rss_kb() {
  struct rusage u;
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Current resident size in kB (from /proc), the baseline of a measurement.
long current_rss_kb() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  long pages = 0, resident = 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
  std::fclose(f);
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

bool ends_with(const std::string& s, const std::string& t) {
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

// Loads a corpus file; false for files that are not real assembled matrices.
bool load(const std::string& path, Triplets* t) {
  // Right-hand sides, and the complex and elemental HB types, are not
  // matrices for this purpose.
  if (ends_with(path, ".mtx") && path.find("_rhs") != std::string::npos) return false;
  if (ends_with(path, ".csa") || ends_with(path, ".pse")) return false;
  return vantra_test::read_matrix_file(path, t);
}

// Banded: column j has entries in rows j .. j+4 of an (n + 4) x n matrix,
// the first one dominant.
Triplets banded(int n, unsigned seed) {
  std::mt19937 gen(seed);
  std::uniform_real_distribution<double> d(-1.0, 1.0);
  Triplets t;
  t.m = n + 4;
  t.n = n;
  for (int j = 0; j < n; ++j) {
    t.add(j, j, 4.0 + d(gen));
    for (int k = 1; k < 5; ++k) t.add(j + k, j, d(gen));
  }
  return t;
}

constexpr rlim_t kChildSeconds = 120;
constexpr rlim_t kChildBytes = rlim_t{12} << 30;

// Runs f in a child; returns its output line and peak resident size (kB).
template <class F>
std::string in_child(F f, long* peak_kb) {
  int fd[2];
  if (pipe(fd) != 0) return "pipe failed";
  const pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    // A measurement gets kChildSeconds of CPU time and kChildBytes of
    // address space; beyond that the construction throws bad_alloc.
    struct rlimit cpu = {kChildSeconds, kChildSeconds};
    setrlimit(RLIMIT_CPU, &cpu);
    struct rlimit as = {kChildBytes, kChildBytes};
    setrlimit(RLIMIT_AS, &as);
    std::string line;
    try {
      line = f();
    } catch (const std::bad_alloc&) {
      line = "out-of-memory(limit " + std::to_string(kChildBytes >> 30) + " GiB)";
    }
    const ssize_t w = write(fd[1], line.data(), line.size());
    (void)w;
    close(fd[1]);
    _exit(0);
  }
  close(fd[1]);
  std::string out;
  char buf[4096];
  ssize_t got;
  while ((got = read(fd[0], buf, sizeof buf)) > 0) out.append(buf, static_cast<std::size_t>(got));
  close(fd[0]);
  int status = 0;
  struct rusage u;
  wait4(pid, &status, 0, &u);
  *peak_kb = u.ru_maxrss;
  if (WIFSIGNALED(status) && (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL))
    out = "cpu-limit(" + std::to_string(kChildSeconds) + " s)";
  else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    out = "child failed";
  return out;
}

std::FILE* g_out = nullptr;

void emit(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  if (g_out != nullptr) {
    std::fprintf(g_out, "%s\n", line.c_str());
    std::fflush(g_out);
  }
}

// Construction of the library object, or of the dense oracle (`oracle`),
// from C (A, or A^T when A is wide) with droptol 1e-3 and deptol 1e-6.
void construction(const std::string& name, const Triplets& A) {
  const Triplets T = A.m >= A.n ? A : A.transposed();
  const long long m = T.m, n = T.n;
  const bool oracle_fits = n * (n + 1) / 2 <= 60000000LL && n * m <= 60000000LL;
  for (int which = 0; which < (oracle_fits ? 2 : 1); ++which) {
    long peak = 0;
    const std::string r = in_child(
        [&]() {
          const CompCol_Mat_double C = vantra_test::to_compcol(T);
          const long base = current_rss_kb();
          const double t0 = now();
          char line[512];
          if (which == 0) {
            double elapsed = 0.0;
            const CompCol_LLGrevPreconditioner_double P(C, 1e-3, 1e-6, elapsed);
            const double t1 = now();
            std::snprintf(line, sizeof line, "%.4f\t%d\t%d\t%d\t%ld", t1 - t0, P.get_Z_nz(), P.get_V_nz(),
                          P.get_breakdown(), rss_kb() - base);
          } else {
            const grev_test::OracleFactors f = grev_test::dense_greville(C, 1e-3, 1e-6);
            const double t1 = now();
            std::snprintf(line, sizeof line, "%.4f\t%d\t%d\t%d\t%ld", t1 - t0, f.Znz, f.Vnz, f.stopped ? 1 : 0,
                          rss_kb() - base);
          }
          return std::string(line);
        },
        &peak);
    emit("construct\t" + name + "\t" + std::to_string(m) + "\t" + std::to_string(n) + "\t" +
         std::to_string(T.val.size()) + "\t" + (which == 0 ? "compact" : "dense-oracle") + "\t" + r);
  }
}

// One command on A with b = A*ones (or the file's right-hand side).
void command(const std::string& name, const Triplets& A, const std::vector<double>& b, int row) {
  static const char* names[] = {"", "gmresba", "gmresab", "rifgmresba", "rifgmresab", "grevgmresba", "grevgmresab"};
  long peak = 0;
  const std::string r = in_child(
      [&]() {
        sim::reset();
        sim::set_inputs({vantra_test::host_sparse(A), sim::dense(A.m, 1, b)});
        const double t0 = now();
        const sim::CallResult res = sim::call(row, 3);
        const double t1 = now();
        char line[512];
        if (res.failed || res.outputs.size() < 3)
          std::snprintf(line, sizeof line, "%.4f\tfailed\t-\t%s", t1 - t0, res.error_message.c_str());
        else
          std::snprintf(line, sizeof line, "%.4f\t%.0f\t%.3e\t%s", t1 - t0, res.outputs[1].values.at(0),
                        res.outputs[2].values.at(0), res.console.empty() ? "converged" : "not-converged");
        for (char* p = line; *p; ++p)
          if (*p == '\n') *p = ' ';
        return std::string(line);
      },
      &peak);
  emit("command\t" + name + "\t" + std::to_string(A.m) + "\t" + std::to_string(A.n) + "\t" + names[row] +
       "\t" + r + "\t" + std::to_string(peak));
}

std::vector<std::string> corpus() {
  std::vector<std::string> files;
  for (const char* sub : {"hb", "mm", "large"}) {
    const std::string dir = std::string(VANTRA_DATA_DIR) + "/" + sub;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) continue;
    while (dirent* e = readdir(d)) {
      const std::string f = e->d_name;
      if (f[0] != '.') files.push_back(std::string(sub) + "/" + f);
    }
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  std::string out = "grev_bench.tsv";
  bool do_commands = true, do_construction = true;
  for (int k = 1; k < argc; ++k) {
    if (std::strcmp(argv[k], "--no-commands") == 0)
      do_commands = false;
    else if (std::strcmp(argv[k], "--no-construction") == 0)
      do_construction = false;
    else
      out = argv[k];
  }
  g_out = std::fopen(out.c_str(), "w");
  const std::vector<std::string> files = corpus();
  if (files.empty()) std::printf("data folder %s absent: corpus skipped\n", VANTRA_DATA_DIR);

  if (do_construction) {
    emit("# construct\tmatrix\tm(C)\tn(C)\tnnz\tvariant\tseconds\tZ_nz\tV_nz\tstopped\tpeak_kB");
    for (const std::string& f : files) {
      Triplets A;
      if (!load(std::string(VANTRA_DATA_DIR) + "/" + f, &A)) continue;
      construction(f, A);
    }
    construction("banded-1e4", banded(10000, 1u));
    construction("banded-1e5", banded(100000, 2u));
    construction("random-1e4", vantra_test::random_merged_per_column(20000, 10000, 3, 3u));
    construction("random-1e5", vantra_test::random_merged_per_column(200000, 100000, 2, 4u));
  }
  if (do_commands) {
    emit("# command\tmatrix\tm\tn\tcommand\tseconds\titerations\tresidual\toutcome\tpeak_kB");
    for (const char* f : {"mm/well1033.mtx", "mm/illc1033.mtx", "mm/well1850.mtx", "mm/illc1850.mtx",
                          "mm/ash958.mtx", "mm/abb313.mtx", "mm/lp_e226.mtx", "hb/wm2.rra", "hb/beacxc.rra",
                          "large/Franz6_id1959_aug.mtx"}) {
      Triplets A;
      if (!load(std::string(VANTRA_DATA_DIR) + "/" + f, &A)) continue;
      std::vector<double> b;
      std::string rhs = std::string(VANTRA_DATA_DIR) + "/" + f;
      if (ends_with(rhs, ".mtx")) rhs = rhs.substr(0, rhs.size() - 4) + "_rhs1.mtx";
      if (!vantra_test::read_mm_array(rhs, &b) || static_cast<int>(b.size()) != A.m) {
        b.assign(static_cast<std::size_t>(A.m), 0.0);
        for (std::size_t k = 0; k < A.val.size(); ++k) b[A.row[k]] += A.val[k];
      }
      for (int row = 1; row <= 6; ++row) command(f, A, b, row);
    }
    const Triplets band = banded(10000, 5u);
    std::vector<double> b(static_cast<std::size_t>(band.m), 0.0);
    for (std::size_t k = 0; k < band.val.size(); ++k) b[band.row[k]] += band.val[k];
    for (int row : {1, 2, 5, 6}) command("banded-1e4", band, b, row);
  }
  if (g_out != nullptr) std::fclose(g_out);
  return 0;
}
