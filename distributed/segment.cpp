// Reductions of the distributed vector over the solve's communicator.
#include "distributed/segment.h"

#include <algorithm>
#include <limits>

namespace vantra {
namespace dist {
namespace {

MPI_Comm& comm_slot() {
  static MPI_Comm comm = MPI_COMM_WORLD;
  return comm;
}

// Sum of squares of the block, in the vector layer's fixed order.
double local_squares(const Segment& x) {
  return ::dot(static_cast<const MV_Vector_double&>(x), static_cast<const MV_Vector_double&>(x));
}

}  // namespace

MPI_Comm solve_comm() { return comm_slot(); }

bool solve_alone() {
  int size = 1;
  MPI_Comm_size(solve_comm(), &size);
  return size == 1;
}
CommScope::CommScope(MPI_Comm comm) : previous_(comm_slot()) { comm_slot() = comm; }
CommScope::~CommScope() { comm_slot() = previous_; }

void sum_all(double* values, int count) {
  MPI_Allreduce(MPI_IN_PLACE, values, count, MPI_DOUBLE, MPI_SUM, solve_comm());
}
double sum_all(double value) {
  sum_all(&value, 1);
  return value;
}
double max_all(double value) {
  MPI_Allreduce(MPI_IN_PLACE, &value, 1, MPI_DOUBLE, MPI_MAX, solve_comm());
  return value;
}
long long sum_all(long long value) {
  MPI_Allreduce(MPI_IN_PLACE, &value, 1, MPI_LONG_LONG, MPI_SUM, solve_comm());
  return value;
}
long long max_all(long long value) {
  MPI_Allreduce(MPI_IN_PLACE, &value, 1, MPI_LONG_LONG, MPI_MAX, solve_comm());
  return value;
}

double dot(const Segment& x, const Segment& y) {
  return sum_all(::dot(static_cast<const MV_Vector_double&>(x),
                       static_cast<const MV_Vector_double&>(y)));
}

double norm(const Segment& x) { return std::sqrt(sum_all(local_squares(x))); }

double vector_norm(const Segment& x) {
  const double plain = norm(x);
  if (plain != 0.0 && !std::isinf(plain)) return plain;
  // Under- or overflow (or not finite): rescale by the largest magnitude of
  // all blocks; a non-finite entry anywhere leaves the plain value.
  double scale = 0.0;
  bool finite = true;
  for (int k = 0; k < x.size(); ++k) {
    const double a = std::fabs(x[k]);
    if (!std::isfinite(a)) finite = false;
    scale = std::max(scale, finite ? a : 0.0);
  }
  if (max_all(finite ? 0.0 : 1.0) > 0.0) return plain;
  scale = max_all(scale);
  if (scale == 0.0) return plain;
  double sum = 0.0;
  for (int k = 0; k < x.size(); ++k) {
    const double t = x[k] / scale;
    sum += t * t;
  }
  return scale * std::sqrt(sum_all(sum));
}

bool all_finite(const Segment& x) {
  double bad = 0.0;
  for (int k = 0; k < x.size(); ++k)
    if (!std::isfinite(x[k])) {
      bad = 1.0;
      break;
    }
  return max_all(bad) == 0.0;
}

void local_dots(const Segment& w, const Segment* v, int count, double* out) {
  // Four basis vectors per pass over w, each sum in index order.
  const int len = w.size();
  const double* wp = w.data();
  int l = 0;
  for (; l + 4 <= count; l += 4) {
    const double* a = v[l].data();
    const double* b = v[l + 1].data();
    const double* c = v[l + 2].data();
    const double* d = v[l + 3].data();
    double sa = 0.0, sb = 0.0, sc = 0.0, sd = 0.0;
    for (int k = 0; k < len; ++k) {
      const double t = wp[k];
      sa += t * a[k];
      sb += t * b[k];
      sc += t * c[k];
      sd += t * d[k];
    }
    out[l] = sa;
    out[l + 1] = sb;
    out[l + 2] = sc;
    out[l + 3] = sd;
  }
  for (; l < count; ++l) {
    const double* a = v[l].data();
    double sa = 0.0;
    for (int k = 0; k < len; ++k) sa += wp[k] * a[k];
    out[l] = sa;
  }
}

void subtract_combination(Segment& w, const Segment* v, int count, const double* c) {
  // w -= c_l v_l, four basis vectors per pass over w, in the order of l.
  const int len = w.size();
  double* wp = w.data();
  int l = 0;
  for (; l + 4 <= count; l += 4) {
    const double* a = v[l].data();
    const double* b = v[l + 1].data();
    const double* e = v[l + 2].data();
    const double* d = v[l + 3].data();
    const double ca = c[l], cb = c[l + 1], ce = c[l + 2], cd = c[l + 3];
    for (int k = 0; k < len; ++k) wp[k] = (((wp[k] - ca * a[k]) - cb * b[k]) - ce * e[k]) - cd * d[k];
  }
  for (; l < count; ++l) {
    const double* a = v[l].data();
    const double ca = c[l];
    for (int k = 0; k < len; ++k) wp[k] -= ca * a[k];
  }
}

double gram_schmidt_pass(Segment& w, const std::vector<Segment>& v, int i, double* h) {
  // The block's dot products with v_0 .. v_i and its sum of squares, then
  // one reduction for all of them.
  std::vector<double> sums(static_cast<std::size_t>(i) + 2);
  local_dots(w, v.data(), i + 1, sums.data());
  sums[static_cast<std::size_t>(i) + 1] = local_squares(w);
  sum_all(sums.data(), i + 2);
  for (int l = 0; l <= i; ++l) h[l] = sums[static_cast<std::size_t>(l)];
  subtract_combination(w, v.data(), i + 1, h);
  return std::sqrt(sums[static_cast<std::size_t>(i) + 1]);
}

}  // namespace dist
}  // namespace vantra
