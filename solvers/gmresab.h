// Restarted AB-GMRES for min ||b - A x||_2, A of size m x n (any shape).
//
// Right preconditioning: with an n x m map B, GMRES minimises ||r0 - A B u||
// over the Krylov space K_k(A B, r0) in the m-dimensional space and returns
// x = x0 + B u. Plain instance: B = A^T; preconditioned instances: B z =
// M.Bsolve(C, z) with C the compressed-column form of A. A restart hands the
// iterate of the finished cycle to the next one as its x0; the basis and the
// rotations start afresh.
//
// Every step forms the candidate iterate x + B u and its true residual r:
//
//     converged      when  relres = ||r||_2 / ||b||_2  <  tol
//     least_squares  when  nrel = ||A^T r||_2 / ||A^T b||_2  <  tol
//                     and  ||A^T r||_2  <=  tol ||A||_F ||r||_2
//                          or relres fell by less than 5 % in 10 steps
//
// (or the measure is 0; 1.0 replaces a zero denominator). The second test is
// the one an inconsistent problem can meet: its least-squares solution keeps
// ||r|| away from 0. Its second half asks r to be orthogonal to the range of
// A to the tolerance, as an inconsistent residual becomes, or relres to have
// stalled; a consistent problem whose residual still falls goes on to meet
// the first test. It is evaluated when relres decreased by less than half in
// the step (an iterate approaching an inconsistent solution), which costs one
// product with A^T.
//
// Outcomes (return value 0 for converged and least_squares, 1 otherwise;
// iterations; tol = relres of x; x):
//   initial test met          converged or least_squares, 0
//   step j meets a test       converged or least_squares, j
//   breakdown in step j       (H(i+1,i) <= 1e-15 ||A B v_i||: invariant space)
//     the least-squares problem over the invariant space is solved exactly;
//     its iterate is judged by the tests, breakdown when it meets neither
//   true residual growing     stagnation: five steps in a row whose relres is
//     above the best one while the rotations' estimate is below half of it
//     (the small problem is solved, rounding errors are not)
//   limit exhausted           limit, limit + 1     (limit < 1: 1, x unchanged)
//   restart < 1               limit, 1             x unchanged
//   report's time limit or progress callback after step j: time_limit / stopped, j
// Every outcome that is not converged returns the iterate of smallest relres
// among x0 and those formed (best_iterate when that is not the last one).
// Norms are vector_norm: sqrt(v.v), rescaled only when that under- or overflows.
// time receives the elapsed seconds of the call, read from a millisecond clock
// (0.0 on the first exit of the preconditioned template).
//
// Each step costs two products with A, two applications of B, one Update and
// i + 1 dot products.
//
// With looks (the automatic solver's stages), a step costs one product with
// A, one application of B and its Gram-Schmidt step; the candidate, its true
// residual and the tests are formed only at a look: when the rotations'
// estimate of relres is below a trigger, every kLookEvery steps, at the end
// of a cycle or of the limit, and when the caller or the time limit stops
// the solve. The trigger starts at tol; after a look whose true relres fails
// the test it is lowered to where the ratio of estimate and truth would meet
// it (at least halved), and stagnation is declared when it falls to rounding
// level. The history holds the estimates, and the stall test compares relres
// with the estimate 10 steps before. The outcomes are those above, the
// stagnation of departed looks counted in looks.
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

// Steps between two looks of AB-GMRES with looks.
constexpr int kLookEvery = 8;

