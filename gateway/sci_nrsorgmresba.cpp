// [x, iter, resnorm] = vantra_nrsorgmresba(A, b [, omega, nin, maxit, tol]):
// min ||b - A x||_2 by BA-GMRES with NR-SOR inner iterations (bagmres_), on
// 1-based column and row forms of A built here; resnorm(k) = ||A^T(b - A x_k)||_2.
#include <sys/mman.h>

#include <cfloat>
#include <cmath>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

#include "common/vantra_i18n.h"
#include "gateway/command_scope.h"
#include "gateway/solve_info.h"
#include "gateway/vantragate.h"
#include "host/host_api.h"
#include "nrsor/vantrasor.h"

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

// The gateway's allocators take an int count; a larger count cannot be had.
// (They give a pointer to free also for a count of 0.)
bool alloc_ints(char* fname, long long count, vantra::MallocArray<int>& a) {
  if (count > INT_MAX) throw std::bad_alloc();
  return vantra_allocIntVector(fname, count > 0 ? static_cast<int>(count) : 0, a.out()) == 1;
}
bool alloc_doubles(char* fname, long long count, vantra::MallocArray<double>& a) {
  if (count > INT_MAX) throw std::bad_alloc();
  return vantra_allocDoubleVector(fname, count > 0 ? static_cast<int>(count) : 0, a.out()) == 1;
}

// A by rows (indices counting from `base`: 0 while the command converts the
// host's matrix, 1 once it has been given back) and b, for the recomputed
// measures of the report.
struct ReportInput {
  char* fname;
  int m, n;
  const int* row_ptr;
  const int* col;
  const double* val;
  int base;
  const double* b;  // m x k
};

// What the solves of the k columns produced: x (n x k), result 2, the
// histories (rows x k), the outcomes, ||A^T b_j|| and the solve times.
struct Solutions {
  std::vector<double> x;
  std::vector<double> iter;
  const double* history = nullptr;  // rows x k
  int rows = 0;
  std::vector<vantra::Outcome> outcomes;
  std::vector<double> rhs_norms;
  std::vector<double> seconds;
};

