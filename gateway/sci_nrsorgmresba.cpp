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

// What the report needs beyond x: A by rows and b, for the recomputed
// measures. The indices count from `base`: 0 while the command converts the
// host's matrix, 1 once it has been given back.
struct ReportInput {
  char* fname;
  int m, n;
  const int* row_ptr;
  const int* col;
  const double* val;
  int base;
  const double* b;
};

// Results 1..3 at input count + 1..3: x (n x 1), iter, history (rows x 1);
// the report at input count + 4 when asked for. The warning is printed
// exactly when the outcome is not a converged one.
void hand_results(const ReportInput& in, int rhs, int lhs, const double* x, int iter, int rows,
                  const double* history, vantra::Outcome outcome, double rhs_norm,
                  double solve_seconds) {
  static const double none = 0.0;
  vantra::warn_unless_converged(in.fname, outcome);
  host::createMatrixOfDouble(host::pvApiCtx, rhs + 1, in.n, 1, in.n > 0 ? x : &none);
  host::createScalarDouble(host::pvApiCtx, rhs + 2, static_cast<double>(iter));
  host::createMatrixOfDouble(host::pvApiCtx, rhs + 3, rows, 1, rows > 0 ? history : &none);
  host::intersci_.lhsvar[0] = rhs + 1;
  if (lhs >= 2) host::intersci_.lhsvar[1] = rhs + 2;
  if (lhs >= 3) host::intersci_.lhsvar[2] = rhs + 3;
  if (lhs < 4) return;
  vantra::SolveInfo info;
  info.method = vantra::method_of(in.fname);
  info.outcome = outcome;
  info.iterations = iter;
  vantra::true_measures(in.m, in.n, in.row_ptr, in.col, in.val, in.base, in.b, x, &info.relres,
                        &info.nrel);
  // history: resnorm relative to ||A^T b|| over the iterations performed
  const double scale = rhs_norm == 0.0 ? 1.0 : rhs_norm;
  for (int k = 0; k < iter && k < rows; ++k) info.history.push_back(history[k] / scale);
  info.solve_seconds = solve_seconds;
  if (vantra::create_solve_info(in.fname, rhs + 4, info)) host::intersci_.lhsvar[3] = rhs + 4;
}

// ||w||_2 of n entries.
double norm_of(int n, const double* w) {
  double s = 0.0;
  for (int j = 0; j < n; ++j) s += w[j] * w[j];
  return std::sqrt(s);
}

int nrsorgmresba(char* fname) {
  int rhs_min = 2;
  int rhs_max = 6;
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

  int b_rows = 0;
  int b_cols = 0;
  double* b = nullptr;
  if (!vantra_getvector(fname, 2, m, &b_rows, &b_cols, &b)) return 0;
  if (!vantra_checkFiniteValues(fname, 2, b, m)) return 0;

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
  const ReportInput report{fname, m, n, row_ptr, col, val, 0, b};

  // No rows or no columns: x = 0 is the whole answer.
  if (m == 0 || n == 0) {
    std::vector<double> zeros(static_cast<std::size_t>(n), 0.0);
    hand_results(report, rhs, lhs, zeros.data(), 0, 0, nullptr, vantra::Outcome::Converged, 0.0,
                 0.0);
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
  for (int k = 0; k < m; ++k) {
    for (int p = row_ptr[k]; p < row_ptr[k + 1]; ++p) {
      const int c = col[p];
      ac[fill[c]] = val[p];
      ia[fill[c]] = k;
      fill[c] += 1;
    }
  }
  // Everything 1-based; this also gives the host its column positions back.
  for (long long j = 0; j < n1; ++j) jp[j] += 1;
  for (long long p = 0; p < nnz; ++p) ia[p] += 1;
  for (long long i = 0; i <= m; ++i) row_ptr[i] += 1;
  matrix.restore();
  const ReportInput report1{fname, m, n, row_ptr, col, val, 1, b};

  // maxit = 0: no iteration may run; x = 0, with the same column check the
  // solver would make and the warning unless x = 0 already solves A^T A x = A^T b.
  if (maxit == 0) {
    vantra::MallocArray<double> dinv;
    vantra::MallocArray<double> w;
    vantra::MallocArray<double> x;
    if (!alloc_doubles(fname, n, dinv) || !alloc_doubles(fname, n, w) ||
        !alloc_doubles(fname, n, x)) {
      return 0;
    }
    const int bad_column = vantra::nrsor::column_reciprocals(n, ac.get(), jp.get(), dinv.get());
    if (bad_column != 0) {
      host::Scierror(204, _("%s: ||aj|| = zero at j = %d\n"), fname, bad_column);
      return 0;
    }
    const bool rhs_nonzero = vantra::nrsor::normal_rhs(n, ac.get(), ia.get(), jp.get(), b, w.get());
    for (int j = 0; j < n; ++j) x[j] = 0.0;
    hand_results(report1, rhs, lhs, x.get(), 0, 0, nullptr,
                 rhs_nonzero ? vantra::Outcome::Limit : vantra::Outcome::Converged, 0.0, 0.0);
    return 0;
  }

  // Sizes in 64 bits: maxit (maxit + 1) and (maxit + 1) n may exceed 32 bits.
  const long long k1 = static_cast<long long>(maxit) + 1;
  vantra::MallocArray<double> x;
  if (!alloc_doubles(fname, n, x)) return 0;
  ReservedDoubles resnorm(maxit);
  int iter = 0;
  int flag = 0;
  double tinner = 0.0;
  double touter = 0.0;
  double t0 = 0.0;
  double solve_seconds = 0.0;
  {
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

    t0 = vantra::monotonic_seconds();
    bagmres_(&m, &n, &nnz, ac.get(), ia.get(), jp.get(), val, col, row_ptr, b, &nin, &maxit, &tol,
             &omega, x.get(), resnorm.get(), &iter, &flag, &tinner, &touter, H.get(), V.get(),
             dinv.get(), cs.get(), g.get(), r.get(), sn.get(), w.get(), y.get());
    solve_seconds = vantra::monotonic_seconds() - t0;
  }

  if (flag == 2) {
    host::Scierror(204, _("%s: ||aj|| = zero at j = %d\n"), fname, iter);
    return 0;
  }
  if (flag == 3) {
    host::Scierror(204, _("%s: breakdown at %d-th step\n"), fname, iter + 2);
    return 0;
  }
  // ||A^T b||, the scale of the history and of the best-iterate rule
  double rhs_norm = 0.0;
  {
    vantra::MallocArray<double> atb;
    if (!alloc_doubles(fname, n, atb)) return 0;
    vantra::nrsor::normal_rhs(n, ac.get(), ia.get(), jp.get(), b, atb.get());
    rhs_norm = norm_of(n, atb.get());
  }
  double* history = resnorm.get();
  vantra::Outcome outcome = vantra::Outcome::Converged;
  if (flag == 1) {
    outcome = vantra::nrsor::best_iterate(maxit, history, rhs_norm) != maxit
                  ? vantra::Outcome::BestIterate
                  : vantra::Outcome::Limit;
  }
  // entries after convergence were not computed
  for (long long k = iter; k < maxit; ++k) history[k] = std::numeric_limits<double>::quiet_NaN();
  hand_results(report1, rhs, lhs, x.get(), iter, maxit, history, outcome, rhs_norm, solve_seconds);
  return 0;
}

}  // namespace

int sci_nrsorgmresba(char* fname) {
  return vantra::run_command(fname, [fname] { return nrsorgmresba(fname); });
}
