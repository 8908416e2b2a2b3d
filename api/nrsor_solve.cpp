// The NR-SOR method: A in 1-based column and row forms for bagmres_, the work
// arrays sized for maxit iterations (reserved address space whose pages are
// committed only as the iterations write them), and each right-hand side
// solved from its x0: from x0 the routine solves for the correction on
// b - A x0, with its test scaled so that it still reads ||A^T r|| < tol ||A^T b||.
#include <sys/mman.h>

#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "api/core.h"
#include "common/memory_budget.h"
#include "common/vantra_i18n.h"
#include "nrsor/vantrasor.h"
#include "solvers/solve_report.h"

namespace vantra {
namespace core {
namespace {

// Address space for `count` doubles whose pages are committed only when first
// written. The basis V and the Hessenberg matrix H are sized for maxit
// iterations, but a run that stops after k iterations writes only their first
// k + 1 columns, so memory grows with the iterations performed.
class ReservedDoubles {
 public:
  explicit ReservedDoubles(long long count) {
    if (count <= 0) return;
    if (static_cast<unsigned long long>(count) > PTRDIFF_MAX / sizeof(double)) {
      throw std::bad_alloc();
    }
    bytes_ = static_cast<std::size_t>(count) * sizeof(double);
    void* p = mmap(nullptr, bytes_, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<double*>(p);
  }
  ReservedDoubles(const ReservedDoubles&) = delete;
  ReservedDoubles& operator=(const ReservedDoubles&) = delete;
  ~ReservedDoubles() {
    if (data_ != nullptr) munmap(data_, bytes_);
  }
  double* get() const { return data_; }

 private:
  double* data_ = nullptr;
  std::size_t bytes_ = 0;
};

// A vector of `count` entries, count checked against the int range of the
// routine's arguments.
template <class T>
std::vector<T> work(long long count) {
  if (count > INT_MAX) throw std::bad_alloc();
  return std::vector<T>(static_cast<std::size_t>(count > 0 ? count : 0));
}

// ||w||_2 of n entries.
double norm_of(int n, const double* w) {
  double s = 0.0;
  for (int j = 0; j < n; ++j) s += w[j] * w[j];
  return std::sqrt(s);
}

// r = b - A x by the 1-based column form.
void residual_by_columns(int m, int n, const double* ac, const int* ia, const int* jp,
                         const double* b, const double* x, double* r) {
  for (int i = 0; i < m; ++i) r[i] = b[i];
  for (int j = 0; j < n; ++j)
    for (long long p = jp[j] - 1; p < jp[j + 1] - 1; ++p) r[ia[p] - 1] -= ac[p] * x[j];
}

// The hook of one column, after every iteration k: the memory of the next
// iteration (a basis vector of V and a column of H, pages of the reserved
// space it is about to commit) charged to the budget, then the report's time
// limit and progress callback.
struct Watch {
  SolveReport report;
  double scale;  // ||A^T b_j||: the progress measure is resnorm / scale
  long long n = 0;
  bool watched = false;
  MemoryCharge charge;
  Outcome why = Outcome::Limit;
  void charge_iteration(long long k) {
    charge.grow(bytes_of(static_cast<std::uint64_t>(n + k + 6), sizeof(double)),
                "The NR-SOR basis", "Use a smaller maxit or another command");
  }
  static bool stop(void* context, long long k, double resnorm) {
    Watch* w = static_cast<Watch*>(context);
    w->charge_iteration(k + 1);
    return w->watched && w->report.record(resnorm / w->scale, &w->why);
  }
};

}  // namespace

std::vector<Result> solve_nrsor(const Rows& a, const double* B, int k, const Options& o) {
  const int m = a.m, n = a.n, nnz = a.nnz;
  const std::size_t ms = static_cast<std::size_t>(m), ns = static_cast<std::size_t>(n);
  int nin = static_cast<int>(o.nin);
  int maxit = o.maxit < 0 ? (m < n ? m : n) : static_cast<int>(o.maxit);
  const double tol = o.tol;
  double omega = o.omega;
  std::vector<Result> out(static_cast<std::size_t>(k));

  // No rows or no columns: x = x0 (or 0) is the whole answer.
  if (m == 0 || n == 0) {
    for (int j = 0; j < k; ++j) {
      Result& r = out[j];
      r.x.assign(ns, 0.0);
      describe(Outcome::Converged, &r.report);
      measure(a, B + ms * j, r.x.data(), &r.report);
    }
    return out;
  }

  // Column form of A: counts per column, pointers, then a stable fill by rows,
  // so that the entries of each column come in increasing row order; then
  // everything 1-based, and the row form as a 1-based copy.
  const long long n1 = static_cast<long long>(n) + 1;
  if (nnz == INT_MAX) throw std::bad_alloc();  // 1-based pointers end at nnz + 1
  std::vector<int> jp = work<int>(n1), ia = work<int>(nnz), fill;
  std::vector<double> ac = work<double>(nnz);
  for (int p = 0; p < nnz; ++p) jp[a.col[p] + 1] += 1;
  for (long long j = 1; j <= n; ++j) jp[j] += jp[j - 1];
  fill.assign(jp.begin(), jp.end());
  for (int row = 0; row < m; ++row) {
    for (int p = a.ptr[row]; p < a.ptr[row + 1]; ++p) {
      const int c = a.col[p];
      ac[fill[c]] = a.val[p];
      ia[fill[c]] = row;
      fill[c] += 1;
    }
  }
  for (int& e : jp) e += 1;
  for (int& e : ia) e += 1;
  std::vector<int> ip(a.ptr, a.ptr + m + 1), ja(a.col, a.col + nnz);
  for (int& e : ip) e += 1;
  for (int& e : ja) e += 1;

  // ||A^T b_j|| of every column, the scale of its history and of its test.
  std::vector<double> rhs_norms;
  {
    std::vector<double> atb(ns);
    for (int j = 0; j < k; ++j) {
      nrsor::normal_rhs(n, ac.data(), ia.data(), jp.data(), B + ms * j, atb.data());
      rhs_norms.push_back(norm_of(n, atb.data()));
    }
  }

  // maxit = 0: no iteration may run; x = x0 (or 0), with the same column
  // check the solver would make; converged when x already meets the test.
  if (maxit == 0) {
    std::vector<double> dinv(ns), r(ms), w(ns);
    const int bad_column = nrsor::column_reciprocals(n, ac.data(), jp.data(), dinv.data());
    if (bad_column != 0) fail(204, _("%s: ||aj|| = zero at j = %d\n"), "", bad_column);
    for (int j = 0; j < k; ++j) {
      const double* bj = B + ms * j;
      Result& res = out[j];
      res.x.assign(ns, 0.0);
      bool solved = !nrsor::normal_rhs(n, ac.data(), ia.data(), jp.data(), bj, w.data());
      if (o.x0 != nullptr) {
        const double* xj = o.x0 + ns * j;
        residual_by_columns(m, n, ac.data(), ia.data(), jp.data(), bj, xj, r.data());
        nrsor::normal_rhs(n, ac.data(), ia.data(), jp.data(), r.data(), w.data());
        solved = meets(norm_of(n, w.data()), tol * rhs_norms[j]);
        res.x.assign(xj, xj + ns);
      }
      describe(solved ? Outcome::Converged : Outcome::Limit, &res.report);
      measure(a, bj, res.x.data(), &res.report);
    }
    return out;
  }

  // Sizes in 64 bits: maxit (maxit + 1) and (maxit + 1) n may exceed 32 bits.
  const long long k1 = static_cast<long long>(maxit) + 1;
  std::vector<double> x(ns);
  ReservedDoubles resnorm(maxit);
  ReservedDoubles H(static_cast<long long>(maxit) * k1);
  ReservedDoubles V(k1 * n);
  std::vector<double> dinv(ns);
  ReservedDoubles cs(maxit);
  ReservedDoubles g(k1);
  std::vector<double> r(ms);
  ReservedDoubles sn(maxit);
  std::vector<double> w(ns);
  ReservedDoubles y(maxit);
  // b_j - A x0_j when a column starts from x0
  std::vector<double> shifted(o.x0 != nullptr ? ms : 0);

  for (int j = 0; j < k; ++j) {
    const double* bj = B + ms * j;
    const double* xj = o.x0 != nullptr ? o.x0 + ns * j : nullptr;
    Result& res = out[j];
    double col_tol = tol;
    double start_norm = rhs_norms[j];  // ||A^T (b_j - A x0_j)||
    if (xj != nullptr) {
      residual_by_columns(m, n, ac.data(), ia.data(), jp.data(), bj, xj, shifted.data());
      nrsor::normal_rhs(n, ac.data(), ia.data(), jp.data(), shifted.data(), w.data());
      const double shifted_norm = norm_of(n, w.data());
      // x0 meets the test already: nothing to iterate
      if (meets(shifted_norm, tol * rhs_norms[j])) {
        res.x.assign(xj, xj + ns);
        res.command_residual.assign(static_cast<std::size_t>(maxit),
                                    std::numeric_limits<double>::quiet_NaN());
        describe(Outcome::Converged, &res.report);
        measure(a, bj, res.x.data(), &res.report);
        continue;
      }
      if (shifted_norm > 0.0) col_tol = tol * (rhs_norms[j] / shifted_norm);
      start_norm = shifted_norm;
      bj = shifted.data();
    }
    Watch watch;
    watch.scale = rhs_norms[j] == 0.0 ? 1.0 : rhs_norms[j];
    watch.report.time_limit = o.time_limit;
    if (o.progress) {
      watch.report.progress = [&o, j](long long it, double m_, double seconds) {
        return o.progress(Progress{j, it, m_, seconds});
      };
    }
    const nrsor::StopHook hook{&Watch::stop, &watch};
    watch.n = n;
    watch.watched = o.time_limit > 0.0 || static_cast<bool>(o.progress);
    watch.charge_iteration(0);  // v_1, v_2 and the first column of H
    watch.charge_iteration(1);

    int iter = 0;
    int flag = 0;
    double tinner = 0.0;
    double touter = 0.0;
    const double t0 = seconds_now();
    nrsor::run(&m, &n, ac.data(), ia.data(), jp.data(), a.val, ja.data(), ip.data(), bj, &nin,
               &maxit, &col_tol, &omega, x.data(), resnorm.get(), &iter, &flag, &tinner, &touter,
               H.get(), V.get(), dinv.data(), cs.get(), g.get(), r.data(), sn.get(), w.data(),
               y.get(), &hook);
    res.report.solve_seconds = seconds_now() - t0;

    if (flag == 2) fail(204, _("%s: ||aj|| = zero at j = %d\n"), "", iter);
    if (flag == 3) fail(204, _("%s: breakdown at %d-th step\n"), "", iter + 2);
    double* history = resnorm.get();
    Outcome outcome = Outcome::Converged;
    if (flag == 1)
      outcome = nrsor::best_iterate(maxit, history, start_norm) != maxit ? Outcome::BestIterate
                                                                          : Outcome::Limit;
    if (flag == 4) outcome = watch.why;
    // entries after the last iteration were not computed
    res.command_iterations = iter;
    res.command_residual.assign(history, history + iter);
    res.command_residual.resize(static_cast<std::size_t>(maxit),
                                std::numeric_limits<double>::quiet_NaN());
    res.x.resize(ns);
    for (std::size_t i = 0; i < ns; ++i) res.x[i] = x[i] + (xj != nullptr ? xj[i] : 0.0);
    describe(outcome, &res.report);
    res.report.iterations = iter;
    for (int t = 0; t < iter; ++t) res.report.history.push_back(history[t] / watch.scale);
    measure(a, B + ms * j, res.x.data(), &res.report);
  }
  return out;
}

}  // namespace core
}  // namespace vantra
