// Coord_Mat_double: construction from arrays, resizing, element lookup (a
// scan of all entries in storage order) and printing (storage order). Copying
// and assignment go member by member (SparseStorage).
#include "sparse/coord_double.h"

#include "common/vantra_fatal.h"
#include "sparse/sparse_detail.h"

using vantra::sparse_detail::coordinate_position;
using vantra::sparse_detail::Scheme;

Coord_Mat_double::Coord_Mat_double(int M, int N, int nz, const double* val, const int* r,
                                   const int* c, int base)
    : s_(Scheme::Coordinates, M, N, nz, val, r, c, base) {}

Coord_Mat_double& Coord_Mat_double::newsize(int M, int N, int nz) {
  s_.newsize(Scheme::Coordinates, M, N, nz);
  return *this;
}

double Coord_Mat_double::operator()(int i, int j) const {
  if (!s_.inside(i, j)) vantra::fatal("Array accessing exception -- out of bounds.\n");
  const int p = coordinate_position(s_, i, j);
  return p < 0 ? 0.0 : s_.val(p);
}

double& Coord_Mat_double::set(int i, int j) {
  const int p = s_.inside(i, j) ? coordinate_position(s_, i, j) : -1;
  if (p < 0)
    vantra::fatal("Array element (%d, %d) not in sparse structure -- cannot assign.\n", i, j);
  return s_.val(p);
}

std::ostream& operator<<(std::ostream& s, const Coord_Mat_double& A) {
  return vantra::sparse_detail::print_entries(s, A);
}
