// RIF benchmarks: construction time and peak heap of the factorisation on the
// shared corpus and on generated sparse matrices (next to the dense reference
// steps where their triangle fits), and seconds and iterations of the RIF
// commands against the plain ones. Writes tab-separated rows to stdout and,
// with --out FILE, to FILE.
//
//   rif_bench [--out FILE] [--sizes 10000,100000,1000000] [--no-solve] [--no-oracle]
//             [--budget-gb 8] [--time-limit 300]   (per factorisation, run in a child)
//             [--only NAME-PART] [--no-fork]
#include <dirent.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "host/sim/host_sim.h"
#include "precond/zrif_double.h"
#include "tests/rif/rif_data.h"
#include "tests/rif/rif_oracle.h"

// ---- heap accounting: every malloc family call of the process -------------
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void __libc_free(void*);

namespace {
// Plain integers without locking, so the figures hold only while one thread allocates. Both count
// usable bytes, not requested bytes, and a measurement resets g_peak to the level at its start.
std::size_t g_current = 0;
std::size_t g_peak = 0;
inline void account_add(void* p) {
  if (p == nullptr) return;
  // malloc_usable_size includes the allocator's rounding, and asking again at release gives the
  // same figure, so an add and its later subtract cancel without a table of sizes.
  g_current += malloc_usable_size(p);
  if (g_current > g_peak) g_peak = g_current;
}
inline void account_sub(void* p) {
  if (p != nullptr) g_current -= malloc_usable_size(p);
}
}  // namespace

// A malloc defined in the program takes the place of the C library's for the whole process. It has
// to forward to the __libc_ entry point, since calling malloc here would recurse without end; the
// accounting must not allocate either.
extern "C" void* malloc(std::size_t n) {
  void* p = __libc_malloc(n);
  account_add(p);
  return p;
}
extern "C" void* calloc(std::size_t a, std::size_t b) {
  void* p = __libc_calloc(a, b);
  account_add(p);
  return p;
}
// The old block is subtracted first, because its size can't be asked for once realloc has released
// it. If the call fails with n above zero, the old block still exists and q is added back; with n
// equal to zero a null result means it was freed, so nothing is added.
extern "C" void* realloc(void* q, std::size_t n) {
  account_sub(q);
  void* p = __libc_realloc(q, n);
  account_add(p != nullptr ? p : (n == 0 ? nullptr : q));
  return p;
}
extern "C" void free(void* p) {
  account_sub(p);
  __libc_free(p);
}

namespace {

using rif_data::Csc;
namespace sim = host::sim;

double now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

FILE* g_out = nullptr;
void emit(const std::string& line) {
  std::fputs(line.c_str(), stdout);
  // Flushing per line keeps the finished rows if a later run is killed, and leaves nothing in the
  // buffer for a forked child to write a second time.
  std::fflush(stdout);
  if (g_out) {
    std::fputs(line.c_str(), g_out);
    std::fflush(g_out);
  }
}

std::string fmt(const char* f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char* f, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, f);
  std::vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}

// Factorisation of C (the matrix handed to the constructor).
struct FactorRun {
  double seconds = 0.0;
  double peak_mb = 0.0;  // heap above the level at the start
  int znz = 0;
  int breakdown = -1;
  // Filled only when the caller asks to keep the factor and breakdown is 0; empty otherwise.
  std::vector<double> D, Zval;
  std::vector<int> Zrow;
};

FactorRun run_factor(const CompCol_Mat_double& C, double droptol, bool keep) {
  FactorRun r;
  const std::size_t base = g_current;
  g_peak = g_current;
  const double t0 = now();
  double elapsed = 0.0;
  {
    CompCol_ZRIFPreconditioner_double P(C, droptol, elapsed, r.breakdown);
    // Time and peak are taken right after construction, before the getters and the copies below
    // can add to either.
    r.seconds = now() - t0;
    r.peak_mb = static_cast<double>(g_peak - base) / 1048576.0;
    r.znz = P.get_Z_nz();
    if (keep && r.breakdown == 0) {
      const int n = C.dim(1);
      double* D = P.get_D_val();
      double* Z = P.get_Z_val();
      int* R = P.get_Z_rowind();
      r.D.assign(D, D + n);
      r.Zval.assign(Z, Z + r.znz);
      r.Zrow.assign(R, R + r.znz);
      // The arrays from the getters belong to the caller and go back through free, not delete[];
      // the vectors hold copies by then.
      free(D);
      free(Z);
      free(R);
    }
  }
  return r;
}

