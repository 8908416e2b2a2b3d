// Restarted BA-GMRES for min ||b - A x||_2, A of size m x n (any shape).
//
// Left preconditioning: with an n x m map B, GMRES is applied to the square
// system B A x = B b in the n-dimensional space. Plain instance: B = A^T (the
// normal equations, solved without forming A^T A); preconditioned instances:
// B z = M.Bsolve(C, z) with C the compressed-column form of A. A restart hands
// the iterate of the finished cycle to the next one as its x0; the basis and
// the rotations start afresh.
//
// The solution is judged on the true least-squares measure of the iterate:
//
//     converged when  nrel = ||A^T (b - A x)||_2 / ||A^T b||_2  <  tol
//
// (or nrel = 0). The preconditioned measure rho = ||B (b - A x)||_2 / nb,
// nb = ||B b||_2, is the cheap trigger: inside a cycle the rotations estimate
// it, and x is formed only when the estimate falls below the trigger level or
// at the end of a cycle. When the trigger holds but nrel does not, the solve
// goes on from that x as a restart, with the trigger lowered to where the
// observed ratio nrel / rho would meet the test; when the trigger would fall
// to rounding level (or three such restarts gain nothing) B r cannot be made
// smaller while A^T r stays large, and the solve stops (stagnation for
// B = A^T, a preconditioner that lost rank otherwise). For B = A^T the two
// measures coincide and rho is nrel. (1.0 replaces a zero norm in either
// denominator.)
//
// Outcomes (return value 0 for converged, 1 otherwise; iterations; tol = the
// last rho, an estimate when the trigger stopped the solve; x):
//   initial nrel < tol        converged, 0
//   trigger in step j         converged, j          when nrel of the new x < tol
//   cycle end                 converged, j          (one more than the steps taken)
//   breakdown in step j       (H(i+1,i) <= 1e-15 ||B A v_i||: invariant space)
//     the small problem over the invariant space is solved exactly; converged
//     when that x meets the test, otherwise stagnation / preconditioner_rank
//     when it solves the preconditioned problem, breakdown when not
//   limit exhausted           limit, limit + 1     (limit < 1: 1, x unchanged)
//   restart < 1               limit, 1             x unchanged
//   B r = 0 at a cycle start  stagnation / preconditioner_rank, j
//   report's time limit or progress callback after step j:
//                             time_limit / stopped, j  (x formed as at a cycle end)
// Every outcome that is not converged returns the iterate of smallest nrel
// among x0 and those formed (best_iterate when that is not the last one).
// Norms are vector_norm: sqrt(v.v), rescaled only when that under- or overflows.
// time receives the elapsed seconds of the call on every exit.
//
// Each step costs one product with A, one application of B and i + 1 dot
// products; B b and A^T b are formed once per call, and every formed x costs
// one product with A, one with A^T and one application of B (for a map that
// scales A^T u, the product with A^T serves both).
#ifndef VANTRA_SOLVERS_GMRESBA_H
#define VANTRA_SOLVERS_GMRESBA_H

#include <cmath>
#include <utility>
#include <vector>

#include "mv/mv.h"
#include "solvers/givens.h"
#include "solvers/gmres_common.h"
#include "sparse/vantramat.h"

