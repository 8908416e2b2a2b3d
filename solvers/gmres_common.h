// Pieces shared by the restarted AB-GMRES and BA-GMRES templates: the
// millisecond clock and the outputs set on every exit, the sizing of the
// per-call work storage, the Arnoldi steps both loops take, and the two ways
// of applying the preconditioner B (plain: B = A^T; otherwise M.Bsolve).
#ifndef VANTRA_SOLVERS_GMRES_COMMON_H
#define VANTRA_SOLVERS_GMRES_COMMON_H

#include <chrono>
#include <cmath>
#include <climits>
#include <cstddef>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "common/memory_budget.h"
#include "solvers/givens.h"
#include "solvers/outcome.h"
#include "solvers/solve_report.h"
#include "sparse/vantramat.h"

namespace vantra {
namespace gmres_detail {

// Milliseconds of a monotonic clock; elapsed seconds are (t - t0) / 1000.0.
inline long long millisecond_clock() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

inline double seconds_since(long long t0) {
  return static_cast<double>(millisecond_clock() - t0) / 1000.0;
}

// Largest number of Arnoldi steps one cycle can take: min(restart, limit).
inline int cycle_capacity(int restart, int limit) {
  const int k = restart < limit ? restart : limit;
  return k < 0 ? 0 : k;
}

// Room for the basis vectors reserved up front: a cycle's vectors, but no more
// than one beyond the vector length (the Krylov space is exhausted by then).
inline std::size_t basis_reserve(int kcap, int len) {
  const long long k = kcap < len ? kcap : len;
  return static_cast<std::size_t>(k < 0 ? 0 : k) + 1;
}

// Makes the rotation vectors s, cs, sn (kept together, equal sizes) at least
// `need` long, where need = i + 2 in step i. They grow geometrically, up to
// kcap + 1 entries, so their size follows the steps taken and not the restart
// length; new entries are 0.0. A size beyond the int range cannot be stored.
template <class Vector>
void grow_rotations(Vector& s, Vector& cs, Vector& sn, long long need, int kcap) {
  if (need <= s.size()) return;
  if (need > static_cast<long long>(INT_MAX)) throw std::bad_alloc();
  long long len = 2LL * s.size();
  if (len < need) len = need;
  if (len < 16) len = 16;
  if (len > static_cast<long long>(kcap) + 1) len = static_cast<long long>(kcap) + 1;
  if (len < need) len = need;
  for (Vector* a : {&s, &cs, &sn}) {
    Vector g(static_cast<int>(len), 0.0);
    for (int k = 0; k < a->size(); ++k) g[k] = (*a)[k];
    *a = std::move(g);
  }
}

// ||v||_2 = sqrt(v . v). When the sum of squares underflows to 0 or overflows
// for a vector of finite entries that are not all zero, the norm is formed as
// max|v_k| * ||v / max|v_k|||_2 instead, so that a tiny or a huge residual is
// not taken for zero or infinity.
template <class Vector>
double vector_norm(const Vector& v) {
  const double plain = norm(v);
  if (plain != 0.0 && !std::isinf(plain)) return plain;
  double scale = 0.0;
  for (int k = 0; k < v.size(); ++k) {
    const double a = std::fabs(v[k]);
    if (!std::isfinite(a)) return plain;
    if (a > scale) scale = a;
  }
  if (scale == 0.0) return plain;
  double sum = 0.0;
  for (int k = 0; k < v.size(); ++k) {
    const double t = v[k] / scale;
    sum += t * t;
  }
  return scale * std::sqrt(sum);
}

// Iteration counts are kept in 64 bits (limit + 1 may not fit an int); the
// reported count saturates at INT_MAX.
inline int clamp_count(long long j) { return j > INT_MAX ? INT_MAX : static_cast<int>(j); }

// The outputs every way out of a solver sets: tol = rho, iterations = j
// (saturated at INT_MAX) and time = the elapsed seconds since t0.
template <class Real>
struct SolverExit {
  Real& tol;
  int& iterations;
  Real& time;
  long long t0;