void factor_row_body(const std::string& name, const Csc& A, double droptol, bool oracle) {
  // A wide matrix is transposed so that C has at least as many rows as columns. For a 3 x 5 input
  // C is 5 x 3, and the success row prints the dimensions of C.
  const Csc C = A.m < A.n ? rif_data::transpose(A) : A;
  const CompCol_Mat_double Cm = rif_data::to_compcol(C);
  // A packed triangle of n(n+1)/2 doubles, in MB. The cast comes first because n * (n + 1)
  // overflows an int at n = 1,000,000. Under the 256 MB limit the reference still runs at n = 8191
  // (255.97 MB) and is skipped at n = 8192 (256.03 MB).
  const double triangle_mb = static_cast<double>(C.n) * (C.n + 1) / 2 * 8 / 1048576.0;
  const bool with_oracle = oracle && triangle_mb <= 256.0;
  const FactorRun f = run_factor(Cm, droptol, with_oracle);
  std::string o = "-\t-\t-";
  if (with_oracle) {
    const std::size_t base = g_current;
    g_peak = g_current;
    const double t0 = now();
    const rif_oracle::Factor F = rif_oracle::factor(C, droptol);
    const double secs = now() - t0;
    const double peak = static_cast<double>(g_peak - base) / 1048576.0;
    // The breakdown values must agree first; the arrays are compared only when both are 0, and
    // then with exact equality, so a single different rounding gives DIFFERENT.
    bool same = F.breakdown == f.breakdown;
    if (same && F.breakdown == 0) same = F.D == f.D && F.Zval == f.Zval && F.Zrow == f.Zrow;
    o = fmt("%.4f\t%.2f\t%s", secs, peak, same ? "identical" : "DIFFERENT");
  }
  // Size of C in compressed columns: 8 bytes of value and 4 of row index per entry, plus n + 1
  // pointers of 4 bytes. 30,000 entries in 10,000 columns take 400,004 bytes, or 0.38 MB.
  const double stored_mb = (12.0 * static_cast<double>(C.val.size()) + 4.0 * (C.n + 1)) / 1048576.0;
  emit(fmt("factor\t%s\t%d\t%d\t%zu\t%g\t%d\t%.4f\t%.2f\t%.2f\t%d\t%s\n", name.c_str(), C.m, C.n,
           C.val.size(), droptol, f.breakdown, f.seconds, f.peak_mb, stored_mb, f.znz, o.c_str()));
}

// Each factorisation runs in a child process with an address-space budget and
// a time limit, so that a matrix whose factor cannot fit (a dense Z) is
// reported instead of taking the machine down.
int g_budget_gb = 8;
std::string g_only;  // run only the matrices whose name contains this
bool g_fork = true;
int g_time_limit = 300;

