// Vector algebra of MV_Vector_double: dot, norm, scaling, sums, differences.
// Loops run from element 0 upwards; dot accumulates in that order.
#include <cmath>

#include "mv/mv_vector_double.h"

MV_Vector_double& MV_Vector_double::operator+=(const MV_Vector_double& y) {
  const int n = size();
  double* x = data();
  const double* yp = y.data();
  for (int i = 0; i < n; i++) x[i] += yp[i];
  return *this;
}

MV_Vector_double& MV_Vector_double::operator-=(const MV_Vector_double& y) {
  const int n = size();
  double* x = data();
  const double* yp = y.data();
  for (int i = 0; i < n; i++) x[i] -= yp[i];
  return *this;
}

MV_Vector_double& MV_Vector_double::operator*=(double a) {
  const int n = size();
  double* x = data();
  for (int i = 0; i < n; i++) x[i] *= a;
  return *this;
}

double dot(const MV_Vector_double& x, const MV_Vector_double& y) {
  const int n = x.size();
  const double* xp = x.data();
  const double* yp = y.data();
  double s = 0.0;
  for (int i = 0; i < n; i++) s += xp[i] * yp[i];
  return s;
}

double norm(const MV_Vector_double& x) { return std::sqrt(dot(x, x)); }

MV_Vector_double operator*(const double& a, const MV_Vector_double& x) {
  const int n = x.size();
  MV_Vector_double r(n);
  const double* xp = x.data();
  double* rp = r.data();
  for (int i = 0; i < n; i++) rp[i] = a * xp[i];
  return r;
}

MV_Vector_double operator*(const MV_Vector_double& x, const double& a) {
  const int n = x.size();
  MV_Vector_double r(n);
  const double* xp = x.data();
  double* rp = r.data();
  for (int i = 0; i < n; i++) rp[i] = xp[i] * a;
  return r;
}

MV_Vector_double operator+(const MV_Vector_double& x, const MV_Vector_double& y) {
  const int n = x.size();
  MV_Vector_double r(n);
  const double* xp = x.data();
  const double* yp = y.data();
  double* rp = r.data();
  for (int i = 0; i < n; i++) rp[i] = xp[i] + yp[i];
  return r;
}

MV_Vector_double operator-(const MV_Vector_double& x, const MV_Vector_double& y) {
  const int n = x.size();
  MV_Vector_double r(n);
  const double* xp = x.data();
  const double* yp = y.data();
  double* rp = r.data();
  for (int i = 0; i < n; i++) rp[i] = xp[i] - yp[i];
  return r;
}

MV_Vector_double operator-(const MV_Vector_double& x) {
  const int n = x.size();
  MV_Vector_double r(n);
  const double* xp = x.data();
  double* rp = r.data();
  for (int i = 0; i < n; i++) rp[i] = -xp[i];
  return r;
}
