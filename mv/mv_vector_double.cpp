// Vector algebra of MV_Vector_double: dot, norm, axpy, the fused axpy_dot,
// scaling, sums and differences. Element-wise loops are split among threads
// for long vectors; the reductions sum in the fixed blocks and lanes of
// mv_parallel.h, so their results do not depend on the thread count.
#include <cmath>

#include "mv/mv_parallel.h"
#include "mv/mv_vector_double.h"

using mv_detail::for_each_index;
using mv_detail::kLanes;

namespace {

// x . y over one block of len elements (x may be y: both are only read).
double block_dot(const double* __restrict x, const double* __restrict y, int len) {
  // Element i + l of each full group of eight goes to lane l. With len 19, lane 3 sums products 3
  // and 11, and elements 16 to 18 are left for the tail.
  double s[kLanes] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  int i = 0;
  for (; i + kLanes <= len; i += kLanes)
    for (int l = 0; l < kLanes; ++l) s[l] += x[i + l] * y[i + l];
  // The leftovers get their own sum, added after the lanes. Floating-point addition depends on
  // order, so block_axpy_dot must split and add in the same way to return what dot returns.
  double tail = 0.0;
  for (; i < len; ++i) tail += x[i] * y[i];
  return mv_detail::combine_lanes(s) + tail;
}

// y += a x, then y . z, over one block of len elements.
double block_axpy_dot(double a, const double* x, double* y, const double* z, int len) {
  double s[kLanes] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
  int i = 0;
  for (; i + kLanes <= len; i += kLanes)
    for (int l = 0; l < kLanes; ++l) {
      // y is stored before the product reads it, so the sum uses the updated value, also when z is
      // y. As x and z may be y, the pointers carry no __restrict here.
      y[i + l] += a * x[i + l];
      s[l] += y[i + l] * z[i + l];
    }
  double tail = 0.0;
  for (; i < len; ++i) {
    y[i] += a * x[i];
    tail += y[i] * z[i];
  }
  return mv_detail::combine_lanes(s) + tail;
}

}  // namespace

MV_Vector_double& MV_Vector_double::operator+=(const MV_Vector_double& y) {
  double* x = data();
  const double* yp = y.data();
  for_each_index(size(), [x, yp](std::int64_t i) { x[i] += yp[i]; });
  return *this;
}

MV_Vector_double& MV_Vector_double::operator-=(const MV_Vector_double& y) {
  double* x = data();
  const double* yp = y.data();
  for_each_index(size(), [x, yp](std::int64_t i) { x[i] -= yp[i]; });
  return *this;
}

MV_Vector_double& MV_Vector_double::operator*=(double a) {
  double* x = data();
  for_each_index(size(), [x, a](std::int64_t i) { x[i] *= a; });
  return *this;
}

// The length comes from x alone, so y must hold at least as many elements.
double dot(const MV_Vector_double& x, const MV_Vector_double& y) {
  const double* xp = x.data();
  const double* yp = y.data();
  return mv_detail::reduce_blocks(x.size(), [xp, yp](std::int64_t begin, int len) {
    return block_dot(xp + begin, yp + begin, len);
  });
}

// The squares are summed unscaled: entries 3 and 4 give sqrt(25) = 5, but an entry of 1e200
// already squares to infinity.
double norm(const MV_Vector_double& x) {
  const double* xp = x.data();
  return std::sqrt(mv_detail::reduce_blocks(
      x.size(), [xp](std::int64_t begin, int len) { return block_dot(xp + begin, xp + begin, len); }));
}

void axpy(double a, const MV_Vector_double& x, MV_Vector_double& y) {
  const double* xp = x.data();
  double* yp = y.data();
  for_each_index(y.size(), [a, xp, yp](std::int64_t i) { yp[i] += a * xp[i]; });
}

// The old y[i] is read before it is overwritten: x[i] = 2, a = 0.5 and y[i] = 4 give 4.
void xpay(const MV_Vector_double& x, double a, MV_Vector_double& y) {
  const double* xp = x.data();
  double* yp = y.data();
  for_each_index(y.size(), [a, xp, yp](std::int64_t i) { yp[i] = xp[i] + a * yp[i]; });
}

// z sets the length and is not resized, and w.size() is not consulted, so w needs at least
// z.size() entries.
void scale_into(MV_Vector_double& z, const MV_Vector_double& x, const std::vector<double>& w) {
  const double* xp = x.data();
  const double* wp = w.data();
  double* zp = z.data();
  for_each_index(z.size(), [xp, wp, zp](std::int64_t i) { zp[i] = xp[i] * wp[i]; });
}

double axpy_dot(double a, const MV_Vector_double& x, MV_Vector_double& y,
                const MV_Vector_double& z) {
  const double* xp = x.data();
  double* yp = y.data();
  const double* zp = z.data();
  // The update of y is a side effect of the reduction, so each block has to run exactly once. A
  // second run would add a x to its elements again.
  return mv_detail::reduce_blocks(y.size(), [a, xp, yp, zp](std::int64_t begin, int len) {
    return block_axpy_dot(a, xp + begin, yp + begin, zp + begin, len);
  });
}

MV_Vector_double operator*(const double& a, const MV_Vector_double& x) {
  // r starts with unspecified contents, which is enough because the loop writes every element.
  // Returning it hands over the storage without copying elements.
  MV_Vector_double r(x.size());
  const double* xp = x.data();
  double* rp = r.data();
  const double s = a;
  for_each_index(x.size(), [s, xp, rp](std::int64_t i) { rp[i] = s * xp[i]; });
  return r;
}

MV_Vector_double operator*(const MV_Vector_double& x, const double& a) {
  MV_Vector_double r(x.size());
  const double* xp = x.data();
  double* rp = r.data();
  const double s = a;
  for_each_index(x.size(), [s, xp, rp](std::int64_t i) { rp[i] = xp[i] * s; });
  return r;
}

// The result takes x's size, and y is read up to that length without a check.
MV_Vector_double operator+(const MV_Vector_double& x, const MV_Vector_double& y) {
  MV_Vector_double r(x.size());
  const double* xp = x.data();
  const double* yp = y.data();
  double* rp = r.data();
  for_each_index(x.size(), [xp, yp, rp](std::int64_t i) { rp[i] = xp[i] + yp[i]; });
  return r;
}

MV_Vector_double operator-(const MV_Vector_double& x, const MV_Vector_double& y) {
  MV_Vector_double r(x.size());
  const double* xp = x.data();
  const double* yp = y.data();
  double* rp = r.data();
  for_each_index(x.size(), [xp, yp, rp](std::int64_t i) { rp[i] = xp[i] - yp[i]; });
  return r;
}

MV_Vector_double operator-(const MV_Vector_double& x) {
  MV_Vector_double r(x.size());
  const double* xp = x.data();
  double* rp = r.data();
  // Negation flips the sign of zeros too: +0.0 becomes -0.0, whereas 0.0 - x[i] would give +0.0.
  for_each_index(x.size(), [xp, rp](std::int64_t i) { rp[i] = -xp[i]; });
  return r;
}