// Results 1..3 at input count + 1..3: x (n x k), iter (1 x k), history
// (rows x k); the reports at input count + 4 when asked for. The warning is
// printed exactly when some outcome is not a converged one.
void hand_results(const ReportInput& in, int k, int rhs, int lhs, const Solutions& s) {
  static const double none = 0.0;
  bool all_converged = true;
  for (vantra::Outcome o : s.outcomes) all_converged &= vantra::is_converged(o);
  if (!all_converged) vantra_warningNonconvergence(in.fname);
  host::createMatrixOfDouble(host::pvApiCtx, rhs + 1, in.n, k, in.n > 0 ? s.x.data() : &none);
  if (k == 1)
    host::createScalarDouble(host::pvApiCtx, rhs + 2, s.iter[0]);
  else
    host::createMatrixOfDouble(host::pvApiCtx, rhs + 2, 1, k, s.iter.data());
  host::createMatrixOfDouble(host::pvApiCtx, rhs + 3, s.rows, k,
                             s.rows > 0 ? s.history : &none);
  host::intersci_.lhsvar[0] = rhs + 1;
  if (lhs >= 2) host::intersci_.lhsvar[1] = rhs + 2;
  if (lhs >= 3) host::intersci_.lhsvar[2] = rhs + 3;
  if (lhs < 4) return;
  std::vector<vantra::SolveInfo> infos(static_cast<std::size_t>(k));
  for (int j = 0; j < k; ++j) {
    vantra::SolveInfo& info = infos[j];
    const std::size_t xj = static_cast<std::size_t>(in.n) * j;
    const int iter = static_cast<int>(s.iter[j]);
    info.method = vantra::method_of(in.fname);
    info.outcome = s.outcomes[j];
    info.iterations = iter;
    vantra::true_measures(in.m, in.n, in.row_ptr, in.col, in.val, in.base,
                          in.b + static_cast<std::size_t>(in.m) * j, s.x.data() + xj,
                          &info.relres, &info.nrel);
    // history: resnorm relative to ||A^T b_j|| over the iterations performed
    const double scale = s.rhs_norms[j] == 0.0 ? 1.0 : s.rhs_norms[j];
    const double* h = s.history + static_cast<std::size_t>(s.rows) * j;
    for (int t = 0; t < iter && t < s.rows; ++t) info.history.push_back(h[t] / scale);
    info.solve_seconds = s.seconds[j];
  }
  if (vantra::create_solve_info(in.fname, rhs + 4, infos)) host::intersci_.lhsvar[3] = rhs + 4;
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

int nrsorgmresba(char* fname) {
  int rhs_min = 2;
  int rhs_max = 7;
  int lhs_min = 1;
  int lhs_max = 4;
  const unsigned long name_len = std::strlen(fname);
  if (!host::checkrhs_(fname, &rhs_min, &rhs_max, name_len)) return 0;
  if (!host::checklhs_(fname, &lhs_min, &lhs_max, name_len)) return 0;
  const int rhs = host::com_.rhs;
  const int lhs = host::com_.lhs;

  // A: the host's values and column positions (0-based until restored below)
  int m = 0;
  int n = 0;
  int nnz = 0;
  int* row_counts = nullptr;
  int* col = nullptr;
  double* val = nullptr;
  int* row_ptr = nullptr;
  vantra::HostMatrixScope matrix;
  if (!vantra_getmatrix(fname, 1, &m, &n, &nnz, &row_counts, &col, &val, &row_ptr)) return 0;
  matrix.adopt(col, nnz, row_ptr);
  if (!vantra_checkFiniteValues(fname, 1, val, nnz)) return 0;

  int k = 1;
  double* b = nullptr;
  if (!vantra_getRightHandSides(fname, 2, m, &k, &b)) return 0;
  if (!vantra_checkFiniteValues(fname, 2, b, static_cast<long long>(m) * k)) return 0;

  double omega = 1.0;
  int nin = 1;
  int maxit = 0;
  double tol = 1e-6;
  if (!vantra_getScalarDouble(fname, 3, rhs, 1.0, &omega)) return 0;
  if (!vantra_checkDoubleInRange(fname, 3, omega, 0.0, DBL_MAX)) return 0;
  if (!vantra_checkNotNaN(fname, 3, omega)) return 0;
  if (!vantra_getScalarIntegerFromScalarDouble(fname, 4, rhs, 1, &nin)) return 0;
  if (!vantra_checkIntegerInRange(fname, 4, nin, 0, INT_MAX)) return 0;
  if (!vantra_getArgumentMaxiter(fname, 5, m, n, &maxit)) return 0;
  if (!vantra_getArgumentTol(fname, 6, &tol)) return 0;
  if (!vantra_checkNotNaN(fname, 6, tol)) return 0;
  const double* x0 = nullptr;
  if (!vantra_getInitialGuess(fname, 7, rhs, n, k, &x0)) return 0;
  const ReportInput report{fname, m, n, row_ptr, col, val, 0, b};
  const std::size_t nk = static_cast<std::size_t>(n) * static_cast<std::size_t>(k);

  // No rows or no columns: x = 0 is the whole answer.
  if (m == 0 || n == 0) {
    Solutions none;
    none.x.assign(nk, 0.0);
    none.iter.assign(static_cast<std::size_t>(k), 0.0);
    none.outcomes.assign(static_cast<std::size_t>(k), vantra::Outcome::Converged);
    none.rhs_norms.assign(static_cast<std::size_t>(k), 0.0);
    none.seconds.assign(static_cast<std::size_t>(k), 0.0);
    hand_results(report, k, rhs, lhs, none);
    return 0;
  }

  // Column form of A: counts per column, pointers, then a stable fill by rows,
  // so that the entries of each column come in increasing row order.
  const long long n1 = static_cast<long long>(n) + 1;
  if (nnz == INT_MAX) throw std::bad_alloc();  // 1-based pointers end at nnz + 1
  vantra::MallocArray<int> count;
  vantra::MallocArray<int> jp;
  vantra::MallocArray<int> ia;
  vantra::MallocArray<double> ac;
  vantra::MallocArray<int> fill;
  if (!alloc_ints(fname, n1, count) || !alloc_ints(fname, n1, jp) || !alloc_ints(fname, nnz, ia) ||
      !alloc_doubles(fname, nnz, ac) || !alloc_ints(fname, n1, fill)) {
    return 0;
  }
  for (long long j = 0; j < n1; ++j) count[j] = 0;
  for (long long p = 0; p < nnz; ++p) count[col[p]] += 1;
  jp[0] = 0;
  for (long long j = 1; j <= n; ++j) jp[j] = jp[j - 1] + count[j - 1];
  for (long long j = 0; j < n1; ++j) fill[j] = jp[j];
  for (int row = 0; row < m; ++row) {
    for (int p = row_ptr[row]; p < row_ptr[row + 1]; ++p) {
      const int c = col[p];
      ac[fill[c]] = val[p];
      ia[fill[c]] = row;
      fill[c] += 1;
    }
  }
  // Everything 1-based; this also gives the host its column positions back.
  for (long long j = 0; j < n1; ++j) jp[j] += 1;
  for (long long p = 0; p < nnz; ++p) ia[p] += 1;
  for (long long i = 0; i <= m; ++i) row_ptr[i] += 1;
  matrix.restore();
  const ReportInput report1{fname, m, n, row_ptr, col, val, 1, b};

  // ||A^T b_j|| of every column, the scale of its history and of its test.
  Solutions out;
  out.x.assign(nk, 0.0);
  out.rows = maxit;
  {
    vantra::MallocArray<double> atb;
    if (!alloc_doubles(fname, n, atb)) return 0;
    for (int j = 0; j < k; ++j) {
      vantra::nrsor::normal_rhs(n, ac.get(), ia.get(), jp.get(), b + static_cast<std::size_t>(m) * j,
                                atb.get());
      out.rhs_norms.push_back(norm_of(n, atb.get()));
    }
  }

  // maxit = 0: no iteration may run; x = x0 (or 0), with the same column
  // check the solver would make and the warning unless x already solves
  // A^T A x = A^T b.
  if (maxit == 0) {
    vantra::MallocArray<double> dinv;
    vantra::MallocArray<double> r;
    vantra::MallocArray<double> w;
    if (!alloc_doubles(fname, n, dinv) || !alloc_doubles(fname, m, r) ||
        !alloc_doubles(fname, n, w)) {
      return 0;
    }
    const int bad_column = vantra::nrsor::column_reciprocals(n, ac.get(), jp.get(), dinv.get());
    if (bad_column != 0) {
      host::Scierror(204, _("%s: ||aj|| = zero at j = %d\n"), fname, bad_column);
      return 0;
    }
    for (int j = 0; j < k; ++j) {
      const double* bj = b + static_cast<std::size_t>(m) * j;
      bool solved = !vantra::nrsor::normal_rhs(n, ac.get(), ia.get(), jp.get(), bj, w.get());
      if (x0 != nullptr) {
        const double* xj = x0 + static_cast<std::size_t>(n) * j;
        residual_by_columns(m, n, ac.get(), ia.get(), jp.get(), bj, xj, r.get());
        vantra::nrsor::normal_rhs(n, ac.get(), ia.get(), jp.get(), r.get(), w.get());
        solved = vantra::meets(norm_of(n, w.get()), tol * out.rhs_norms[j]);
        for (int i = 0; i < n; ++i) out.x[static_cast<std::size_t>(n) * j + i] = xj[i];
      }
      out.iter.push_back(0.0);
      out.outcomes.push_back(solved ? vantra::Outcome::Converged : vantra::Outcome::Limit);
      out.seconds.push_back(0.0);
    }
    out.rows = 0;
    hand_results(report1, k, rhs, lhs, out);
    return 0;
  }

  // Sizes in 64 bits: maxit (maxit + 1) and (maxit + 1) n may exceed 32 bits.
  const long long k1 = static_cast<long long>(maxit) + 1;
  {
    vantra::MallocArray<double> x;
    if (!alloc_doubles(fname, n, x)) return 0;
    ReservedDoubles resnorm(maxit);
    ReservedDoubles H(static_cast<long long>(maxit) * k1);
    ReservedDoubles V(k1 * n);
    vantra::MallocArray<double> dinv;
    if (!alloc_doubles(fname, n, dinv)) return 0;
    ReservedDoubles cs(maxit);
    ReservedDoubles g(k1);
    vantra::MallocArray<double> r;
    if (!alloc_doubles(fname, m, r)) return 0;
    ReservedDoubles sn(maxit);
    vantra::MallocArray<double> w;
    if (!alloc_doubles(fname, n, w)) return 0;
    ReservedDoubles y(maxit);
    // b_j - A x0_j when a column starts from x0
    vantra::MallocArray<double> shifted;
    if (x0 != nullptr && !alloc_doubles(fname, m, shifted)) return 0;
    // result 3, maxit x k; its pages are committed as the columns fill it
    ReservedDoubles histories(static_cast<long long>(maxit) * k);
    out.history = histories.get();

    for (int j = 0; j < k; ++j) {
      const double* bj = b + static_cast<std::size_t>(m) * j;
      const double* xj = x0 != nullptr ? x0 + static_cast<std::size_t>(n) * j : nullptr;
      // From x0 the routine solves for the correction, on b_j - A x0_j, with
      // its test scaled so that it still reads ||A^T r|| < tol ||A^T b_j||.
      double col_tol = tol;
      double start_norm = out.rhs_norms[j];  // ||A^T (b_j - A x0_j)||
      if (xj != nullptr) {
        residual_by_columns(m, n, ac.get(), ia.get(), jp.get(), bj, xj, shifted.get());
        vantra::nrsor::normal_rhs(n, ac.get(), ia.get(), jp.get(), shifted.get(), w.get());
        const double shifted_norm = norm_of(n, w.get());
        if (shifted_norm > 0.0) col_tol = tol * (out.rhs_norms[j] / shifted_norm);
        start_norm = shifted_norm;
        bj = shifted.get();
        // x0 meets the test already: nothing to iterate
        if (vantra::meets(shifted_norm, tol * out.rhs_norms[j])) {
          double* xo = out.x.data() + static_cast<std::size_t>(n) * j;
          for (int i = 0; i < n; ++i) xo[i] = xj[i];
          double* hj = histories.get() + static_cast<std::size_t>(maxit) * j;
          for (long long t = 0; t < maxit; ++t) hj[t] = std::numeric_limits<double>::quiet_NaN();
          out.iter.push_back(0.0);
          out.outcomes.push_back(vantra::Outcome::Converged);
          out.seconds.push_back(0.0);
          continue;
        }
      }
      int iter = 0;
      int flag = 0;
      double tinner = 0.0;
      double touter = 0.0;
      const double t0 = vantra::monotonic_seconds();
      bagmres_(&m, &n, &nnz, ac.get(), ia.get(), jp.get(), val, col, row_ptr, bj, &nin, &maxit,
               &col_tol, &omega, x.get(), resnorm.get(), &iter, &flag, &tinner, &touter, H.get(),
               V.get(), dinv.get(), cs.get(), g.get(), r.get(), sn.get(), w.get(), y.get());
      out.seconds.push_back(vantra::monotonic_seconds() - t0);

      if (flag == 2) {
        host::Scierror(204, _("%s: ||aj|| = zero at j = %d\n"), fname, iter);
        return 0;
      }
      if (flag == 3) {
        host::Scierror(204, _("%s: breakdown at %d-th step\n"), fname, iter + 2);
        return 0;
      }
      double* history = resnorm.get();
      vantra::Outcome outcome = vantra::Outcome::Converged;
      if (flag == 1) {
        outcome = vantra::nrsor::best_iterate(maxit, history, start_norm) != maxit
                      ? vantra::Outcome::BestIterate
                      : vantra::Outcome::Limit;
      }
      // entries after convergence were not computed
      for (long long t = iter; t < maxit; ++t) history[t] = std::numeric_limits<double>::quiet_NaN();
      double* hj = histories.get() + static_cast<std::size_t>(maxit) * j;
      for (long long t = 0; t < maxit; ++t) hj[t] = history[t];
      double* xo = out.x.data() + static_cast<std::size_t>(n) * j;
      for (int i = 0; i < n; ++i) xo[i] = x[i] + (xj != nullptr ? xj[i] : 0.0);
      out.iter.push_back(static_cast<double>(iter));
      out.outcomes.push_back(outcome);
    }
    hand_results(report1, k, rhs, lhs, out);
  }
  return 0;
}

}  // namespace

int sci_nrsorgmresba(char* fname) {
  return vantra::run_command(fname, [fname] { return nrsorgmresba(fname); });
}