void factor_row(const std::string& name, const Csc& A, double droptol, bool oracle) {
  if (!g_only.empty() && name.find(g_only) == std::string::npos) return;
  if (!g_fork) return factor_row_body(name, A, droptol, oracle);
  std::fflush(stdout);
  if (g_out) std::fflush(g_out);
  const pid_t pid = fork();
  if (pid == 0) {
    rlimit lim;
    // The cast precedes the shift, since 8 << 30 does not fit in a 32-bit int. Past this limit
    // allocations fail, which operator new turns into the bad_alloc caught below.
    lim.rlim_cur = lim.rlim_max = static_cast<rlim_t>(g_budget_gb) << 30;
    setrlimit(RLIMIT_AS, &lim);
    // No handler is installed, so the alarm kills the child with SIGALRM; a limit of 0 sets no
    // alarm.
    alarm(static_cast<unsigned>(g_time_limit));
    try {
      factor_row_body(name, A, droptol, oracle);
    } catch (const std::bad_alloc&) {
      emit(fmt("factor\t%s\t%d\t%d\t%zu\t%g\tout_of_memory(%d GB budget)\n", name.c_str(), A.m, A.n,
               A.val.size(), droptol, g_budget_gb));
    }
    std::fflush(stdout);
    if (g_out) std::fflush(g_out);
    // _exit skips the static destructors and the stdio cleanup of exit, which are left to the
    // parent.
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  // A child that ended by itself has already written its row, so the parent adds one only after a
  // signal.
  if (WIFSIGNALED(status))
    emit(fmt("factor\t%s\t%d\t%d\t%zu\t%g\t%s\n", name.c_str(), A.m, A.n, A.val.size(), droptol,
             WTERMSIG(status) == SIGALRM ? fmt("timeout(%d s)", g_time_limit).c_str()
                                         : fmt("signal %d", WTERMSIG(status)).c_str()));
}

bool read_hb(const std::string& path, Csc& A) {
  vantra_test::Triplets t;
  if (!vantra_test::read_hb(path, &t)) return false;
  A = rif_data::from_triplets(t);
  return true;
}

// Generated m x n matrix (m = 1.25 n), n columns with `per_col` entries: the
// diagonal entry (row j, value 2..3) plus entries at random rows within
// `band` rows of j (band 0: anywhere among the m rows), values in
// [-scale, scale].
Csc generated(int n, int per_col, int band, double scale, unsigned seed) {
  const int m = n + n / 4;
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> val(-1.0, 1.0);
  std::vector<int> ri, ci;
  std::vector<double> v;
  ri.reserve(static_cast<std::size_t>(n) * per_col);
  ci.reserve(ri.capacity());
  v.reserve(ri.capacity());
  for (int j = 0; j < n; ++j) {
    std::vector<int> rows{j};
    // Refused rows are drawn again until there are per_col distinct ones, so the loop ends only if
    // that many exist in the band, or among all m rows. With band 8 and j = 3 the draw gives -5 to
    // 11, and -5 to -1 are refused.
    while (static_cast<int>(rows.size()) < per_col) {
      long long r;
      if (band > 0) {
        r = j - band + static_cast<long long>(gen() % (2 * band + 1));
        if (r < 0 || r >= m) continue;
      } else {
        r = static_cast<long long>(gen() % m);
      }
      if (std::find(rows.begin(), rows.end(), r) == rows.end()) rows.push_back(static_cast<int>(r));
    }
    std::sort(rows.begin(), rows.end());
    for (int r : rows) {
      ri.push_back(r);
      ci.push_back(j);
      // A draw of -0.5 gives a diagonal of 2 + 0.5 * 0.5 = 2.25. With three entries per column and
      // a scale of at most 1, the other two sum to at most 2 in magnitude, so they never outweigh
      // the diagonal.
      v.push_back(r == j ? 2.0 + 0.5 * (val(gen) + 1.0) : scale * val(gen));
    }
  }
  return rif_data::from_triplets(m, n, ri, ci, v);
}

// Seconds and iterations of one command on (A, b).
void solve_row(const std::string& name, const Csc& A, const std::vector<double>& b, int row,
               int plain_row, double tol) {
  const int limit = 5000;
  // Runs one command and times only the call, not the building of its inputs. The RIF commands
  // take one more scalar, 0.001, between b and the two limits.
  auto once = [&](int r, bool rif) {
    sim::reset();
    std::vector<sim::Variable> in = {rif_data::to_host(A), sim::dense(A.m, 1, b)};
    if (rif) in.push_back(sim::scalar(0.001));
    in.push_back(sim::scalar(limit));
    in.push_back(sim::scalar(limit));
    in.push_back(sim::scalar(tol));
    sim::set_inputs(in);
    const double t0 = now();
    const sim::CallResult res = sim::call(r, 3);
    const double secs = now() - t0;
    int it = -1;
    bool conv = false;
    if (!res.failed && res.outputs.size() == 3) {
      it = static_cast<int>(res.outputs[1].values[0]);
      // An empty console is taken as convergence; the iteration count stays -1 when the call
      // failed or did not return three outputs.
      conv = res.console.empty();
    }
    return std::make_tuple(secs, it, conv, res.failed ? res.error_message : std::string());
  };
  const auto [s1, i1, c1, e1] = once(row, true);
  const auto [s2, i2, c2, e2] = once(plain_row, false);
  emit(fmt("solve\t%s\t%s\t%g\t%.4f\t%d\t%s\t%.4f\t%d\t%s\n", name.c_str(),
           row == 3 ? "rifgmresba" : "rifgmresab", tol, s1, i1,
           c1 ? "conv" : (e1.empty() ? "noconv" : "error"), s2, i2, c2 ? "conv" : "noconv"));
}

std::vector<std::string> list_dir(const std::string& dir) {
  std::vector<std::string> out;
  // A directory that cannot be opened gives an empty list, so an absent part of the corpus yields
  // no rows instead of an error.
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d))
      if (e->d_name[0] != '.') out.push_back(e->d_name);
    closedir(d);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> sizes = {10000, 100000, 1000000};
  bool solve = true, oracle = true;
  for (int a = 1; a < argc; ++a) {
    if (!std::strcmp(argv[a], "--out") && a + 1 < argc)
      g_out = std::fopen(argv[++a], "w");
    else if (!std::strcmp(argv[a], "--no-solve"))
      solve = false;
    else if (!std::strcmp(argv[a], "--no-oracle"))
      oracle = false;
    else if (!std::strcmp(argv[a], "--no-fork"))
      g_fork = false;
    else if (!std::strcmp(argv[a], "--only") && a + 1 < argc)
      g_only = argv[++a];
    else if (!std::strcmp(argv[a], "--budget-gb") && a + 1 < argc)
      g_budget_gb = std::atoi(argv[++a]);
    else if (!std::strcmp(argv[a], "--time-limit") && a + 1 < argc)
      g_time_limit = std::atoi(argv[++a]);
    else if (!std::strcmp(argv[a], "--sizes") && a + 1 < argc) {
      sizes.clear();
      for (char* t = std::strtok(argv[++a], ","); t; t = std::strtok(nullptr, ","))
        sizes.push_back(std::atoi(t));
    }
  }
  emit(
      "# factor\tname\tC_rows\tC_cols\tC_nnz\tdroptol\tbreakdown\tseconds\tpeak_MB\tC_MB\tZ_nz\t"
      "oracle_seconds\toracle_peak_MB\toracle_match\n");
  const std::string data = VANTRA_DATA_DIR;
  // Real matrices: every real-valued matrix file of the corpus.
  std::vector<std::pair<std::string, Csc>> real;
  for (const std::string& f : list_dir(data + "/hb")) {
    const std::string ext = f.substr(f.size() - 3);
    if (ext != "rra" && ext != "rua" && ext != "rsa") continue;  // real assembled only
    Csc A;
    if (read_hb(data + "/hb/" + f, A)) real.emplace_back("hb/" + f, A);
  }
  for (const char* sub : {"mm", "large"})
    for (const std::string& f : list_dir(data + "/" + sub)) {
      if (f.find("_rhs") != std::string::npos) continue;
      Csc A;
      if (rif_data::read_mm(data + "/" + sub + "/" + f, A))
        real.emplace_back(std::string(sub) + "/" + f, A);
    }
  for (const auto& [name, A] : real)
    for (double droptol : {0.0, 0.001, 0.1}) factor_row(name, A, droptol, oracle);
  // Generated matrices.
  struct Kind {
    const char* name;
    int band;
    double scale;
  };
  const Kind kinds[] = {{"band8", 8, 1.0}, {"band8_weak", 8, 0.25}, {"random", 0, 1.0}};
  for (int n : sizes)
    for (const Kind& k : kinds) {
      const Csc A = generated(n, 3, k.band, k.scale, 42u);
      const std::string name = fmt("gen_n%d_%s", n, k.name);
      for (double droptol : {0.001, 0.1}) factor_row(name, A, droptol, oracle);
    }
  if (!solve) return 0;
  emit(
      "# "
      "solve\tname\tcommand\ttol\tseconds\titerations\tstatus\tplain_seconds\tplain_"
      "iterations\tplain_status\n");
  // These runs stay in this process: the memory budget and time limit of factor_row do not apply
  // here, only the iteration limits passed to the command.
  for (const auto& [name, A] : real) {
    if (!g_only.empty() && name.find(g_only) == std::string::npos) continue;
    if (name != "mm/illc1033.mtx" && name != "mm/well1850.mtx" && name != "mm/illc1850.mtx" &&
        name != "mm/lp_share1b.mtx" && name != "mm/lp_e226.mtx" && name != "hb/gemat1.rra")
      continue;
    // b = A * (1, ..., 1): consistent, so both solvers can reach the tolerance.
    std::vector<double> b(A.m, 0.0);
    for (int j = 0; j < A.n; ++j)
      for (int p = A.ptr[j]; p < A.ptr[j + 1]; ++p) b[A.row[p]] += A.val[p];
    // Command 3 is paired with plain command 1, and command 4 with 2.
    for (int row : {3, 4}) solve_row(name, A, b, row, row - 2, 1e-8);
  }
  if (g_out) std::fclose(g_out);
  return 0;
}
