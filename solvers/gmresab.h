// Restarted AB-GMRES for min ||b - A x||_2, A of size m x n (any shape).
//
// Right preconditioning: with an n x m map B, GMRES minimises ||r0 - A B u||
// over the Krylov space K_k(A B, r0) in the m-dimensional space and returns
// x = x0 + B u. Plain instance: B = A^T; preconditioned instances: B z =
// M.Bsolve(C, z) with C the compressed-column form of A. A restart hands the
// iterate of the finished cycle to the next one as its x0; the basis and the
// rotations start afresh.
//
// Every step forms the candidate iterate and tests its true residual:
//
//     stop when  rho = ||b - A (x + B u)||_2 / nb  <  tol,
//     nb = ||b||_2  (1.0 when ||b||_2 = 0).
//
// Outcomes (return value, iterations, tol, x):
//   initial rho < tol        0, 0,         initial rho,            x unchanged
//   converged in step j      0, j,         rho of that step,       x + B u
//   converged at cycle end   0, j,         rho of the new iterate, updated
//   breakdown in step j      (|H(i+1,i)| < 1e-15: the Krylov space is invariant)
//     the least-squares problem over the invariant space is solved exactly:
//     x = x + B u with u over v_0 .. v_i, and rho its true residual;
//       0, j, rho, that iterate       when rho < tol (the exact solution found)
//       1, j, rho, the better of that iterate and the step before otherwise
//     (the projected operator singular there: 1, j, rho of the step before,
//      its iterate); x and tol always belong together
//   limit exhausted          1, limit + 1, rho of the last cycle end, last iterate
//     (a limit below 1 gives 1 and the initial rho with x unchanged)
//   restart < 1              1, 1,         initial rho,            x unchanged
//     (a cycle could take no step; checked after the initial test)
//   r = 0 at a cycle start   1, j,         0,                      x unchanged
//     (tol <= 0 or NaN: x is exact but the test cannot hold; j the next step)
//   Norms are vector_norm: sqrt(v.v), rescaled only when that under- or overflows.
// time receives the elapsed seconds of the call, read from a millisecond clock
// (0.0 on the first exit of the preconditioned template).
//
// Each step costs two products with A, two applications of B, one Update and
// i + 1 dot products.
#ifndef VANTRA_SOLVERS_GMRESAB_H
#define VANTRA_SOLVERS_GMRESAB_H

#include <cmath>
#include <vector>

#include "mv/mv.h"
#include "solvers/givens.h"
#include "solvers/gmres_common.h"
#include "sparse/vantramat.h"

