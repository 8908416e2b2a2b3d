// BA-GMRES without restarts on B A x = B b (n-dimensional), where B u is the
// iterate after nin NR-SOR sweeps on min ||u - A z||_2 from z = 0.
//
// Left preconditioning: the Krylov space is span{B b, (B A) B b, ...} in the
// space of x; every iteration forms x_k = V_k y_k and stops when
//     ||A^T (b - A x_k)||_2  <  tol * ||A^T b||_2
// (the true normal-equations residual, not the preconditioned one). There is
// no restart: the whole basis V is kept, so x_k minimises ||B b - B A x||_2
// over the full Krylov space.
#include <cmath>
#include <cstddef>
#include <ctime>

#include "nrsor/vantrasor.h"

extern "C" {
// Level-1 BLAS (Fortran calling convention).
void dcopy_(const int* n, const double* x, const int* incx, double* y, const int* incy);
void drotg_(double* a, double* b, double* c, double* s);
}

namespace {

using Index = std::ptrdiff_t;

double cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

// A twice, 1-based as passed: column j occupies positions jp[j-1] .. jp[j]-1,
// position p is element p-1 of ac / ia; likewise for the rows.
struct SparseForms {
  Index m;
  Index n;
  const double* ac;
  const int* ia;
  const int* jp;
  const double* ar;
  const int* ja;
  const int* ip;
};

// r = A z, by columns when m > n, by rows when m <= n (shorter outer loop).
void multiply(const SparseForms& A, const double* z, double* r) {
  if (A.m > A.n) {
    for (Index i = 0; i < A.m; ++i) r[i] = 0.0;
    for (Index j = 0; j < A.n; ++j) {
      const double zj = z[j];
      for (Index p = A.jp[j] - 1; p < A.jp[j + 1] - 1; ++p) r[A.ia[p] - 1] += A.ac[p] * zj;
    }
  } else {
    for (Index i = 0; i < A.m; ++i) {
      double s = 0.0;
      for (Index p = A.ip[i] - 1; p < A.ip[i + 1] - 1; ++p) s += A.ar[p] * z[A.ja[p] - 1];
      r[i] = s;
    }
  }
}

// w = A^T r, always by columns.
void multiply_transposed(const SparseForms& A, const double* r, double* w) {
  for (Index j = 0; j < A.n; ++j) {
    double s = 0.0;
    for (Index p = A.jp[j] - 1; p < A.jp[j + 1] - 1; ++p) s += A.ac[p] * r[A.ia[p] - 1];
    w[j] = s;
  }
}

// Sums of products in kLanes interleaved partial sums (entry j goes to lane
// j mod kLanes), added lane by lane at the end: a fixed order the compiler
// can vectorise, the same on every machine.
constexpr Index kLanes = 8;

double combine(const double* lane) {
  double s = 0.0;
  for (Index l = 0; l < kLanes; ++l) s += lane[l];
  return s;
}

// x . y
double dot_lanes(Index len, const double* __restrict x, const double* __restrict y) {
  double lane[kLanes] = {};
  Index j = 0;
  for (; j + kLanes <= len; j += kLanes)
    for (Index l = 0; l < kLanes; ++l) lane[l] += x[j + l] * y[j + l];
  for (Index l = 0; j < len; ++j, ++l) lane[l] += x[j] * y[j];
  return combine(lane);
}

// y += a x, then y . z, in one pass.
double axpy_dot_lanes(Index len, double a, const double* __restrict x, double* __restrict y,
                      const double* __restrict z) {
  double lane[kLanes] = {};
  Index j = 0;
  for (; j + kLanes <= len; j += kLanes)
    for (Index l = 0; l < kLanes; ++l) {
      y[j + l] += a * x[j + l];
      lane[l] += y[j + l] * z[j + l];
    }
  for (Index l = 0; j < len; ++j, ++l) {
    y[j] += a * x[j];
    lane[l] += y[j] * z[j];
  }
  return combine(lane);
}

// x = sum_l y_l v_l for l = 1..k (the columns of V, n apart), each entry
// summed in the order l = 1..k; four columns per pass over x, which keeps
// that order and reads x a quarter as often.
void combine_basis(Index n, Index k, const double* V, const double* y, double* __restrict x) {
  for (Index j = 0; j < n; ++j) x[j] = 0.0;
  Index l = 0;
  for (; l + 4 <= k; l += 4) {
    const double* v0 = V + l * n;
    const double* v1 = v0 + n;
    const double* v2 = v1 + n;
    const double* v3 = v2 + n;
    const double y0 = y[l], y1 = y[l + 1], y2 = y[l + 2], y3 = y[l + 3];
    for (Index j = 0; j < n; ++j) x[j] = (((x[j] + y0 * v0[j]) + y1 * v1[j]) + y2 * v2[j]) + y3 * v3[j];
  }
  for (; l < k; ++l) {
    const double* vl = V + l * n;
    const double yl = y[l];
    for (Index j = 0; j < n; ++j) x[j] += yl * vl[j];
  }
}

double norm2(Index len, const double* v) {
  double s = 0.0;
  for (Index i = 0; i < len; ++i) s += v[i] * v[i];
  return std::sqrt(s);
}

// z = B u: z = 0, r holds u on entry, then nin sweeps keeping r = u - A z.
// Sweep, column j = 1..n in order:  delta = dinv_j * omega * (a_j . r),
// z_j += delta, r -= a_j * delta. The update of r after the last column of
// the last sweep is never read and is skipped; r is garbage on return.
void apply_nrsor(const SparseForms& A, int nin, double omega, const double* dinv, double* r,
                 double* z) {
  for (Index j = 0; j < A.n; ++j) z[j] = 0.0;
  for (int sweep = 1; sweep <= nin; ++sweep) {
    const bool last_sweep = sweep == nin;
    for (Index j = 0; j < A.n; ++j) {
      const Index p0 = A.jp[j] - 1;
      const Index p1 = A.jp[j + 1] - 1;
      double d = 0.0;
      for (Index p = p0; p < p1; ++p) d += r[A.ia[p] - 1] * A.ac[p];
      const double delta = dinv[j] * omega * d;
      z[j] += delta;
      if (last_sweep && j == A.n - 1) break;
      for (Index p = p0; p < p1; ++p) r[A.ia[p] - 1] -= A.ac[p] * delta;
    }
  }
}

// CPU time split: `mark` is the end of the last charged interval; time up to
// the start of an application of B goes to touter, the application to tinner.
struct CpuClock {
  double* tinner;
  double* touter;
  double mark;

