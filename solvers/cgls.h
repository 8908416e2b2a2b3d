// Conjugate gradients on the normal equations A^T A x = A^T b (CGLS) for
// min ||b - A x||_2, with weights w on the columns: the iteration is that of
// A W^(1/2), so w_j = 1 / ||a_j||^2 scales every column to unit norm (0 for an
// empty column, whose x_j never moves) and w_j = 1 is plain CGLS, whose
// iterates stay in x0 + range(A^T) (from x0 = 0: the minimum-norm solution).
// Every step costs a product with A and one with A^T and a few vector
// operations, with no basis: its memory is that of six vectors whatever the
// number of steps.
//
// A solve is judged on the measures recomputed from x, r = b - A x:
//   normal test    converged when nrel = ||A^T r|| / ||A^T b|| < tol (as BA);
//   residual test  converged when relres = ||r|| / ||b|| < tol, least_squares
//                  when nrel < tol and ||A^T r|| <= tol ||A||_F ||r|| or
//                  relres fell by less than 5 % in 10 steps (as AB: the
//                  test an inconsistent problem can meet).
// The recurrences' own estimate of the judged measure (nrel; relres for the
// residual test) is the history entry of a step. When an estimate meets the
// trigger, the true measures of x are looked at; if they fail the test, the
// iteration goes on from the true residual (the recurrence's drifts from it
// in rounding) with the trigger lowered to where the ratio of the measures
// would meet it. Three looks without a gain of a tenth in either measure are
// stagnation. A step whose scalars are not finite, or whose direction has
// A p = 0, is a breakdown. Every way out that is not converged returns the
// best x looked at.
#ifndef VANTRA_SOLVERS_CGLS_H
#define VANTRA_SOLVERS_CGLS_H

#include <cmath>
#include <vector>

#include "solvers/gmres_common.h"
#include "solvers/outcome.h"
#include "solvers/solve_report.h"

