// Pieces shared by the restarted AB-GMRES and BA-GMRES templates: the
// millisecond clock, the sizing of the per-call work storage, and the two ways
// of applying the preconditioner B (plain: B = A^T; otherwise M.Bsolve).
#ifndef VANTRA_SOLVERS_GMRES_COMMON_H
#define VANTRA_SOLVERS_GMRES_COMMON_H

#include <chrono>
#include <cmath>
#include <climits>
#include <new>
#include <vector>

#include "solvers/givens.h"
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
// The rotation vectors need one entry more; a count that leaves the int range
// cannot be stored and is reported as exhausted memory.
inline int cycle_capacity(int restart, int limit) {
  long long k = restart < limit ? restart : limit;
  if (k < 0) k = 0;
  if (k + 1 > static_cast<long long>(INT_MAX)) throw std::bad_alloc();
  return static_cast<int>(k);
}

// Iteration counts are kept in 64 bits (limit + 1 may not fit an int); the
// reported count saturates at INT_MAX.
inline int clamp_count(long long j) { return j > INT_MAX ? INT_MAX : static_cast<int>(j); }

// True when every entry of v is finite.
template <class Vector>
bool all_finite(const Vector& v) {
  for (int k = 0; k < v.size(); ++k)
    if (!std::isfinite(v[k])) return false;
  return true;
}

// Modified Gram-Schmidt of w against v_0 .. v_i: H(l, i) = w . v_l, then
// w = w - H(l, i) v_l, for l = 0 .. i in order.
template <class Vector, class HMatrix>
void orthogonalise(Vector& w, const std::vector<Vector>& v, HMatrix& H, int i) {
  const int len = w.size();
  for (int l = 0; l <= i; ++l) {
    const double h = dot(w, v[l]);
    H(l, i) = h;
    const Vector& vl = v[l];
    for (int k = 0; k < len; ++k) w[k] = w[k] - h * vl[k];
  }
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

// B z = A^T z.
template <class Matrix>
struct TransposeMap {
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
  const Preconditioner& M;
  const CompCol_Mat_double& C;
  template <class Vector>
  Vector operator()(const Vector& z) const {
    return M.Bsolve(C, z);
  }
};

}  // namespace gmres_detail
}  // namespace vantra

#endif