// The AB-GMRES loop over a map applyB (z -> B z).
//   in:  A, b, applyB, restart, iterations (limit), tol
//   out: x, iterations, tol, time, report (when not null)
//   work: H ((restart + 1) x restart, supplied by the caller)
//   looks: form the candidate and its true residual only at a look (below),
//          not at every step
template <class Matrix, class Vector, class Map, class HMatrix, class Real>
int ab_gmres(const Matrix& A, Vector& x, const Vector& b, const Map& applyB, HMatrix& H,
             int restart, int& iterations, Real& tol, Real& time, long long t0,
             bool untimed_first_exit, SolveReport* report, bool looks = false) {
  const SolverExit<Real> out{tol, iterations, time, t0};
  const int limit = iterations;
  const int m = b.size();
  const int n = x.size();
  const Real target = tol;

  // r = b - A x; rho = ||r|| / nb; nrel = ||A^T r|| / natb.
  Vector r = b - A * x;
  Real beta = vector_norm(r);
  const Real nb = measure_scale(b);
  const Real natb = n > 0 ? measure_scale(A.trans_mult(b)) : 1.0;
  Real rho = beta / nb;

  // The best iterate so far (smallest relres).
  Vector best(x);
  Real best_rho = rho;
  Real rho_x = rho;  // relres of x
  auto finish = [&](Outcome o, long long j) {
    if (!is_converged(o) && best_rho < rho_x) {
      assign(x, best);
      rho_x = best_rho;
      o = Outcome::BestIterate;
    }
    return out.finish(report, o, rho_x, j);
  };
  // The measure of a step; true when a time limit or the caller stops the
  // solve after it (*why says which).
  Outcome why = Outcome::Limit;
  auto record = [&](Real value) { return report != nullptr && report->record(value, &why); };
  // The tests for a candidate of residual rc (relres rho_c); `check_normal`
  // asks for the least-squares test as well. Limit means neither holds.
  const Real norm_a = frobenius_norm(A);
  // relres of the last kStallSteps candidates (a ring), for the stall test:
  // relres fell by less than 5 % over that many steps.
  constexpr int kStallSteps = 10;
  Real recent[kStallSteps];
  long long candidates = 0;
  auto stalled = [&](Real rho_c) {
    return candidates > kStallSteps && rho_c > 0.95 * recent[candidates % kStallSteps];
  };
  auto judge = [&](const Vector& rc, Real rho_c, bool check_normal) {
    if (meets(rho_c, target)) return Outcome::Converged;
    if (check_normal && n > 0) {
      const Real atr = vector_norm(A.trans_mult(rc));
      if (meets(atr / natb, target) &&
          (atr <= target * norm_a * (rho_c * nb) || stalled(rho_c)))
        return Outcome::LeastSquares;
    }
    return Outcome::Limit;
  };

  {
    const Outcome o = judge(r, rho, true);
    if (is_converged(o)) {
      if (report != nullptr) {
        report->outcome = o;
        report->iterations = 0;
      }
      return untimed_first_exit ? out.leave_untimed(0, rho, 0) : out.leave(0, rho, 0);
    }
  }
  if (restart < 1) return finish(Outcome::Limit, 1);

  // Work storage of the call. The basis grows only as far as the steps go, so
  // a long restart length costs memory only for the vectors actually used.
  const int kcap = cycle_capacity(restart, limit);
  Vector s, cs, sn;         // rotations, grown with the steps (grow_rotations)
  Vector u(m, 0.0);         // u = V y of the current step
  Vector xc(x);             // candidate iterate x + B u
  Vector w;
  std::vector<Vector> v;
  BasisCharge basis_charge;
  v.reserve(basis_reserve(kcap, m));
  int departed = 0;  // steps in a row whose true residual left the estimate
  // With looks: the trigger of the estimate (lowered after a look that
  // fails the tests) and the steps since the last look.
  Real trigger = target;
  int since_look = 0;

  long long j = 1;
  while (j <= limit) {
    // v_0 = r / beta; s = beta e_1 (beta > 0: r = 0 meets the first test).
    grow_rotations(s, cs, sn, 2, kcap);
    start_cycle(v, s, r, beta);

    for (int i = 0; i < restart && j <= limit; ++i, ++j) {
      grow_rotations(s, cs, sn, static_cast<long long>(i) + 2, kcap);
      // w = A (B v_i)
      w = A * applyB(v[i]);

      // Modified Gram-Schmidt against v_0 .. v_i; H(i+1, i) = ||w||.
      const Real w_norm = orthogonalise(w, v, H, i);

      if (is_breakdown(H, i, w_norm)) {
        // Column i yields the solution over the invariant space, unless the
        // projected operator is singular there; xc is then the step before.
        if (rotate_column(H, s, cs, sn, i)) {
          Update(u, i, H, s, v.data());
          const Vector xb = x + applyB(u);
          if (all_finite(xb)) xc = xb;
        }
        x = xc;
        r = b - A * x;
        rho_x = vector_norm(r) / nb;
        record(rho_x);
        if (rho_x < best_rho) {
          assign(best, x);
          best_rho = rho_x;
        }
        const Outcome o = judge(r, rho_x, true);
        return finish(is_converged(o) ? o : Outcome::Breakdown, j);
      }

      // v_{i+1} = w / H(i+1, i)
      extend_basis(v, w, H(i + 1, i), i, &basis_charge);

      // Rotate the new column and the right-hand side.
      rotate_column(H, s, cs, sn, i);

      // With looks, the step's history entry is the rotations' estimate of
      // relres, and the candidate is formed only at a look: when the
      // estimate is below the trigger, every kLookEvery steps (where an
      // inconsistent problem meets the least-squares test), at the end of a
      // cycle or of the limit, and when the caller or the time limit stops
      // the solve.
      bool halted = false;
      const Real estimate = std::fabs(s[i + 1]) / nb;
      if (looks) {
        halted = record(estimate);
        const bool due = !(estimate >= trigger) || ++since_look >= kLookEvery ||
                         i + 1 == restart || j == limit || halted;
        if (!due) {
          recent[candidates % kStallSteps] = estimate;
          ++candidates;
          continue;
        }
        since_look = 0;
      }

      // Candidate iterate xc = x + B u and its true residual.
      Update(u, i, H, s, v.data());
      const Vector Bu = applyB(u);
      for (int k = 0; k < n; ++k) xc[k] = x[k] + Bu[k];
      r = b - A * xc;
      const Real rho_prev = rho;
      rho = vector_norm(r) / nb;
      if (!looks) halted = record(rho);

      const Outcome o = judge(r, rho, !(rho < 0.5 * rho_prev));
      recent[candidates % kStallSteps] = looks ? estimate : rho;
      ++candidates;
      if (is_converged(o) || halted) {
        x = xc;
        rho_x = rho;
        return finish(is_converged(o) ? o : why, j);
      }
      if (looks) {
        // The trigger where the ratio of estimate and true relres would
        // meet the test, at least halved, when the estimate had met it.
        if (estimate < trigger) {
          trigger = lowered_trigger(trigger, target, estimate, rho);
          if (!(trigger > kTriggerFloor)) {
            // finish keeps the best iterate when xc is not it.
            x = xc;
            rho_x = rho;
            return finish(Outcome::Stagnation, j);
          }
        }
      }
      if (rho < best_rho) {
        assign(best, xc);
        best_rho = rho;
        departed = 0;
      } else if (std::fabs(s[i + 1]) / nb < 0.5 * rho) {
        if (++departed >= 5) {
          x = xc;
          rho_x = rho;
          return finish(Outcome::Stagnation, j);
        }
      } else {
        departed = 0;
      }
    }

    // End of the cycle (at least one step was taken): x = x + B u with u of
    // the last step. The candidate of that step is exactly this iterate and
    // r = b - A xc its residual, so neither is formed again.
    x = xc;
    beta = vector_norm(r);
    rho_x = rho = beta / nb;
  }

  return finish(Outcome::Limit, j);
}

}  // namespace gmres_detail

