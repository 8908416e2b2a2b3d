// Restarted BA-GMRES for min ||b - A x||_2, A of size m x n (any shape).
//
// Left preconditioning: with an n x m map B, GMRES is applied to the square
// system B A x = B b in the n-dimensional space. Plain instance: B = A^T (the
// normal equations, solved without forming A^T A); preconditioned instances:
// B z = M.Bsolve(C, z) with C the compressed-column form of A. A restart hands
// the iterate of the finished cycle to the next one as its x0; the basis and
// the rotations start afresh.
//
// Inside a cycle the test uses the residual estimate of the rotations, and the
// true preconditioned residual is formed only at the end of a cycle:
//
//     step i:      stop when  rho = |s_{i+1}| / nb  <  tol
//     cycle end:   stop when  rho = ||B (b - A x)||_2 / nb  <  tol
//     nb = ||B b||_2  (1.0 when ||B b||_2 = 0).
//
// Outcomes (return value, iterations, tol, x):
//   initial rho < tol        0, 0,         initial rho,                x unchanged
//   converged in step j      0, j,         rotation estimate,          x + V y
//   converged at cycle end   0, j,         true rho of the new iterate, updated
//   breakdown in step j      (|H(i+1,i)| < 1e-15: the Krylov space is invariant)
//     the small problem over the invariant space is solved exactly:
//     z = V y over v_0 .. v_i, rho its rotation estimate |s_{i+1}| / nb;
//       0, j, rho, x + z              when rho < tol (the exact solution found)
//       1, j, rho, the better of x + z and the step before otherwise
//     (the projected operator singular there: 1, j, the last rho computed,
//      x + V y over the steps before); x and tol always belong together
//   limit exhausted          1, limit + 1, rho of the last cycle end,  last iterate
//     (a limit below 1 gives 1 and the initial rho with x unchanged)
//   restart < 1              1, 1,         initial rho,                x unchanged
//     (a cycle could take no step; checked after the initial test)
//   r = 0 at a cycle start   1, j,         0,                      x unchanged
//     (tol <= 0 or NaN: x is exact but the test cannot hold; j the next step)
//   Norms are vector_norm: sqrt(v.v), rescaled only when that under- or overflows.
// time receives the elapsed seconds of the call on every exit, read from a
// millisecond clock.
//
// Each step costs one product with A, one application of B and i + 1 dot
// products; B b is applied once per call.
#ifndef VANTRA_SOLVERS_GMRESBA_H
#define VANTRA_SOLVERS_GMRESBA_H

#include <cmath>
#include <vector>

#include "mv/mv.h"
#include "solvers/givens.h"
#include "solvers/gmres_common.h"
#include "sparse/vantramat.h"