  template <class F>
  void inner(F&& f) {
    const double t1 = cpu_seconds();
    *touter += t1 - mark;
    f();
    const double t2 = cpu_seconds();
    *tinner += t2 - t1;
    mark = t2;
  }
  void finish() { *touter += cpu_seconds() - mark; }
};

// x = V_k y_k for an earlier iteration k (0: x = 0), from what the rotations
// left: the columns 1..k of H hold the triangular factor R_k (diagonal as
// reciprocals) and g(1:k) its right-hand side, neither touched by later steps.
void form_iterate(Index n, int k, Index ldh, const double* H, const double* g, const double* V,
                  double* y, double* x) {
  auto h = [H, ldh](Index i, Index l) { return H[(i - 1) + (l - 1) * ldh]; };
  for (Index i = k; i >= 1; --i) {
    double s = 0.0;
    for (Index l = i + 1; l <= k; ++l) s += h(i, l) * y[l - 1];
    y[i - 1] = (g[i - 1] - s) * h(i, i);
  }
  for (Index j = 0; j < n; ++j) x[j] = 0.0;
  for (Index l = 1; l <= k; ++l) {
    const double yl = y[l - 1];
    const double* vl = V + (l - 1) * n;
    for (Index j = 0; j < n; ++j) x[j] += yl * vl[j];
  }
}

}  // namespace

namespace vantra {
namespace nrsor {

int best_iterate(int kmax, const double* resnorm, double rhs_norm) {
  int best = kmax;
  double least = resnorm[kmax - 1];
  for (int k = kmax - 1; k >= 1; --k) {
    if (resnorm[k - 1] < least) {
      least = resnorm[k - 1];
      best = k;
    }
  }
  return rhs_norm < least ? 0 : best;
}

int column_reciprocals(int n, const double* AC, const int* JP, double* dinv) {
  for (Index j = 0; j < n; ++j) {
    double s = 0.0;
    for (Index p = JP[j] - 1; p < JP[j + 1] - 1; ++p) s += AC[p] * AC[p];
    dinv[j] = 1.0 / s;
    // infinite or NaN reciprocal: x * 0 is NaN for both, 0 otherwise
    if (dinv[j] * 0.0 != 0.0) return static_cast<int>(j + 1);
  }
  return 0;
}

bool normal_rhs(int n, const double* AC, const int* IA, const int* JP, const double* b, double* w) {
  bool nonzero = false;
  for (Index j = 0; j < n; ++j) {
    double s = 0.0;
    for (Index p = JP[j] - 1; p < JP[j + 1] - 1; ++p) s += AC[p] * b[IA[p] - 1];
    w[j] = s;
    if (s != 0.0) nonzero = true;
  }
  return nonzero;
}

}  // namespace nrsor
}  // namespace vantra