// AB-GMRES with a report: B = A^T, or B z = M.Bsolve(C, z).
template <class Matrix, class Vector, class HMatrix, class Real>
int gmres_ab(const Matrix& A, Vector& x, const Vector& b, HMatrix& H, int& restart,
             int& iterations, Real& tol, Real& time, SolveReport* report) {
  const long long t0 = gmres_detail::millisecond_clock();
  const gmres_detail::TransposeMap<Matrix> applyB{A};
  return gmres_detail::ab_gmres(A, x, b, applyB, H, restart, iterations, tol, time, t0, false,
                                report);
}
template <class Matrix, class Vector, class Preconditioner, class HMatrix, class Real>
int gmres_ab(const Matrix& A, Vector& x, const Vector& b, const Preconditioner& M, HMatrix& H,
             int& restart, int& iterations, Real& tol, Real& time, SolveReport* report) {
  const long long t0 = gmres_detail::millisecond_clock();
  const CompCol_Mat_double C(A);
  const gmres_detail::BsolveMap<Preconditioner> applyB{M, C};
  return gmres_detail::ab_gmres(A, x, b, applyB, H, restart, iterations, tol, time, t0, true,
                                report);
}

}  // namespace vantra

// Plain AB-GMRES: B = A^T.
template <class Matrix, class Vector, class HMatrix, class Real>
int GMRESAB(const Matrix& A, Vector& x, const Vector& b, HMatrix& H, int& restart,
            int& iterations, Real& tol, Real& time) {
  return vantra::gmres_ab(A, x, b, H, restart, iterations, tol, time, nullptr);
}

// Preconditioned AB-GMRES: B z = M.Bsolve(C, z), C = A in compressed columns.
template <class Matrix, class Vector, class Preconditioner, class HMatrix, class Real>
int GMRESAB(const Matrix& A, Vector& x, const Vector& b, const Preconditioner& M, HMatrix& H,
            int& restart, int& iterations, Real& tol, Real& time) {
  return vantra::gmres_ab(A, x, b, M, H, restart, iterations, tol, time, nullptr);
}

#endif