namespace vantra {
namespace gmres_detail {

// The AB-GMRES loop over a map applyB (z -> B z).
//   in:  A, b, applyB, restart, iterations (limit), tol
//   out: x, iterations, tol, time
//   work: H ((restart + 1) x restart, supplied by the caller)
template <class Matrix, class Vector, class Map, class HMatrix, class Real>
int ab_gmres(const Matrix& A, Vector& x, const Vector& b, const Map& applyB, HMatrix& H,
             int restart, int& iterations, Real& tol, Real& time, long long t0,
             bool untimed_first_exit) {
  const SolverExit<Real> out{tol, iterations, time, t0};
  const int limit = iterations;
  const int m = b.size();

  // r = b - A x; beta = ||r||; rho = beta / nb.
  Vector r = b - A * x;
  Real beta = vector_norm(r);
  Real nb = vector_norm(b);
  if (nb == 0.0) nb = 1.0;
  Real rho = beta / nb;

  if (rho < tol) return untimed_first_exit ? out.leave_untimed(0, rho, 0) : out.leave(0, rho, 0);
  if (restart < 1) return out.leave(1, rho, 1);

  // Work storage of the call. The basis grows only as far as the steps go, so
  // a long restart length costs memory only for the vectors actually used.
  const int kcap = cycle_capacity(restart, limit);
  Vector s, cs, sn;         // rotations, grown with the steps (grow_rotations)
  Vector u(m, 0.0);         // u = V y of the current step
  Vector xc(x);             // candidate iterate x + B u
  Vector w;
  std::vector<Vector> v;
  v.reserve(basis_reserve(kcap, m));

  long long j = 1;
  while (j <= limit) {
    // r = 0 exactly (only a tolerance of 0 or NaN gets here): x solves the
    // problem and no basis vector can be formed; x is returned unchanged.
    if (beta == 0.0) return out.leave(1, rho, j);

    // v_0 = r / beta; s = beta e_1.
    grow_rotations(s, cs, sn, 2, kcap);
    start_cycle(v, s, r, beta);

    for (int i = 0; i < restart && j <= limit; ++i, ++j) {
      grow_rotations(s, cs, sn, static_cast<long long>(i) + 2, kcap);
      // w = A (B v_i)
      w = A * applyB(v[i]);

      // Modified Gram-Schmidt against v_0 .. v_i; H(i+1, i) = ||w||.
      orthogonalise(w, v, H, i);

      if (is_breakdown(H, i)) {
        // Breakdown: xc and rho are the previous step's candidate (or the
        // cycle start) and its residual. Column i still yields the solution
        // over the invariant space, unless the projected operator is singular.
        int ret = 1;
        if (rotate_column(H, s, cs, sn, i)) {
          Update(u, i, H, s, v.data());
          const Vector Bu = applyB(u);
          Vector xb(x);
          for (int k = 0; k < static_cast<int>(xb.size()); ++k) xb[k] = x[k] + Bu[k];
          const Real rho_b = vector_norm(b - A * xb) / nb;
          if (std::isfinite(rho_b) && rho_b < rho && all_finite(xb)) {
            xc = xb;
            rho = rho_b;
            if (rho < tol) ret = 0;
          }
        }
        x = xc;
        return out.leave(ret, rho, j);
      }

      // v_{i+1} = w / H(i+1, i)
      extend_basis(v, w, H(i + 1, i), i);

      // Rotate the new column and the right-hand side.
      rotate_column(H, s, cs, sn, i);

      // Candidate iterate xc = x + B u and its true residual.
      Update(u, i, H, s, v.data());
      const Vector Bu = applyB(u);
      for (int k = 0; k < static_cast<int>(xc.size()); ++k) xc[k] = x[k] + Bu[k];
      r = b - A * xc;
      rho = vector_norm(r) / nb;

      if (rho < tol) {
        x = xc;
        return out.leave(0, rho, j);
      }
    }

    // End of the cycle (at least one step was taken): x = x + B u with u of
    // the last step. The candidate of that step is exactly this iterate and
    // r = b - A xc its residual, so neither is formed again.
    x = xc;
    beta = vector_norm(r);
    rho = beta / nb;
    if (rho < tol) return out.leave(0, rho, j);
  }

  return out.leave(1, rho, j);
}

}  // namespace gmres_detail
}  // namespace vantra

// Plain AB-GMRES: B = A^T.
template <class Matrix, class Vector, class HMatrix, class Real>
int GMRESAB(const Matrix& A, Vector& x, const Vector& b, HMatrix& H, int& restart,
            int& iterations, Real& tol, Real& time) {
  const long long t0 = vantra::gmres_detail::millisecond_clock();
  const vantra::gmres_detail::TransposeMap<Matrix> applyB{A};
  return vantra::gmres_detail::ab_gmres(A, x, b, applyB, H, restart, iterations, tol, time, t0,
                                        false);
}

// Preconditioned AB-GMRES: B z = M.Bsolve(C, z), C = A in compressed columns.
template <class Matrix, class Vector, class Preconditioner, class HMatrix, class Real>
int GMRESAB(const Matrix& A, Vector& x, const Vector& b, const Preconditioner& M, HMatrix& H,
            int& restart, int& iterations, Real& tol, Real& time) {
  const long long t0 = vantra::gmres_detail::millisecond_clock();
  const CompCol_Mat_double C(A);
  const vantra::gmres_detail::BsolveMap<Preconditioner> applyB{M, C};
  return vantra::gmres_detail::ab_gmres(A, x, b, applyB, H, restart, iterations, tol, time, t0,
                                        true);
}

#endif