namespace vantra {
namespace gmres_detail {

// The BA-GMRES loop over a map applyB (z -> B z).
//   in:  A, b, applyB, restart, iterations (limit), tol
//   out: x, iterations, tol, time
//   work: H ((restart + 1) x restart, supplied by the caller)
template <class Matrix, class Vector, class Map, class HMatrix, class Real>
int ba_gmres(const Matrix& A, Vector& x, const Vector& b, const Map& applyB, HMatrix& H,
             int restart, int& iterations, Real& tol, Real& time, long long t0) {
  const SolverExit<Real> out{tol, iterations, time, t0};
  const int limit = iterations;
  const int n = x.size();

  // r = B (b - A x); beta = ||r||; nb = ||B b||; rho = beta / nb.
  Vector r = applyB(b - A * x);
  Real beta = vector_norm(r);
  Real nb = vector_norm(applyB(b));
  if (nb == 0.0) nb = 1.0;
  Real rho = beta / nb;

  if (rho < tol) return out.leave(0, rho, 0);
  if (restart < 1) return out.leave(1, rho, 1);

  // Work storage of the call. The basis grows only as far as the steps go, so
  // a long restart length costs memory only for the vectors actually used.
  const int kcap = cycle_capacity(restart, limit);
  Vector s, cs, sn;  // rotations, grown with the steps (grow_rotations)
  Vector z(n, 0.0);  // z = V y
  Vector w;
  std::vector<Vector> v;
  v.reserve(basis_reserve(kcap, n));

  long long j = 1;
  while (j <= limit) {
    // r = 0 exactly (only a tolerance of 0 or NaN gets here): x solves the
    // preconditioned problem and no basis vector can be formed; x is returned
    // unchanged.
    if (beta == 0.0) return out.leave(1, rho, j);

    // v_0 = r / beta; s = beta e_1.
    grow_rotations(s, cs, sn, 2, kcap);
    start_cycle(v, s, r, beta);

    int i = 0;
    for (; i < restart && j <= limit; ++i, ++j) {
      grow_rotations(s, cs, sn, static_cast<long long>(i) + 2, kcap);
      // w = B (A v_i)
      w = applyB(A * v[i]);

      // Modified Gram-Schmidt against v_0 .. v_i; H(i+1, i) = ||w||.
      orthogonalise(w, v, H, i);

      if (is_breakdown(H, i)) {
        // Breakdown: rho estimates the iterate of the steps before this one.
        // Column i still yields the solution over the invariant space, unless
        // the projected operator is singular there.
        int ret = 1;
        bool done = false;
        Vector s_before(s);
        if (rotate_column(H, s, cs, sn, i)) {
          const Real rho_b = std::fabs(s[i + 1]) / nb;
          Update(z, i, H, s, v.data());
          if (std::isfinite(rho_b) && rho_b < rho && all_finite(z)) {
            x += z;
            rho = rho_b;
            if (rho < tol) ret = 0;
            done = true;
          }
        }
        if (!done && i > 0) {
          Update(z, i - 1, H, s_before, v.data());
          x += z;
        }
        return out.leave(ret, rho, j);
      }

      // v_{i+1} = w / H(i+1, i)
      extend_basis(v, w, H(i + 1, i), i);

      // Rotate the new column and the right-hand side.
      rotate_column(H, s, cs, sn, i);

      // Residual estimate of the rotations.
      rho = std::fabs(s[i + 1]) / nb;
      if (rho < tol) {
        Update(z, i, H, s, v.data());
        x += z;
        return out.leave(0, rho, j);
      }
    }

    // End of the cycle (i >= 1 steps were taken): x = x + V y and the true
    // preconditioned residual of the new iterate.
    Update(z, i - 1, H, s, v.data());
    x += z;
    r = applyB(b - A * x);
    beta = vector_norm(r);
    rho = beta / nb;
    if (rho < tol) return out.leave(0, rho, j);
  }

  return out.leave(1, rho, j);
}

}  // namespace gmres_detail
}  // namespace vantra

// Plain BA-GMRES: B = A^T.
template <class Matrix, class Vector, class HMatrix, class Real>
int GMRESBA(const Matrix& A, Vector& x, const Vector& b, HMatrix& H, int& restart,
            int& iterations, Real& tol, Real& time) {
  const long long t0 = vantra::gmres_detail::millisecond_clock();
  const vantra::gmres_detail::TransposeMap<Matrix> applyB{A};
  return vantra::gmres_detail::ba_gmres(A, x, b, applyB, H, restart, iterations, tol, time, t0);
}

// Preconditioned BA-GMRES: B z = M.Bsolve(C, z), C = A in compressed columns.
template <class Matrix, class Vector, class Preconditioner, class HMatrix, class Real>
int GMRESBA(const Matrix& A, Vector& x, const Vector& b, const Preconditioner& M, HMatrix& H,
            int& restart, int& iterations, Real& tol, Real& time) {
  const long long t0 = vantra::gmres_detail::millisecond_clock();
  const CompCol_Mat_double C(A);
  const vantra::gmres_detail::BsolveMap<Preconditioner> applyB{M, C};
  return vantra::gmres_detail::ba_gmres(A, x, b, applyB, H, restart, iterations, tol, time, t0);
}

#endif
