// Internal helpers of the sparse matrix classes: checked array lengths, the
// counting sort behind the conversions and the printed entry layout.
#ifndef VANTRA_SPARSE_SPARSE_DETAIL_H
#define VANTRA_SPARSE_SPARSE_DETAIL_H

#include <climits>
#include <cstdint>
#include <ios>
#include <new>
#include <ostream>

#include "mv/mv_vector_double.h"
#include "mv/mv_vector_int.h"

namespace vantra {
namespace sparse_detail {

// Length of an array of n entries (n + 1 for a pointer array), refused with
// bad_alloc when negative or beyond the vectors' 32-bit sizes.
inline int checked_length(int n, int extra = 0) {
  const std::int64_t len = static_cast<std::int64_t>(n) + extra;
  if (n < 0 || len > INT_MAX) throw std::bad_alloc();
  return static_cast<int>(len);
}

// Counting sort into compressed storage with `outer` target outer entries.
// visit(f) calls f(t, other, value) for every source entry in visiting
// order; the entries of each target outer entry keep that order.
// ptr must have outer + 1 entries, ind and val the source's nz.
template <class Visit>
void counting_sort(int outer, Visit visit, MV_Vector_double& val, MV_Vector_int& ind,
                   MV_Vector_int& ptr) {
  MV_Vector_int count(checked_length(outer, 1), 0);
  visit([&](int t, int, double) { count(t)++; });
  ptr(0) = 0;
  for (int t = 0; t < outer; t++) ptr(t + 1) = ptr(t) + count(t);
  MV_Vector_int& cursor = count;  // reused as the cursor array
  for (int t = 0; t <= outer; t++) cursor(t) = ptr(t);
  visit([&](int t, int other, double v) {
    const int pos = cursor(t)++;
    val(pos) = v;
    ind(pos) = other;
  });
}

// Prints entries as "row    col    value" (1-based, widths 14, 14, 20,
// scientific with 12 digits) and a closing corner line for (M, N) with 0.0
// when no entry was printed there. visit(f) calls f(i, j, v), 0-based.
template <class Visit>
std::ostream& print_entries(std::ostream& s, int M, int N, Visit visit) {
  const std::ios_base::fmtflags saved_flags = s.flags();
  const std::streamsize saved_precision = s.precision();
  s.setf(std::ios_base::right, std::ios_base::adjustfield);
  s.setf(std::ios_base::scientific, std::ios_base::floatfield);
  s.precision(12);
  bool corner = false;
  auto line = [&s](std::int64_t i1, std::int64_t j1, double v) {
    s.width(14);
    s << i1;
    s << "    ";
    s.width(14);
    s << j1;
    s << "    ";
    s.width(20);
    s << v;
    s << "\n";
  };
  visit([&](int i, int j, double v) {
    const std::int64_t i1 = static_cast<std::int64_t>(i) + 1;
    const std::int64_t j1 = static_cast<std::int64_t>(j) + 1;
    if (i1 == M && j1 == N) corner = true;
    line(i1, j1, v);
  });
  if (!corner) line(M, N, 0.0);
  s.flags((s.flags() & ~(std::ios_base::adjustfield | std::ios_base::floatfield)) |
          (saved_flags & (std::ios_base::adjustfield | std::ios_base::floatfield)));
  s.precision(saved_precision);
  return s;
}

// A dense array passed to a kernel through 1-based index values starts at its
// element 1; an empty array is replaced by a harmless one-past-the-end pointer.
inline const double* from_element_one(const double* p) {
  static const double none[1] = {0.0};
  return p != nullptr ? p + 1 : none + 1;
}
inline double* from_element_one(double* p) {
  static double none[1] = {0.0};
  return p != nullptr ? p + 1 : none + 1;
}

}  // namespace sparse_detail
}  // namespace vantra

#endif
