// Givens rotations and the triangular update shared by the GMRES solvers.
//   GeneratePlaneRotation: (cs, sn) with  [ cs sn; -sn cs ] (dx, dy) = (rho, 0).
//   ApplyPlaneRotation:    (dx, dy) <- (cs*dx + sn*dy, cs*dy - sn*dx).
//   Update:                x <- sum_{l=0..k} v[l]*y(l), with y = R^{-1} s, R the
//                          leading (k+1) x (k+1) upper triangle of H.
// The gateway instantiates them for double, MV_ColMat_double, MV_Vector_double.
#ifndef VANTRA_SOLVERS_GIVENS_H
#define VANTRA_SOLVERS_GIVENS_H

#include <cmath>

template <class Real>
void GeneratePlaneRotation(const Real& dx, const Real& dy, Real& cs, Real& sn) {
  using std::abs;
  using std::sqrt;
  if (dy == Real(0.0)) {  // -0.0 included
    cs = Real(1.0);
    sn = Real(0.0);
  } else if (abs(dy) > abs(dx)) {
    Real temp = dx / dy;
    sn = Real(1.0) / sqrt(temp * temp + Real(1.0));
    cs = temp * sn;
  } else {
    Real temp = dy / dx;
    cs = Real(1.0) / sqrt(temp * temp + Real(1.0));
    sn = temp * cs;
  }
}

template <class Real>
void ApplyPlaneRotation(Real& dx, Real& dy, const Real& cs, const Real& sn) {
  Real temp = cs * dx + sn * dy;
  dy = cs * dy - sn * dx;
  dx = temp;
}

// x is overwritten (its old content is discarded) and keeps its size.
// H is not checked: a zero H(i, i) gives infinities or NaNs.
template <class Matrix, class Vector>
void Update(Vector& x, int k, const Matrix& h, const Vector& s, const Vector v[]) {
  Vector y(s);
  x = 0.0;

  // Back substitution R y = s, last row first.
  for (int i = k; i >= 0; i--) {
    y(i) /= h(i, i);
    for (int l = i - 1; l >= 0; l--) y(l) -= h(l, i) * y(i);
  }

  // x = x + v[l] * y(l), l = 0 .. k, element by element (axpy of the
  // vector layer: the same sums, vectorised and on several threads).
  for (int l = 0; l <= k; l++) axpy(y(l), v[l], x);
}

#endif
