// NR-SOR sweeps in natural or multicolour column order, and the reciprocal
// column and row norms of the scaled maps.
#include <cfloat>
#include <cmath>
#include <cstddef>

#include "common/team_placement.h"
#include "common/vantra_threads.h"
#include "lsq/maps.h"


namespace vantra {
namespace lsq {
namespace {

// Entries of a colour each thread should have at least (see nrsor_sweep).
constexpr long long kEntriesPerThread = 65536;

// 1 / sqrt(sum of squares), rescaled by the largest magnitude; 0 for none.
template <class Get>
double reciprocal_norm(int p0, int p1, Get value) {
  double scale = 0.0;
  for (int p = p0; p < p1; ++p) {
    const double a = std::fabs(value(p));
    if (a > scale) scale = a;  // as fmax: a NaN is passed over
  }
  if (scale == 0.0) return 0.0;
  double sum = 0.0;
  for (int p = p0; p < p1; ++p) {
    const double t = value(p) / scale;
    sum += t * t;
  }
  return (1.0 / scale) / std::sqrt(sum);
}

// A column's sum of squares is formed in two parts, entry by entry in the
// rows' order, the entry of row i into part i & 1, then joined: the same sum
// whether gathered from the columns or scattered from the rows. From the
// rows, a column that many neighbouring rows share (a dense one) makes a
// chain of additions through memory, which the two parts halve; four parts
// gained no more and took twice the memory, which left the cache sooner
// (`arrow`'s norms, one dense column: 293 us in one sum, 219 in two, 231 in
// four; `Groebner` 121, 95 and 98 us).
constexpr int kNormParts = 2;
inline double joined(const double* part) { return part[0] + part[1]; }

// The plain sum of squares is kept when it is finite and at least 2^-900:
// squares too small to count then lose nothing that shows in the norm.
// Otherwise (underflow, overflow, a NaN, an empty or zero column) the norm is
// rescaled as reciprocal_norm does.
inline bool plain_sum_safe(double sum) { return sum >= 0x1p-900 && sum <= DBL_MAX; }

// The update of column j: d = a_j . r in stored order, then z_j and r.
inline void update_column(const int* ptr, const int* row, const double* val, int j, double s,
                          double omega, double* r, double* z) {
  const int p0 = ptr[j], p1 = ptr[j + 1];
  double d = 0.0;
  for (int p = p0; p < p1; ++p) d += val[p] * r[row[p]];
  const double delta = omega * (d * s) * s;
  z[j] += delta;
  for (int p = p0; p < p1; ++p) r[row[p]] -= val[p] * delta;
}

}  // namespace

std::vector<double> reciprocal_column_norms(const CompCol_Mat_double& C) {
  const int n = C.dim(1);
  std::vector<double> s(static_cast<std::size_t>(n), 0.0);
  auto one = [&C, &s](int j) {
    const int p0 = C.col_ptr(j), p1 = C.col_ptr(j + 1);
    double part[kNormParts] = {};
    for (int p = p0; p < p1; ++p) part[C.row_ind(p) & (kNormParts - 1)] += C.val(p) * C.val(p);
    const double sum = joined(part);
    s[static_cast<std::size_t>(j)] =
        plain_sum_safe(sum) ? 1.0 / std::sqrt(sum)
                            : reciprocal_norm(p0, p1, [&C](int p) { return C.val(p); });
  };
  // Each column on its own: any split among threads gives the same values.
  const int t = threads_for(C.NumNonzeros(), vantra::kEntriesPerThread);
  if (t > 1) {
    place_team(t);
#pragma omp parallel for num_threads(t) schedule(static)
    for (int j = 0; j < n; ++j) one(j);
  } else {
    for (int j = 0; j < n; ++j) one(j);
  }
  return s;
}

std::vector<double> reciprocal_column_norms(const CompRow_Mat_double& R) {
  const int m = R.dim(0);
  const std::size_t n = static_cast<std::size_t>(R.dim(1));
  std::vector<double> s(n, 0.0);
  if (R.NumNonzeros() == 0) return s;
  const int* ptr = &R.row_ptr(0);
  const int* col = &R.col_ind(0);
  const double* val = &R.val(0);
  // The parts of every column, row by row, then their sums, the test and
  // the reciprocal roots in loops of their own, without a branch, so that
  // they vectorise; the columns whose plain sum is not safe are done again
  // below.
  std::vector<double> parts(n * kNormParts, 0.0);
  for (int i = 0; i < m; ++i) {
    double* part = parts.data() + (i & (kNormParts - 1));
    for (int p = ptr[i]; p < ptr[i + 1]; ++p)
      part[static_cast<std::size_t>(col[p]) * kNormParts] += val[p] * val[p];
  }
  for (std::size_t j = 0; j < n; ++j) s[j] = joined(&parts[j * kNormParts]);
  bool rescale = false;
  for (std::size_t j = 0; j < n; ++j) rescale |= !plain_sum_safe(s[j]);
  std::vector<char> unsafe;
  if (rescale) {
    unsafe.resize(n);
    for (std::size_t j = 0; j < n; ++j) unsafe[j] = !plain_sum_safe(s[j]);
  }
  for (std::size_t j = 0; j < n; ++j) s[j] = 1.0 / std::sqrt(s[j]);
  if (!rescale) return s;
  // reciprocal_norm's two passes for the columns left, over all the rows:
  // the largest magnitude of each, then the sum of the squares of its
  // entries divided by it, in the rows' order (as the columns hold them).
  std::vector<double> scale(n, 0.0), sum(n, 0.0);
  const int end = ptr[m];
  for (int p = 0; p < end; ++p) {
    const std::size_t j = static_cast<std::size_t>(col[p]);
    if (!unsafe[j]) continue;
    const double a = std::fabs(val[p]);
    if (a > scale[j]) scale[j] = a;  // as fmax: a NaN is passed over
  }
  for (int p = 0; p < end; ++p) {
    const std::size_t j = static_cast<std::size_t>(col[p]);
    if (!unsafe[j] || scale[j] == 0.0) continue;
    const double t = val[p] / scale[j];
    sum[j] += t * t;
  }
  for (std::size_t j = 0; j < n; ++j)
    if (unsafe[j]) s[j] = scale[j] == 0.0 ? 0.0 : (1.0 / scale[j]) / std::sqrt(sum[j]);
  return s;
}

std::vector<double> reciprocal_row_norms(const CompRow_Mat_double& R) {
  std::vector<double> s(static_cast<std::size_t>(R.dim(0)), 0.0);
  for (int i = 0; i < R.dim(0); ++i)
    s[static_cast<std::size_t>(i)] =
        reciprocal_norm(R.row_ptr(i), R.row_ptr(i + 1), [&R](int p) { return R.val(p); });
  return s;
}

void nrsor_sweep(const CompCol_Mat_double& C, const std::vector<double>& inv_norms, double omega,
                 const ColumnColouring* colouring, int threads, double* r, double* z) {
  if (C.NumNonzeros() == 0) return;
  const int* ptr = &C.col_ptr(0);
  const int* row = &C.row_ind(0);
  const double* val = &C.val(0);
  const double* s = inv_norms.data();
  if (colouring == nullptr) {
    const int n = C.dim(1);
    for (int j = 0; j < n; ++j)
      if (s[j] != 0.0) update_column(ptr, row, val, j, s[j], omega, r, z);
    return;
  }
  const int* order = colouring->order.data();
  const int* start = colouring->start.data();
  const int colours = colouring->colours();
#ifdef _OPENMP
  // Threads pay only when a colour holds enough entries for two of them:
  // below that the start and the barriers cost more than the work. Then the
  // whole count is used, the team size of every other kernel (see
  // vantra::threads_for). The count only splits a colour, so it changes no
  // result.
  const long long per_colour = static_cast<long long>(C.NumNonzeros()) / colours;
  const int t = per_colour < 2 * kEntriesPerThread ? 1 : (threads > 0 ? threads : thread_count());
  if (t > 1) {
    // Colours in turn (the barrier after each loop); the columns of a colour
    // touch disjoint rows, so any split of them among the threads gives the
    // same r and z.
    place_team(t);
#pragma omp parallel num_threads(t)
    for (int c = 0; c < colours; ++c) {
#pragma omp for schedule(static)
      for (int k = start[c]; k < start[c + 1]; ++k) {
        const int j = order[k];
        update_column(ptr, row, val, j, s[j], omega, r, z);
      }
    }
    return;
  }
#else
  (void)threads;
#endif
  for (int c = 0; c < colours; ++c)
    for (int k = start[c]; k < start[c + 1]; ++k) {
      const int j = order[k];
      update_column(ptr, row, val, j, s[j], omega, r, z);
    }
}

}  // namespace lsq
}  // namespace vantra
