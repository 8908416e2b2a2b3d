// CompRow_Mat_double: construction from arrays, resizing, element lookup (a
// scan of row i) and printing (row by row). Copying and assignment go member
// by member (SparseStorage).
#include "sparse/comprow_double.h"

#include "common/vantra_fatal.h"
#include "common/vantra_i18n.h"
#include "sparse/sparse_detail.h"

using vantra::sparse_detail::compressed_position;
using vantra::sparse_detail::Scheme;

CompRow_Mat_double::CompRow_Mat_double(int M, int N, int nz, const double* val, const int* r,
                                       const int* c, int base)
    : s_(Scheme::CompressedRows, M, N, nz, val, r, c, base) {}

const CompRow_Mat_double CompRow_Mat_double::view(int M, int N, int nz, const double* val,
                                                  const int* r, const int* c, int base) {
  return CompRow_Mat_double(vantra::sparse_detail::SparseStorage(
      Scheme::CompressedRows, M, N, nz, val, r, c, base,
      vantra::sparse_detail::SparseStorage::ViewTag{}));
}

CompRow_Mat_double::CompRow_Mat_double(int M, int N, int nz, const MV_Vector_double& val,
                                       const MV_Vector_int& r, const MV_Vector_int& c, int base)
    : s_(M, N, nz, val, r, c, base) {}

CompRow_Mat_double& CompRow_Mat_double::newsize(int M, int N, int nz) {
  forget_transpose();
  s_.newsize(Scheme::CompressedRows, M, N, nz);
  return *this;
}

// Outside the matrix the error is reported and 0.0 returned: unlike the other
// classes, this lookup does not end the process.
double CompRow_Mat_double::operator()(int i, int j) const {
  if (!s_.inside(i, j)) {
    vantra::report_error(204, _("Array accessing exception -- out of bounds.\n"));
    return 0.0;
  }
  const int p = compressed_position(s_.row, s_.col, i, j);
  return p < 0 ? 0.0 : s_.val(p);
}

CompRow_Mat_double::Transposed CompRow_Mat_double::transpose() const {
  Transposed t = std::atomic_load(&t_);
  if (t) return t;
  t = vantra::sparse_detail::transpose_rows(s_.dim[0], s_.dim[1], s_.row.data(), s_.col.data(),
                                            s_.val.data());
  if (t) std::atomic_store(&t_, t);
  return t;
}

double& CompRow_Mat_double::set(int i, int j) {
  forget_transpose();
  const int p = s_.inside(i, j) ? compressed_position(s_.row, s_.col, i, j) : -1;
  if (p < 0)
    vantra::fatal("Array element (%d,%d) not in sparse structure -- cannot assign.\n", i, j);
  return s_.val(p);
}

std::ostream& operator<<(std::ostream& s, const CompRow_Mat_double& A) {
  return vantra::sparse_detail::print_entries(s, A);
}