  int leave(int ret, Real rho, long long j) const {
    tol = rho;
    iterations = clamp_count(j);
    time = seconds_since(t0);
    return ret;
  }
  // Outcome o after j steps into the report (when there is one), then out
  // as leave() with the return value of o.
  int finish(SolveReport* report, Outcome o, Real rho, long long j) const {
    if (report != nullptr) {
      report->outcome = o;
      report->iterations = clamp_count(j);
    }
    return leave(solver_return(o), rho, j);
  }
  // The same without reading the clock: time = 0.0.
  int leave_untimed(int ret, Real rho, long long j) const {
    tol = rho;
    iterations = clamp_count(j);
    time = 0.0;
    return ret;
  }
};

// True when every entry of v is finite.
template <class Vector>
bool all_finite(const Vector& v) {
  for (int k = 0; k < v.size(); ++k)
    if (!std::isfinite(v[k])) return false;
  return true;
}

// Start of a cycle: v_0 = r / beta, s = beta e_1. The basis keeps the storage
// of its vectors from one cycle to the next.
template <class Vector, class Real>
void start_cycle(std::vector<Vector>& v, Vector& s, const Vector& r, Real beta) {
  const int len = r.size();
  if (v.empty()) v.emplace_back(len, 0.0);
  const Real inv_beta = 1.0 / beta;
  if (std::isinf(inv_beta)) {
    // beta is subnormal: its reciprocal overflows, so divide instead.
    for (int k = 0; k < len; ++k) v[0][k] = r[k] / beta;
  } else {
    for (int k = 0; k < len; ++k) v[0][k] = r[k] * inv_beta;
  }
  s = 0.0;
  s[0] = beta;
}

// The basis of a solve held against the memory budget (common/memory_budget):
// every new vector, with its Hessenberg column, is a checked step, so a long
// restart length ends with the budget's explanation instead of exhausting
// the machine.
struct BasisCharge {
  MemoryCharge charge;
  void add(long long len, long long column) {
    charge.grow(bytes_of(static_cast<std::uint64_t>(len + column + 2), sizeof(double)),
                "The GMRES basis", "Use a smaller restart length or another command");
  }
};

// v_{i+1} = w / h, h = H(i+1, i); the new vector is charged to `charge`.
// A new vector is made as the product w * (1 / h) (the vector kernels',
// threaded for long vectors, with no clearing first); a kept one is
// overwritten.
template <class Vector, class Real>
void extend_basis(std::vector<Vector>& v, const Vector& w, Real h, int i,
                  BasisCharge* charge = nullptr) {
  const int len = w.size();
  const Real inv_h = 1.0 / h;
  if (static_cast<int>(v.size()) < i + 2) {
    if (charge != nullptr) charge->add(len, i);
    v.push_back(w * inv_h);
    return;
  }
  Vector& vn = v[i + 1];
  for (int k = 0; k < len; ++k) vn[k] = w[k] * inv_h;
}

// Column i of H by modified Gram-Schmidt of w against v_0 .. v_i:
// H(l, i) = w . v_l, then w = w - H(l, i) v_l, for l = 0 .. i in order;
// last H(i+1, i) = ||w||. Returns ||w|| before the orthogonalisation, the
// scale against which H(i+1, i) is judged.
template <class Vector, class HMatrix>
double orthogonalise(Vector& w, const std::vector<Vector>& v, HMatrix& H, int i) {
  const double before = vector_norm(w);
  // w = w - h_l v_l fused with the next h_{l+1} = w . v_{l+1} (one pass
  // over w per basis vector; the same sums as subtracting, then dotting).
  double h = dot(w, v[0]);
  for (int l = 0; l <= i; ++l) {
    H(l, i) = h;
    if (l < i)
      h = axpy_dot(-h, v[l], w, v[l + 1]);
    else
      axpy(-h, v[l], w);
  }
  H(i + 1, i) = norm(w);
  return before;
}

// Breakdown after column i: H(i+1, i) <= 1e-15 ||w|| with w = B A v_i (BA) or
// A B v_i (AB) before its orthogonalisation. The component of w outside the
// basis is then at rounding level: the Krylov space is invariant and has no
// vector v_{i+1}. The test is relative, so scaling A or b changes no decision.
constexpr double kBreakdownRatio = 1e-15;
template <class HMatrix>
bool is_breakdown(const HMatrix& H, int i, double w_norm) {
  return std::fabs(H(i + 1, i)) <= kBreakdownRatio * w_norm;
}

// Rotates Hessenberg column i: rotations 0 .. i-1, then a new rotation i that
// zeroes H(i+1, i), applied to the column and to (s_i, s_{i+1}). Returns false
// when the rotated diagonal entry vanishes (after a breakdown: the projected
// operator is singular on the invariant space, so column i yields no iterate).
template <class HMatrix, class Vector>
bool rotate_column(HMatrix& H, Vector& s, Vector& cs, Vector& sn, int i) {
  for (int l = 0; l < i; ++l) ApplyPlaneRotation(H(l, i), H(l + 1, i), cs[l], sn[l]);
  GeneratePlaneRotation(H(i, i), H(i + 1, i), cs[i], sn[i]);
  ApplyPlaneRotation(H(i, i), H(i + 1, i), cs[i], sn[i]);
  ApplyPlaneRotation(s[i], s[i + 1], cs[i], sn[i]);
  return H(i, i) != 0.0 && std::isfinite(H(i, i));
}

// Maps of the form B u = S (A^T u), S diagonal, declare it with
//   static constexpr bool scales_normal = true;
//   Vector from_normal(Vector g) const;   // S g for g = A^T u
// so that a solver which needs both A^T r and B r of one residual forms the
// product with A^T once. Other maps are left alone.
template <class Map, class = void>
struct ScalesNormal {
  static constexpr bool value = false;
};
template <class Map>
struct ScalesNormal<Map, std::enable_if_t<Map::scales_normal>> {
  static constexpr bool value = true;
};

// B z = A^T z.
template <class Matrix>
struct TransposeMap {
  // B = A^T: the preconditioned residual B r is the normal-equations residual.
  static constexpr bool is_transpose = true;
  const Matrix& A;
  template <class Vector>
  Vector operator()(const Vector& z) const {
    return A.trans_mult(z);
  }
};

// B z = M.Bsolve(C, z), with C the compressed-column form of A made once per
// solver call (the preconditioner uses it for its shape and its products).
template <class Preconditioner>
struct BsolveMap {
  static constexpr bool is_transpose = false;
  const Preconditioner& M;
  const CompCol_Mat_double& C;
  template <class Vector>
  Vector operator()(const Vector& z) const {
    return M.Bsolve(C, z);
  }
};

// The denominator of a relative measure: ||v||, or 1.0 when v = 0 (the
// measure is then absolute, and x = 0 already makes it 0).
template <class Vector>
double measure_scale(const Vector& v) {
  const double nv = vector_norm(v);
  return nv == 0.0 ? 1.0 : nv;
}

// nrel = ||A^T r|| / natb for a residual r = b - A x.
template <class Matrix, class Vector>
double normal_measure(const Matrix& A, const Vector& r, double natb) {
  return vector_norm(A.trans_mult(r)) / natb;
}

// ||A||_F from the stored values (rescaled against under- and overflow).
template <class Matrix>
double frobenius_norm(const Matrix& A) {
  const int nz = A.NumNonzeros();
  double scale = 0.0;
  for (int k = 0; k < nz; ++k) scale = std::fmax(scale, std::fabs(A.val(k)));
  if (scale == 0.0 || !std::isfinite(scale)) return scale;
  double sum = 0.0;
  for (int k = 0; k < nz; ++k) {
    const double t = A.val(k) / scale;
    sum += t * t;
  }
  return scale * std::sqrt(sum);
}

// Rounding level of a relative measure's estimate: a trigger below it can no
// longer be told from rounding errors.
constexpr double kTriggerFloor = 64.0 * 2.220446049250313e-16;

// The trigger after a look whose true measure `truth` failed the test while
// the estimate `seen` met the trigger: where the ratio of the two would meet
// target, and at least halved.
template <class Real>
Real lowered_trigger(Real trigger, Real target, Real seen, Real truth) {
  Real t = seen > 0.0 && truth > 0.0 ? 0.5 * target * (seen / truth) : 0.0;
  if (!(t < 0.5 * trigger)) t = 0.5 * trigger;
  return t;
}

// x = y (same length): copies the entries, keeping x's storage.
template <class Vector>
void assign(Vector& x, const Vector& y) {
  for (int k = 0; k < x.size(); ++k) x[k] = y[k];
}

// The entries of v (a process's own ones for a distributed vector) into out.
template <class Vector>
void copy_out(const Vector& v, std::vector<double>& out) {
  out.resize(static_cast<std::size_t>(v.size()));
  for (int k = 0; k < v.size(); ++k) out[static_cast<std::size_t>(k)] = v[k];
}

}  // namespace gmres_detail
}  // namespace vantra

#endif