namespace vantra {
namespace gmres_detail {

// The BA-GMRES loop over a map applyB (z -> B z).
//   in:  A, b, applyB, restart, iterations (limit), tol, keep_cycle
//   out: x, iterations, tol, time, report (when not null)
//   work: H ((restart + 1) x restart, supplied by the caller)
// keep_cycle (preconditioned maps only): when the trigger holds, the true
// measure of x + V y is looked at without ending the cycle; if it does not
// meet the test, the trigger is lowered as after a restart but the cycle goes
// on with its basis (a restart would lose it). Each cycle then starts with
// the trigger where the ratio nrel / rho at its x would meet the test, raised
// when the true measure is ahead. Off, the trigger starts at tol and always
// ends the cycle (the commands' behaviour).
template <class Matrix, class Vector, class Map, class HMatrix, class Real>
int ba_gmres(const Matrix& A, Vector& x, const Vector& b, const Map& applyB, HMatrix& H,
             int restart, int& iterations, Real& tol, Real& time, long long t0,
             SolveReport* report, bool keep_cycle = false) {
  const SolverExit<Real> out{tol, iterations, time, t0};
  const int limit = iterations;
  const int n = x.size();
  const Real target = tol;
  const bool plain = Map::is_transpose;
  const Outcome stuck = plain ? Outcome::Stagnation : Outcome::PreconditionerRank;

  // nb = ||B b||; natb = ||A^T b|| (nb itself for B = A^T). A map that
  // scales A^T u takes both from one product with A^T.
  constexpr bool shared = ScalesNormal<Map>::value;
  Real nb = 1.0, natb = 1.0;
  Vector atb;  // A^T b (a map that scales A^T u)
  if constexpr (shared) {
    atb = A.trans_mult(b);
    natb = measure_scale(atb);
    nb = measure_scale(applyB.from_normal(atb));
  } else {
    nb = measure_scale(applyB(b));
    natb = plain ? nb : measure_scale(A.trans_mult(b));
  }
  // The measures of x, from one residual b - A x: r = B (b - A x),
  // beta = ||r||, rho = beta / nb, and nrel (rho itself for B = A^T).
  Vector r;
  Real beta = 0.0, rho = 0.0, nrel = 0.0;
  // The same from g = A^T (b - A x), for a map that scales A^T u (passed
  // in, so the body is compiled only for such maps).
  auto measure_normal = [&](const auto& map, Vector g) {
    nrel = vector_norm(g) / natb;
    r = map.from_normal(std::move(g));
    beta = vector_norm(r);
    rho = beta / nb;
  };
  auto measure_x = [&]() {
    const Vector residual = b - A * x;
    if constexpr (shared) {
      measure_normal(applyB, A.trans_mult(residual));
    } else {
      r = applyB(residual);
      beta = vector_norm(r);
      rho = beta / nb;
      nrel = plain ? rho : normal_measure(A, residual, natb);
    }
  };
  // From x0 = 0 the residual is b exactly (A 0 sums zeros), so A^T b serves.
  if constexpr (shared) {
    if (vector_norm(x) == 0.0)
      measure_normal(applyB, std::move(atb));
    else
      measure_x();
  } else {
    measure_x();
  }

  // The best iterate so far (smallest nrel), with its rho.
  Vector best(x);
  Real best_nrel = nrel, best_rho = rho;
  auto keep_if_best = [&]() {
    if (nrel < best_nrel) {
      assign(best, x);
      best_nrel = nrel;
      best_rho = rho;
    }
  };
  auto finish = [&](Outcome o, Real rho_out, long long j) {
    if (!is_converged(o) && best_nrel < nrel) {
      assign(x, best);
      rho_out = best_rho;
      o = Outcome::BestIterate;
    }
    return out.finish(report, o, rho_out, j);
  };
  // The measure of a step; true when a time limit or the caller stops the
  // solve after it (*why says which).
  Outcome why = Outcome::Limit;
  auto record = [&](Real value) { return report != nullptr && report->record(value, &why); };

  if (meets(nrel, target)) return finish(Outcome::Converged, rho, 0);
  if (restart < 1) return finish(Outcome::Limit, rho, 1);

  // Trigger level of the preconditioned measure, lowered when it holds while
  // nrel does not: to where the ratio nrel / rho observed at x meets the test,
  // at least halved each time. Returns false once it reaches rounding level.
  Real trigger = target;
  int idle_restarts = 0;
  auto lower_trigger = [&]() {
    Real t = rho > 0.0 ? 0.5 * target * (rho / nrel) : 0.0;
    if (!(t < 0.5 * trigger)) t = 0.5 * trigger;
    trigger = t;
    return trigger > kTriggerFloor;
  };
  if (rho < trigger && !lower_trigger()) return finish(stuck, rho, 0);


  // Work storage of the call. The basis grows only as far as the steps go, so
  // a long restart length costs memory only for the vectors actually used.
  const int kcap = cycle_capacity(restart, limit);
  Vector s, cs, sn;  // rotations, grown with the steps (grow_rotations)
  Vector z(n, 0.0);  // z = V y
  Vector w;
  std::vector<Vector> v;
  BasisCharge basis_charge;
  v.reserve(basis_reserve(kcap, n));

  // The in-cycle look of keep_cycle at x + V y (steps so far, estimate
  // rho_c): true when the cycle is to go on with a lowered trigger; false
  // when it is to end here (the test holds, or the trigger would reach
  // rounding level), the usual way.
  const bool look_in_cycle = keep_cycle && !plain;
  // nrel of x + V y, kept as the best iterate when it is.
  auto look = [&](int steps, Real rho_c, Vector& z_c) {
    Update(z_c, steps - 1, H, s, v.data());
    const Vector x_c = x + z_c;
    const Real nrel_c = normal_measure(A, b - A * x_c, natb);
    if (nrel_c < best_nrel) {
      assign(best, x_c);
      best_nrel = nrel_c;
      best_rho = rho_c;
    }
    return nrel_c;
  };
  auto goes_on = [&](int steps, Real rho_c, Vector& z_c) {
    const Real nrel_c = look(steps, rho_c, z_c);
    if (meets(nrel_c, target)) return false;
    Real t = rho_c > 0.0 ? 0.5 * target * (rho_c / nrel_c) : 0.0;
    if (!(t < 0.5 * trigger)) t = 0.5 * trigger;
    trigger = t;
    return trigger > kTriggerFloor;
  };
  // keep_cycle also looks at steps 1, 2, 4, 8, ... of the solve, whatever the
  // trigger: when the columns' scales differ widely the preconditioned
  // estimate can lag the true measure by orders of magnitude, and x may meet
  // the test long before the trigger holds. True when the test holds; when it
  // does not, the trigger is raised to where the observed ratio of the
  // measures would meet it (never lowered: this look was not asked for by
  // the estimate). About log2 of the steps such looks, two products each.
  auto scheduled_look_meets = [&](int steps, Real rho_c, Vector& z_c) {
    const Real nrel_c = look(steps, rho_c, z_c);
    if (meets(nrel_c, target)) return true;
    if (nrel_c > 0.0 && target * (rho_c / nrel_c) > trigger) trigger = target * (rho_c / nrel_c);
    return false;
  };

  long long j = 1;
  while (j <= limit) {
    // B r = 0 exactly while nrel >= tol: x solves the preconditioned problem
    // and no basis vector can be formed.
    if (beta == 0.0) return finish(stuck, rho, j);
    // With in-cycle looks a premature trigger costs one look, so the trigger
    // is put where the ratio of the measures at this x would meet the test
    // (rho / nrel > 1: the true measure is ahead of the estimate).
    if (look_in_cycle && nrel > 0.0 && target * (rho / nrel) > trigger)
      trigger = target * (rho / nrel);

    // v_0 = r / beta; s = beta e_1.
    grow_rotations(s, cs, sn, 2, kcap);
    start_cycle(v, s, r, beta);

    int steps = 0;
    bool triggered = false;
    bool halted = false;
    while (steps < restart && j <= limit) {
      const int i = steps;
      grow_rotations(s, cs, sn, static_cast<long long>(i) + 2, kcap);
      // w = B (A v_i)
      w = applyB(A * v[i]);

      // Modified Gram-Schmidt against v_0 .. v_i; H(i+1, i) = ||w||.
      const Real w_norm = orthogonalise(w, v, H, i);

      if (is_breakdown(H, i, w_norm)) {
        // The invariant space yields the solution of the preconditioned
        // problem through column i, unless the projected operator is
        // singular there; then the steps before give the iterate.
        Vector s_before(s);
        bool solved = false;
        Real rho_b = rho;
        if (rotate_column(H, s, cs, sn, i)) {
          rho_b = std::fabs(s[i + 1]) / nb;
          Update(z, i, H, s, v.data());
          solved = std::isfinite(rho_b) && all_finite(z);
        }
        if (!solved && i > 0) {
          rho_b = std::fabs(s_before[i]) / nb;
          Update(z, i - 1, H, s_before, v.data());
          solved = all_finite(z);
        }
        if (solved) x += z;
        record(rho_b);
        measure_x();
        keep_if_best();
        if (meets(nrel, target)) return finish(Outcome::Converged, rho_b, j);
        return finish(rho_b < target ? stuck : Outcome::Breakdown, rho_b, j);
      }

      // v_{i+1} = w / H(i+1, i)
      extend_basis(v, w, H(i + 1, i), i, &basis_charge);

      // Rotate the new column and the right-hand side.
      rotate_column(H, s, cs, sn, i);

      // Residual estimate of the rotations.
      rho = std::fabs(s[i + 1]) / nb;
      halted = record(rho);
      ++steps;
      if (rho < trigger && !(look_in_cycle && !halted && steps < restart && j < limit &&
                             goes_on(steps, rho, z))) {
        triggered = true;
        break;
      }
      if (look_in_cycle && !halted && rho >= trigger && steps < restart && j < limit &&
          (j & (j - 1)) == 0 && scheduled_look_meets(steps, rho, z)) {
        triggered = true;
        break;
      }
      if (halted) break;
      ++j;
    }

    // x = x + V y (steps >= 1), and its true measures.
    const Real estimate = rho;
    Update(z, steps - 1, H, s, v.data());
    x += z;
    const Real nrel_before = best_nrel;
    measure_x();
    keep_if_best();
    // (j counts the step that triggered, or one more than the steps taken.)
    if (meets(nrel, target)) return finish(Outcome::Converged, triggered ? estimate : rho, j);
    if (halted) return finish(why, rho, j);
    if (triggered) {
      // The trigger held and the test did not: restart from x, aiming lower.
      idle_restarts = nrel < 0.9 * nrel_before ? 0 : idle_restarts + 1;
      if (!lower_trigger() || idle_restarts >= 3) return finish(stuck, estimate, j);
      ++j;
    } else if (rho < trigger && !lower_trigger()) {
      return finish(stuck, rho, j);
    }
  }

  return finish(Outcome::Limit, rho, j);
}

}  // namespace gmres_detail

// BA-GMRES with a report: B = A^T, or B z = M.Bsolve(C, z).
template <class Matrix, class Vector, class HMatrix, class Real>
int gmres_ba(const Matrix& A, Vector& x, const Vector& b, HMatrix& H, int& restart,
             int& iterations, Real& tol, Real& time, SolveReport* report) {
  const long long t0 = gmres_detail::millisecond_clock();
  const gmres_detail::TransposeMap<Matrix> applyB{A};
  return gmres_detail::ba_gmres(A, x, b, applyB, H, restart, iterations, tol, time, t0, report);
}
template <class Matrix, class Vector, class Preconditioner, class HMatrix, class Real>
int gmres_ba(const Matrix& A, Vector& x, const Vector& b, const Preconditioner& M, HMatrix& H,
             int& restart, int& iterations, Real& tol, Real& time, SolveReport* report) {
  const long long t0 = gmres_detail::millisecond_clock();
  const CompCol_Mat_double C(A);
  const gmres_detail::BsolveMap<Preconditioner> applyB{M, C};
  return gmres_detail::ba_gmres(A, x, b, applyB, H, restart, iterations, tol, time, t0, report);
}

}  // namespace vantra

// Plain BA-GMRES: B = A^T.
template <class Matrix, class Vector, class HMatrix, class Real>
int GMRESBA(const Matrix& A, Vector& x, const Vector& b, HMatrix& H, int& restart,
            int& iterations, Real& tol, Real& time) {
  return vantra::gmres_ba(A, x, b, H, restart, iterations, tol, time, nullptr);
}

// Preconditioned BA-GMRES: B z = M.Bsolve(C, z), C = A in compressed columns.
template <class Matrix, class Vector, class Preconditioner, class HMatrix, class Real>
int GMRESBA(const Matrix& A, Vector& x, const Vector& b, const Preconditioner& M, HMatrix& H,
            int& restart, int& iterations, Real& tol, Real& time) {
  return vantra::gmres_ba(A, x, b, M, H, restart, iterations, tol, time, nullptr);
}

#endif