namespace vantra {
namespace nrsor {

void run(const int* m, const int* n, const double* AC, const int* IA, const int* JP,
         const double* AR, const int* JA, const int* IP, const double* b, const int* nin,
         const int* maxit, const double* tol, const double* omega, double* x, double* resnorm,
         int* iter, int* flag, double* tinner, double* touter, double* H, double* V, double* dinv,
         double* cs, double* g, double* r, double* sn, double* w, double* y,
         const StopHook* hook) {
  CpuClock clock{tinner, touter, cpu_seconds()};
  const SparseForms A{*m, *n, AC, IA, JP, AR, JA, IP};
  const Index nn = A.n;
  const int kmax = *maxit;
  const Index ldh = static_cast<Index>(kmax) + 1;
  // 1-based views of the Hessenberg matrix and the basis
  auto h = [H, ldh](Index i, Index k) -> double& { return H[(i - 1) + (k - 1) * ldh]; };
  auto v = [V, nn](Index k) { return V + (k - 1) * nn; };

  // dinv_j = 1/||a_j||^2; a degenerate column ends the call before anything else
  const int bad_column = vantra::nrsor::column_reciprocals(*n, AC, JP, dinv);
  if (bad_column != 0) {
    *flag = 2;
    *iter = bad_column;
    return;
  }

  // w = A^T b, theta = tol * ||A^T b||
  const bool rhs_nonzero = vantra::nrsor::normal_rhs(*n, AC, IA, JP, b, w);
  const double rhs_norm = norm2(nn, w);
  const double theta = *tol * rhs_norm;

  // v_1 = B b / beta
  const int one = 1;
  dcopy_(m, b, &one, r, &one);
  clock.inner([&] { apply_nrsor(A, *nin, *omega, dinv, r, v(1)); });
  const double beta = norm2(nn, v(1));
  if (kmax < 1) return;

  if (!rhs_nonzero) {
    // A^T b = 0: x = 0 solves the normal equations exactly
    for (Index j = 0; j < nn; ++j) x[j] = 0.0;
    *flag = 0;
    *iter = 0;
    clock.finish();
    return;
  }
  if (beta == 0.0) {
    // B b = 0 (nin = 0, omega = 0): the Krylov space is {0}, x stays 0
    for (Index j = 0; j < nn; ++j) x[j] = 0.0;
    for (Index k = 0; k < kmax; ++k) resnorm[k] = rhs_norm;
    *flag = 1;
    *iter = kmax;
    clock.finish();
    return;
  }
  {
    const double scale = 1.0 / beta;
    double* v1 = v(1);
    for (Index j = 0; j < nn; ++j) v1[j] *= scale;
  }
  g[0] = beta;

  for (Index k = 1; k <= kmax; ++k) {
    // w = B (A v_k)
    multiply(A, v(k), r);
    clock.inner([&] { apply_nrsor(A, *nin, *omega, dinv, r, w); });

    // modified Gram-Schmidt against v_1 .. v_k; the update of w by v_i and
    // the product with v_(i+1) share one pass over w
    const double w_norm = norm2(nn, w);
    double hik = dot_lanes(nn, w, v(1));
    for (Index i = 1; i <= k; ++i) {
      h(i, k) = hik;
      if (i < k) {
        hik = axpy_dot_lanes(nn, -hik, v(i), w, v(i + 1));
      } else {
        const double* vi = v(i);
        for (Index j = 0; j < nn; ++j) w[j] -= hik * vi[j];
      }
    }
    const double hnext = norm2(nn, w);
    h(k + 1, k) = hnext;
    // H(k+1,k) <= 1e-15 ||w|| (w before the orthogonalisation): the part of w
    // outside the basis is rounding noise, the Krylov space is invariant. Its
    // small problem is then solved exactly; when that iterate meets the test
    // it is the answer, otherwise the breakdown is reported (x keeping
    // x_(k-1)). The test is relative, so scaling A or b changes no decision.
    const bool invariant = (hnext <= 1e-15 * w_norm);
    if (!invariant) {
      const double scale = 1.0 / hnext;
      double* vk1 = v(k + 1);
      for (Index j = 0; j < nn; ++j) vk1[j] = w[j] * scale;
    }

    // earlier rotations on column k, then the one that zeroes H(k+1,k)
    for (Index i = 1; i < k; ++i) {
      const double hi = h(i, k);
      const double hi1 = h(i + 1, k);
      h(i, k) = cs[i - 1] * hi + sn[i - 1] * hi1;
      h(i + 1, k) = cs[i - 1] * hi1 - sn[i - 1] * hi;
    }
    drotg_(&h(k, k), &h(k + 1, k), &cs[k - 1], &sn[k - 1]);
    g[k] = -sn[k - 1] * g[k - 1];
    g[k - 1] = cs[k - 1] * g[k - 1];
    // the diagonal of the triangular factor holds reciprocals from here on
    h(k, k) = 1.0 / h(k, k);
    y[k - 1] = g[k - 1] * h(k, k);

    // back substitution R y = g(1:k)
    for (Index i = k - 1; i >= 1; --i) {
      double s = 0.0;
      for (Index l = i + 1; l <= k; ++l) s += h(i, l) * y[l - 1];
      y[i - 1] = (g[i - 1] - s) * h(i, i);
    }

    // x_k = sum_j y_j v_j, in order j = 1..k; after a breakdown the candidate
    // goes into the unused basis column v_(k+1), so x keeps x_(k-1).
    double* xk = invariant ? v(k + 1) : x;
    combine_basis(nn, k, V, y, xk);

    // resnorm_k = ||A^T (b - A x_k)||
    multiply(A, xk, r);
    for (Index i = 0; i < A.m; ++i) r[i] = b[i] - r[i];
    multiply_transposed(A, r, w);
    const double res = norm2(nn, w);

    if (invariant) {
      if (theta > res) {  // false for a non-finite candidate
        for (Index j = 0; j < nn; ++j) x[j] = xk[j];
        resnorm[k - 1] = res;
        *flag = 0;
        *iter = static_cast<int>(k);
      } else {
        *flag = 3;
        *iter = static_cast<int>(k - 2);
      }
      clock.finish();
      return;
    }
    resnorm[k - 1] = res;

    if (theta > resnorm[k - 1]) {
      *flag = 0;
      *iter = static_cast<int>(k);
      clock.finish();
      return;
    }
    if (hook != nullptr && k < kmax && hook->stop(hook->context, k, resnorm[k - 1])) {
      // stopped early: x becomes the iterate of smallest resnorm so far
      const int ki = static_cast<int>(k);
      const int best = vantra::nrsor::best_iterate(ki, resnorm, rhs_norm);
      if (best != ki) form_iterate(A.n, best, ldh, H, g, V, y, x);
      *flag = 4;
      *iter = ki;
      clock.finish();
      return;
    }
    if (k == kmax) {
      // The limit: x becomes the iterate of smallest resnorm (x_0 = 0 included).
      const int best = vantra::nrsor::best_iterate(kmax, resnorm, rhs_norm);
      if (best != kmax) form_iterate(A.n, best, ldh, H, g, V, y, x);
      *flag = 1;
      *iter = kmax;
      clock.finish();
      return;
    }
  }
}

}  // namespace nrsor
}  // namespace vantra

extern "C" void bagmres_(const int* m, const int* n, const int* /*nnz*/, const double* AC,
                         const int* IA, const int* JP, const double* AR, const int* JA,
                         const int* IP, const double* b, const int* nin, const int* maxit,
                         const double* tol, const double* omega, double* x, double* resnorm,
                         int* iter, int* flag, double* tinner, double* touter, double* H, double* V,
                         double* dinv, double* cs, double* g, double* r, double* sn, double* w,
                         double* y) {
  vantra::nrsor::run(m, n, AC, IA, JP, AR, JA, IP, b, nin, maxit, tol, omega, x, resnorm, iter,
                     flag, tinner, touter, H, V, dinv, cs, g, r, sn, w, y, nullptr);
}
