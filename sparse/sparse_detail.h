// Internal helpers of the sparse matrix classes: the walk over the stored
// entries in storage order, the printed entry layout, and the dense-array
// offset of the kernels' 1-based index convention.
#ifndef VANTRA_SPARSE_SPARSE_DETAIL_H
#define VANTRA_SPARSE_SPARSE_DETAIL_H

#include <cstdint>
#include <ios>
#include <ostream>

#include "sparse/compcol_double.h"
#include "sparse/comprow_double.h"
#include "sparse/coord_double.h"
#include "sparse/sparse_storage.h"

namespace vantra {
namespace sparse_detail {

// f(p, i, j) for every stored entry: position p holds row i, column j
// (0-based). Compressed storage is walked outer vector by outer vector in
// increasing order, each in storage order; coordinates in storage order.
template <class F>
void for_each_entry(const CompCol_Mat_double& A, F f) {
  for (int j = 0; j < A.dim(1); j++)
    for (int p = A.col_ptr(j); p < A.col_ptr(j + 1); p++) f(p, A.row_ind(p), j);
}
template <class F>
void for_each_entry(const CompRow_Mat_double& A, F f) {
  for (int i = 0; i < A.dim(0); i++)
    for (int p = A.row_ptr(i); p < A.row_ptr(i + 1); p++) f(p, i, A.col_ind(p));
}
template <class F>
void for_each_entry(const Coord_Mat_double& A, F f) {
  for (int t = 0; t < A.NumNonzeros(); t++) f(t, A.row_ind(t), A.col_ind(t));
}

// Prints the entries of A in storage order as "row    col    value" (1-based,
// widths 14, 14, 20, scientific with 12 digits) and a closing corner line for
// (M, N) with 0.0 when no entry was printed there.
template <class Matrix>
std::ostream& print_entries(std::ostream& s, const Matrix& A) {
  const int M = A.dim(0), N = A.dim(1);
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
  for_each_entry(A, [&](int p, int i, int j) {
    const std::int64_t i1 = static_cast<std::int64_t>(i) + 1;
    const std::int64_t j1 = static_cast<std::int64_t>(j) + 1;
    if (i1 == M && j1 == N) corner = true;
    line(i1, j1, A.val(p));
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