namespace vantra {
namespace gmres_detail {

enum class CglsTest { Normal, Residual };

// z_k = w_k s_k over the entries of s (a process's own ones for a
// distributed vector). A caller's preconditioner type M (symmetric positive
// semi-definite, in place of W) brings its own scale_into(z, s, M) for
// z = M s, found by argument-dependent lookup, as a vector type may bring
// its own (threaded) forms of this and of xpay.
template <class Vector>
void scale_into(Vector& z, const Vector& s, const std::vector<double>& w) {
  for (int k = 0; k < s.size(); ++k) z[k] = s[k] * w[static_cast<std::size_t>(k)];
}

// p_k = z_k + beta p_k: the next direction.
template <class Vector, class Real>
void xpay(const Vector& z, Real beta, Vector& p) {
  for (int k = 0; k < p.size(); ++k) p[k] = z[k] + beta * p[k];
}

// CGLS from x (x0 on entry).
//   in:  A, b, w (one weight per column), test, iterations (limit), tol
//   out: x, iterations (steps taken), tol (the last estimate), time, report
// Returns 0 when converged (or least_squares), 1 otherwise.
template <class Matrix, class Vector, class Weights, class Real>
int cgls(const Matrix& A, Vector& x, const Vector& b, const Weights& w,
         CglsTest test, int& iterations, Real& tol, Real& time, long long t0,
         SolveReport* report) {
  const SolverExit<Real> out{tol, iterations, time, t0};
  const int limit = iterations;
  const Real target = tol;
  const bool residual_test = test == CglsTest::Residual;
  const Real nb = measure_scale(b);
  Vector s = A.trans_mult(b);
  const Real natb = measure_scale(s);
  const bool keep = report != nullptr && report->keep_true_vectors;
  Vector atb;
  if (keep) atb = s;
  const Real norm_a = residual_test ? frobenius_norm(A) : 0.0;

  // r and s = A^T r, kept by the recurrence; the true measures of x.
  Vector r;
  Real nrel = 0.0, relres = 0.0;
  auto measures = [&]() {
    nrel = vector_norm(s) / natb;
    relres = vector_norm(r) / nb;
  };
  auto measure_x = [&]() {
    r = b - A * x;
    s = A.trans_mult(r);
    measures();
  };
  auto judged = [&]() { return residual_test ? relres : nrel; };

  // relres estimates of the last kStallSteps steps (a ring).
  constexpr int kStallSteps = 10;
  Real recent[kStallSteps] = {};
  long long steps = 0;
  auto judge = [&]() {
    if (!residual_test) return meets(nrel, target) ? Outcome::Converged : Outcome::Limit;
    if (meets(relres, target)) return Outcome::Converged;
    const bool stalled = steps > kStallSteps && relres > 0.95 * recent[steps % kStallSteps];
    if (meets(nrel, target) && (nrel * natb <= target * norm_a * (relres * nb) || stalled))
      return Outcome::LeastSquares;
    return Outcome::Limit;
  };

  // From x0 = 0, r = b exactly (A 0 sums zeros) and s = A^T b is formed.
  if (vector_norm(x) == 0.0) {
    r = b;
    measures();
  } else {
    measure_x();
  }
  Vector best(x);
  Real best_value = judged();
  Real estimate = judged();
  auto keep_if_best = [&]() {
    if (judged() < best_value) {
      assign(best, x);
      best_value = judged();
    }
  };
  auto finish = [&](Outcome o, long long j) {
    // Every converged way out comes right after the measures of x.
    if (keep && is_converged(o)) {
      copy_out(r, report->residual);
      copy_out(s, report->normal);
      copy_out(atb, report->normal_of_b);
    }
    if (!is_converged(o) && best_value < judged()) {
      assign(x, best);
      o = Outcome::BestIterate;
    }
    return out.finish(report, o, estimate, j);
  };
  Outcome why = Outcome::Limit;
  auto record = [&](Real value) { return report != nullptr && report->record(value, &why); };

  {
    const Outcome o = judge();
    if (is_converged(o)) return finish(o, 0);
  }
  if (!std::isfinite(nrel) || !std::isfinite(relres)) return finish(Outcome::Breakdown, 0);

  Vector z(s);
  scale_into(z, s, w);
  Vector p(z);
  Real gamma = dot(s, z);

  Real trigger = target;
  int idle_looks = 0;
  Real looked_nrel = nrel, looked_relres = relres;
  for (long long j = 1; j <= limit; ++j) {
    // s . W s = 0 with s = A^T r: nothing is left to reduce, which the
    // measures would have shown; only rounding leaves the loop here.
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
    const Real nrel_e = vector_norm(s) / natb;
    // (The normal test needs no estimate of relres: 0 stands for it.)
    const Real relres_e = residual_test ? vector_norm(r) / nb : 0.0;
    estimate = residual_test ? relres_e : nrel_e;
    recent[steps % kStallSteps] = relres_e;
    ++steps;
    const bool halted = record(estimate);
    if (!std::isfinite(nrel_e) || !std::isfinite(relres_e)) {
      measure_x();
      return finish(Outcome::Breakdown, j);
    }
    if (estimate < trigger || nrel_e < trigger || halted) {
      // A look at the true measures; the iteration goes on from the true
      // residual.
      measure_x();
      keep_if_best();
      const Outcome o = judge();
      if (is_converged(o)) return finish(o, j);
      if (halted) return finish(why, j);
      const bool gain = nrel < 0.9 * looked_nrel || relres < 0.9 * looked_relres;
      idle_looks = gain ? 0 : idle_looks + 1;
      looked_nrel = nrel;
      looked_relres = relres;
      // The trigger where the ratio of estimate and true measure would meet
      // the test, at least halved.
      const Real truth = residual_test && relres_e < trigger ? relres : nrel;
      const Real seen = residual_test && relres_e < trigger ? relres_e : nrel_e;
      trigger = lowered_trigger(trigger, target, seen, truth);
      if (!(trigger > kTriggerFloor) || idle_looks >= 3) return finish(Outcome::Stagnation, j);
    }
    scale_into(z, s, w);
    const Real next = dot(s, z);
    const Real beta = next / gamma;
    gamma = next;
    xpay(z, beta, p);
  }
  measure_x();
  keep_if_best();
  const Outcome o = judge();
  return finish(is_converged(o) ? o : Outcome::Limit, limit);
}

}  // namespace gmres_detail
}  // namespace vantra

#endif
