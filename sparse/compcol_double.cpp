// CompCol_Mat_double: construction from arrays, resizing, element lookup (a
// scan of column j) and printing (column by column). Copying and assignment
// go member by member (SparseStorage).
#include "sparse/compcol_double.h"

#include "common/vantra_fatal.h"
#include "sparse/sparse_detail.h"

using vantra::sparse_detail::compressed_position;
using vantra::sparse_detail::Scheme;

CompCol_Mat_double::CompCol_Mat_double(int M, int N, int nz, const double* val, const int* r,
                                       const int* c, int base)
    : s_(Scheme::CompressedColumns, M, N, nz, val, r, c, base) {}

// No Scheme is passed here, unlike in the array constructor: the three vectors are taken at the
// sizes they have, not at counts derived from N and nz.
CompCol_Mat_double::CompCol_Mat_double(int M, int N, int nz, const MV_Vector_double& val,
                                       const MV_Vector_int& r, const MV_Vector_int& c, int base)
    : s_(M, N, nz, val, r, c, base) {}

CompCol_Mat_double& CompCol_Mat_double::newsize(int M, int N, int nz) {
  s_.newsize(Scheme::CompressedColumns, M, N, nz);
  return *this;
}

double CompCol_Mat_double::operator()(int i, int j) const {
  if (!s_.inside(i, j)) vantra::fatal("Array accessing exception -- out of bounds.\n");
  // The column is the outer index, so the column pointers and j go before the row indices and i;
  // CompRow_Mat_double passes the mirror image. A negative position means the entry is not stored.
  const int p = compressed_position(s_.col, s_.row, j, i);
  return p < 0 ? 0.0 : s_.val(p);
}

double& CompCol_Mat_double::set(int i, int j) {
  // An outside element skips the lookup and gets -1 like an unstored one, so both reach the same
  // fatal message.
  const int p = s_.inside(i, j) ? compressed_position(s_.col, s_.row, j, i) : -1;
  if (p < 0)
    vantra::fatal("Array element (%d,%d) not in sparse structure -- cannot assign.\n", i, j);
  return s_.val(p);
}

std::ostream& operator<<(std::ostream& s, const CompCol_Mat_double& A) {
  return vantra::sparse_detail::print_entries(s, A);
}
