// MV_Vector_double: dense 0-based vector of 64-bit reals with value semantics,
// or a view (MV_Vector_::ref_) of storage kept elsewhere; and the vector
// algebra the solvers use: dot, norm, axpy, scaling, sums and differences;
// long vectors are processed on vantra::thread_count() threads.
#ifndef VANTRA_MV_MV_VECTOR_DOUBLE_H
#define VANTRA_MV_MV_VECTOR_DOUBLE_H

#include <vector>

#include "mv/mv_storage.h"

// Tag of the view constructors of the vectors.
struct MV_Vector_ {
  enum ref_type { ref_ = 1 };
};

class MV_Vector_double {
 public:
  MV_Vector_double() noexcept = default;                 // size 0
  explicit MV_Vector_double(int n) : b_(n) {}            // contents unspecified
  MV_Vector_double(int n, const double& v) : b_(n, v) {} // n copies of v (+0.0: calloc)
  MV_Vector_double(const double* p, int n) : b_(p, n) {} // owning copy of p[0..n-1]
  // Views: the storage stays with its keeper, which must outlive the view.
  MV_Vector_double(double* p, int n, MV_Vector_::ref_type) noexcept : b_(p, n, true) {}
  MV_Vector_double(MV_Vector_double& v, MV_Vector_::ref_type) noexcept
      : b_(v.data(), v.size(), true) {}
  MV_Vector_double(const MV_Vector_double& v) = default;
  MV_Vector_double(MV_Vector_double&& v) noexcept = default;
  ~MV_Vector_double() = default;

  // The target takes the source's size and values (a view of the same size
  // is written through instead).
  MV_Vector_double& operator=(const MV_Vector_double& v) = default;
  MV_Vector_double& operator=(MV_Vector_double&& v) = default;
  // Every element set to v.
  MV_Vector_double& operator=(const double& v) {
    b_.fill(v);
    return *this;
  }

  // n elements, contents unspecified.
  MV_Vector_double& newsize(int n) {
    b_.newsize(n);
    return *this;
  }

  int size() const noexcept { return b_.size(); }
  int dim() const noexcept { return b_.size(); }
  bool null() const noexcept { return b_.size() == 0; }
  bool ref() const noexcept { return b_.ref(); }

  // Element i, no range check.
  double& operator()(int i) noexcept { return b_[i]; }
  const double& operator()(int i) const noexcept { return b_[i]; }
  double& operator[](int i) noexcept { return b_[i]; }
  const double& operator[](int i) const noexcept { return b_[i]; }

  // First element (nullptr for an owning vector of size 0).
  double* data() noexcept { return b_.data(); }
  const double* data() const noexcept { return b_.data(); }

  // x[i] += y[i], x[i] -= y[i]; sizes equal.
  MV_Vector_double& operator+=(const MV_Vector_double& y);
  MV_Vector_double& operator-=(const MV_Vector_double& y);
  // x[i] *= a.
  MV_Vector_double& operator*=(double a);

 private:
  mv_detail::Block<double> b_;
};

// Sum of x[i]*y[i] over the equal sizes. The terms are added in fixed
// blocks of 4096 and, within a block, in 8 interleaved partial sums
// (mv_parallel.h): the result depends on the length and the values only,
// never on the thread count.
double dot(const MV_Vector_double& x, const MV_Vector_double& y);
// Euclidean norm, sqrt(dot(x, x)) summed as dot sums.
double norm(const MV_Vector_double& x);
// y[i] += a * x[i] (the update w = w - h v of Gram-Schmidt is axpy(-h, v, w),
// with the same results); sizes equal, x and y distinct or the same vector.
void axpy(double a, const MV_Vector_double& x, MV_Vector_double& y);
// axpy(a, x, y), then dot(y, z), in one pass over the vectors; the same
// results as the two calls. In modified Gram-Schmidt, h_{l+1} =
// axpy_dot(-h_l, v_l, w, v_{l+1}) subtracts v_l and forms the next
// coefficient at once. Sizes equal; z may be y, x may be y.
double axpy_dot(double a, const MV_Vector_double& x, MV_Vector_double& y,
                const MV_Vector_double& z);

// y[i] = x[i] + a * y[i] (the new direction of conjugate gradients); sizes
// equal, x and y distinct.
void xpay(const MV_Vector_double& x, double a, MV_Vector_double& y);
// z[i] = x[i] * w[i] (a diagonal scaling); x and w of z's size, z distinct
// from x.
void scale_into(MV_Vector_double& z, const MV_Vector_double& x, const std::vector<double>& w);

MV_Vector_double operator*(const double& a, const MV_Vector_double& x);
MV_Vector_double operator*(const MV_Vector_double& x, const double& a);
MV_Vector_double operator+(const MV_Vector_double& x, const MV_Vector_double& y);
MV_Vector_double operator-(const MV_Vector_double& x, const MV_Vector_double& y);
MV_Vector_double operator-(const MV_Vector_double& x);

#endif
