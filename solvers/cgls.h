// Conjugate gradients on the normal equations A^T A x = A^T b (CGLS) with the
// columns scaled: min ||b - A x||_2 through y = D x, D = diag(||a_j||), so the
// iteration sees A D^-1, whose columns have unit norm. The weights w_j =
// 1 / ||a_j||^2 (0 for an empty column, whose x_j never moves) make
// z = D^-2 s from s = A^T r. Every step costs a product with A and one with
// A^T and a few vector operations, with no basis: its memory is that of
// five vectors whatever the number of steps.
//
// It is judged as the GMRES templates judge BA: on nrel = ||A^T r|| / ||A^T b||
// recomputed from x. The recurrences' own estimate (||s|| / ||A^T b||, s from
// the updated residual) is the history entry of a step; when it meets the
// trigger, the true measure of x is looked at. If that does not meet the
// test, the recurrence starts again from the true residual (its estimate
// drifts from the true one in rounding) with the trigger lowered to where
// the ratio of the two measures would meet it; three such restarts without
// a gain of a tenth are stagnation. A step whose scalars are not finite, or
// whose direction p has A p = 0 while s does not vanish, is a breakdown.
// Every way out that is not converged returns the best x looked at.
#ifndef VANTRA_SOLVERS_CGLS_H
#define VANTRA_SOLVERS_CGLS_H

#include <cmath>
#include <vector>

#include "solvers/gmres_common.h"
#include "solvers/outcome.h"
#include "solvers/solve_report.h"

namespace vantra {
namespace gmres_detail {

// z_k = w_k s_k over the entries of s (a process's own ones for a
// distributed vector).
template <class Vector>
void scale_into(Vector& z, const Vector& s, const std::vector<double>& w) {
  for (int k = 0; k < s.size(); ++k) z[k] = s[k] * w[static_cast<std::size_t>(k)];
}

// Column-scaled CGLS from x (x0 on entry).
//   in:  A, b, w (w_j = 1 / ||a_j||^2, 0 for an empty column),
//        iterations (limit), tol
//   out: x, iterations (steps taken), tol (the last estimate), time, report
// Returns 0 when converged, 1 otherwise.
template <class Matrix, class Vector, class Real>
int scaled_cgls(const Matrix& A, Vector& x, const Vector& b, const std::vector<double>& w,
                int& iterations, Real& tol, Real& time, long long t0, SolveReport* report) {
  const SolverExit<Real> out{tol, iterations, time, t0};
  const int limit = iterations;
  const Real target = tol;
  const Real natb = measure_scale(A.trans_mult(b));

  // The true residual of x and its measure.
  Vector r, s;
  Real nrel = 0.0;
  auto measure_x = [&]() {
    r = b - A * x;
    s = A.trans_mult(r);
    nrel = vector_norm(s) / natb;
  };
  measure_x();

  Vector best(x);
  Real best_nrel = nrel;
  Real estimate = nrel;
  auto finish = [&](Outcome o, long long j) {
    if (!is_converged(o) && best_nrel < nrel) {
      assign(x, best);
      o = Outcome::BestIterate;
    }
    if (report != nullptr) {
      report->outcome = o;
      report->iterations = clamp_count(j);
    }
    return out.leave(solver_return(o), estimate, j);
  };
  Outcome why = Outcome::Limit;
  auto record = [&](Real value) { return report != nullptr && report->record(value, &why); };

  if (meets(nrel, target)) return finish(Outcome::Converged, 0);
  if (!std::isfinite(nrel)) return finish(Outcome::Breakdown, 0);

  // The recurrence from the true residual: z = D^-2 s, p = z, gamma = s . z.
  Vector z(s), p;
  Real gamma = 0.0;
  auto start = [&]() {
    scale_into(z, s, w);
    p = z;
    gamma = dot(s, z);
  };
  start();

  Real trigger = target;
  int idle_restarts = 0;
  long long j = 1;
  for (; j <= limit; ++j) {
    // s . D^-2 s = 0: A^T r vanishes on every nonempty column, which the
    // measure would have shown; only rounding can leave it here.
    if (!(gamma > 0.0)) return finish(gamma == 0.0 ? Outcome::Stagnation : Outcome::Breakdown, j);
    const Vector q = A * p;
    const Real qq = dot(q, q);
    const Real alpha = gamma / qq;
    if (!(qq > 0.0) || !std::isfinite(alpha)) {
      measure_x();
      return finish(Outcome::Breakdown, j);
    }
    ::axpy(alpha, p, x);
    ::axpy(-alpha, q, r);
    s = A.trans_mult(r);
    estimate = vector_norm(s) / natb;
    const bool halted = record(estimate);
    if (!std::isfinite(estimate)) {
      measure_x();
      return finish(Outcome::Breakdown, j);
    }
    if (estimate < trigger || halted) {
      const Real nrel_before = best_nrel;
      measure_x();
      if (nrel < best_nrel) {
        assign(best, x);
        best_nrel = nrel;
      }
      if (meets(nrel, target)) return finish(Outcome::Converged, j);
      if (halted) return finish(why, j);
      // Start again from the true residual, aiming lower.
      idle_restarts = nrel < 0.9 * nrel_before ? 0 : idle_restarts + 1;
      Real t = estimate > 0.0 ? 0.5 * target * (estimate / nrel) : 0.0;
      if (!(t < 0.5 * trigger)) t = 0.5 * trigger;
      trigger = t;
      if (!(trigger > kTriggerFloor) || idle_restarts >= 3) return finish(Outcome::Stagnation, j);
      start();
      continue;
    }
    scale_into(z, s, w);
    const Real next = dot(s, z);
    const Real beta = next / gamma;
    gamma = next;
    for (int k = 0; k < p.size(); ++k) p[k] = z[k] + beta * p[k];
  }
  measure_x();
  if (nrel < best_nrel) {
    assign(best, x);
    best_nrel = nrel;
  }
  if (meets(nrel, target)) return finish(Outcome::Converged, limit);
  return finish(Outcome::Limit, limit);
}

}  // namespace gmres_detail
}  // namespace vantra

#endif
