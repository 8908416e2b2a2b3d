// The report's words and sentences, the recomputed measures, and the errors
// of a solve.
#include <chrono>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "api/core.h"
#include "common/vantra_i18n.h"

namespace vantra {
namespace core {
namespace {

// Turns the outcome of a solve into the words and numbers of a Report, and raises the errors of a
// solve. describe fills the status, its word and its sentence from one Outcome; measure fills
// relres and nrel from A, b and x, so neither depends on the other having run. measure forms the
// residual and the two products with A^T, then hands them to measure_from, which a caller already
// holding those vectors can use directly. All norms go through norm2, which guards against squares
// that overflow or vanish.
const char* outcome_message(Outcome o) {
  switch (o) {
    case Outcome::Converged:
      return _("x meets the tolerance on the true residual measure.");
    case Outcome::LeastSquares:
      return _("The problem is inconsistent and x is its least-squares solution to the tolerance: ||A'(b - A x)|| < tol ||A'b||.");
    case Outcome::Limit:
      return _("The iteration limit was reached before x met the tolerance; a larger limit may help.");
    case Outcome::BestIterate:
      return _("The solve stopped without meeting the tolerance; x is the best iterate it formed, not the last one.");
    case Outcome::Breakdown:
      return _("The Krylov space became invariant before x met the tolerance.");
    case Outcome::Stagnation:
      return _("The residual stopped decreasing at the level of rounding errors; the tolerance is below what double precision allows for this problem.");
    case Outcome::PreconditionerRank:
      return _("The preconditioned residual is at rounding level while ||A'(b - A x)|| is not: the preconditioner lost rank; try a smaller droptol or deptol, or another command.");
    case Outcome::TimeLimit:
      return _("The time limit was reached before x met the tolerance; x is the best iterate so far.");
    case Outcome::Stopped:
      return _("The caller stopped the solve before x met the tolerance; x is the best iterate so far.");
  }
  return "";
}

// The switch has no default, so compilers that check enum switches can point out an Outcome
// without a case. A value outside the enumerators ends as Limit.
Status status_of(Outcome o) {
  switch (o) {
    case Outcome::Converged: return Status::Converged;
    case Outcome::LeastSquares: return Status::LeastSquares;
    case Outcome::Limit: return Status::Limit;
    case Outcome::BestIterate: return Status::BestIterate;
    case Outcome::Breakdown: return Status::Breakdown;
    case Outcome::Stagnation: return Status::Stagnation;
    case Outcome::PreconditionerRank: return Status::PreconditionerRank;
    case Outcome::TimeLimit: return Status::TimeLimit;
    case Outcome::Stopped: return Status::Stopped;
  }
  return Status::Limit;
}

// ||v|| of n entries: the plain sum of squares (in four chains) when it is
// finite and at least 2^-900, so that squares too small to count lose
// nothing that shows; otherwise rescaled against under- and overflow. (The
// largest magnitude is kept as fmax keeps it: a NaN entry is passed over, and
// the norm is NaN.)
double norm2(const double* v, int n) {
  double part[4] = {0.0, 0.0, 0.0, 0.0};
  int k4 = 0;
  for (; k4 + 4 <= n; k4 += 4)
    for (int q = 0; q < 4; ++q) part[q] += v[k4 + q] * v[k4 + q];
  // The up to three entries left over go into chains 0 to 2: with n = 7, k4 is 4 and entries 4, 5,
  // 6 land there.
  for (int k = k4; k < n; ++k) part[k - k4] += v[k] * v[k];
  const double plain = (part[0] + part[1]) + (part[2] + part[3]);
  if (plain >= 0x1p-900 && plain <= DBL_MAX) return std::sqrt(plain);
  double scale = 0.0;
  for (int k = 0; k < n; ++k) {
    const double a = std::fabs(v[k]);
    if (a > scale) scale = a;
  }
  // Zero and empty vectors leave here, before the division by scale.
  if (scale == 0.0 || !std::isfinite(scale)) return scale;
  double sum = 0.0;
  for (int k = 0; k < n; ++k) {
    // Every ratio is at most 1 in magnitude, so the sum cannot overflow. For (3e200, 4e200) the
    // plain sum is infinite; here scale is 4e200, sum is 0.5625 + 1 = 1.5625, and the result is
    // 4e200 * 1.25 = 5e200.
    const double t = v[k] / scale;
    sum += t * t;
  }
  return scale * std::sqrt(sum);
}

// A^T y, row by row.
std::vector<double> transposed_product(const Rows& A, const std::vector<double>& y) {
  // The zero fill matters, since each row scatters into the columns it touches: a row holding 2
  // and 3 with y[i] = 2 adds 4 and 6.
  std::vector<double> out(static_cast<std::size_t>(A.n), 0.0);
  for (int i = 0; i < A.m; ++i)
    for (int p = A.ptr[i]; p < A.ptr[i + 1]; ++p) out[A.col[p]] += A.val[p] * y[i];
  return out;
}

}  // namespace

void describe(Outcome o, Report* report) {
  report->status = status_of(o);
  report->status_word = status_word(o);
  report->message = outcome_message(o);
}

void measure(const Rows& A, const double* b, const double* x, Report* report) {
  std::vector<double> r(static_cast<std::size_t>(A.m));
  const std::vector<double> bv(b, b + A.m);
  for (int i = 0; i < A.m; ++i) {
    double s = 0.0;
    for (int p = A.ptr[i]; p < A.ptr[i + 1]; ++p) s += A.val[p] * x[A.col[p]];
    r[i] = b[i] - s;
  }
  // The temporary products live until the call returns, so the pointers taken from them stay valid
  // throughout measure_from.
  measure_from(A.m, A.n, b, r.data(), transposed_product(A, bv).data(),
               transposed_product(A, r).data(), report);
}

void measure_from(int m, int n, const double* b, const double* r, const double* atb,
                  const double* atr, Report* report) {
  const double nb = norm2(b, m);
  const double natb = norm2(atb, n);
  // A zero denominator becomes 1, so for b = 0 relres is the absolute ||r|| instead of a division
  // by zero.
  report->relres = norm2(r, m) / (nb == 0.0 ? 1.0 : nb);
  report->nrel = norm2(atr, n) / (natb == 0.0 ? 1.0 : natb);
}

void fail(int code, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  char buf[1024];
  // Messages longer than 1023 characters are cut, not overrun.
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  throw Error(code, buf);
}

double seconds_now() {
  using namespace std::chrono;
  // The clock's epoch is arbitrary; only differences between two calls mean anything.
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace core
}  // namespace vantra
