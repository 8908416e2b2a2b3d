// Coord_Mat_double: construction, copying, resizing, element lookup (a scan
// of all entries in storage order) and printing (storage order).
#include "sparse/coord_double.h"

#include <utility>

#include "sparse/sparse_detail.h"
#include "spblas/vantra_fatal.h"

using vantra::sparse_detail::checked_length;

Coord_Mat_double::Coord_Mat_double() : base_(0), nz_(0), dim_{0, 0} {}

Coord_Mat_double::Coord_Mat_double(const Coord_Mat_double& S)
    : val_(S.val_), rowind_(S.rowind_), colind_(S.colind_), base_(S.base_), nz_(S.nz_),
      dim_{S.dim_[0], S.dim_[1]} {}

Coord_Mat_double::Coord_Mat_double(Coord_Mat_double&& S) noexcept
    : val_(std::move(S.val_)), rowind_(std::move(S.rowind_)), colind_(std::move(S.colind_)),
      base_(S.base_), nz_(S.nz_), dim_{S.dim_[0], S.dim_[1]} {
  S.nz_ = S.dim_[0] = S.dim_[1] = 0;
}

Coord_Mat_double::Coord_Mat_double(int M, int N, int nz, const double* val, const int* r,
                                   const int* c, int base)
    : val_(val, checked_length(nz)), rowind_(r, checked_length(nz)),
      colind_(c, checked_length(nz)), base_(base), nz_(nz), dim_{M, N} {}

Coord_Mat_double::~Coord_Mat_double() = default;

Coord_Mat_double& Coord_Mat_double::operator=(const Coord_Mat_double& C) {
  if (this == &C) return *this;
  dim_[0] = C.dim_[0];
  dim_[1] = C.dim_[1];
  base_ = C.base_;
  nz_ = C.nz_;
  val_ = C.val_;
  rowind_ = C.rowind_;
  colind_ = C.colind_;
  return *this;
}

Coord_Mat_double& Coord_Mat_double::operator=(Coord_Mat_double&& C) noexcept {
  if (this == &C) return *this;
  dim_[0] = C.dim_[0];
  dim_[1] = C.dim_[1];
  base_ = C.base_;
  nz_ = C.nz_;
  val_ = std::move(C.val_);
  rowind_ = std::move(C.rowind_);
  colind_ = std::move(C.colind_);
  return *this;
}

Coord_Mat_double& Coord_Mat_double::newsize(int M, int N, int nz) {
  const int lv = checked_length(nz);
  checked_length(M);
  checked_length(N);
  val_.newsize(lv);
  rowind_.newsize(lv);
  colind_.newsize(lv);
  dim_[0] = M;
  dim_[1] = N;
  nz_ = nz;
  return *this;
}

double Coord_Mat_double::operator()(int i, int j) const {
  if (i < 0 || i >= dim_[0] || j < 0 || j >= dim_[1])
    vantra::fatal("Array accessing exception -- out of bounds.\n");
  for (int t = 0; t < nz_; t++)
    if (rowind_(t) == i && colind_(t) == j) return val_(t);
  return 0.0;
}

double& Coord_Mat_double::set(int i, int j) {
  if (i >= 0 && i < dim_[0] && j >= 0 && j < dim_[1]) {
    for (int t = 0; t < nz_; t++)
      if (rowind_(t) == i && colind_(t) == j) return val_(t);
  }
  vantra::fatal("Array element (%d, %d) not in sparse structure -- cannot assign.\n", i, j);
}

std::ostream& operator<<(std::ostream& s, const Coord_Mat_double& A) {
  const int nz = A.NumNonzeros();
  return vantra::sparse_detail::print_entries(s, A.dim(0), A.dim(1), [&A, nz](auto line) {
    for (int t = 0; t < nz; t++) line(A.row_ind(t), A.col_ind(t), A.val(t));
  });
}
