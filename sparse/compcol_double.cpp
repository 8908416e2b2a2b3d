// CompCol_Mat_double: construction, copying, resizing, element lookup and
// printing (column by column).
#include "sparse/compcol_double.h"

#include <utility>

#include "sparse/sparse_detail.h"
#include "spblas/vantra_fatal.h"

using vantra::sparse_detail::checked_length;

CompCol_Mat_double::CompCol_Mat_double() : base_(0), nz_(0), dim_{0, 0} {}

CompCol_Mat_double::CompCol_Mat_double(const CompCol_Mat_double& S)
    : val_(S.val_), rowind_(S.rowind_), colptr_(S.colptr_), base_(S.base_), nz_(S.nz_),
      dim_{S.dim_[0], S.dim_[1]} {}

CompCol_Mat_double::CompCol_Mat_double(CompCol_Mat_double&& S) noexcept
    : val_(std::move(S.val_)), rowind_(std::move(S.rowind_)), colptr_(std::move(S.colptr_)),
      base_(S.base_), nz_(S.nz_), dim_{S.dim_[0], S.dim_[1]} {
  S.nz_ = S.dim_[0] = S.dim_[1] = 0;
}

CompCol_Mat_double::CompCol_Mat_double(int M, int N, int nz, const double* val, const int* r,
                                       const int* c, int base)
    : val_(val, checked_length(nz)), rowind_(r, checked_length(nz)),
      colptr_(c, checked_length(N, 1)), base_(base), nz_(nz), dim_{M, N} {}

CompCol_Mat_double::CompCol_Mat_double(int M, int N, int nz, const MV_Vector_double& val,
                                       const MV_Vector_int& r, const MV_Vector_int& c, int base)
    : val_(val), rowind_(r), colptr_(c), base_(base), nz_(nz), dim_{M, N} {}

CompCol_Mat_double::~CompCol_Mat_double() = default;

CompCol_Mat_double& CompCol_Mat_double::operator=(const CompCol_Mat_double& C) {
  if (this == &C) return *this;
  dim_[0] = C.dim_[0];
  dim_[1] = C.dim_[1];
  base_ = C.base_;
  nz_ = C.nz_;
  val_ = C.val_;
  rowind_ = C.rowind_;
  colptr_ = C.colptr_;
  return *this;
}

CompCol_Mat_double& CompCol_Mat_double::operator=(CompCol_Mat_double&& C) noexcept {
  if (this == &C) return *this;
  dim_[0] = C.dim_[0];
  dim_[1] = C.dim_[1];
  base_ = C.base_;
  nz_ = C.nz_;
  val_ = std::move(C.val_);
  rowind_ = std::move(C.rowind_);
  colptr_ = std::move(C.colptr_);
  return *this;
}

CompCol_Mat_double& CompCol_Mat_double::newsize(int M, int N, int nz) {
  const int lv = checked_length(nz);
  const int lp = checked_length(N, 1);
  checked_length(M);
  val_.newsize(lv);
  rowind_.newsize(lv);
  colptr_.newsize(lp);
  dim_[0] = M;
  dim_[1] = N;
  nz_ = nz;
  return *this;
}

double CompCol_Mat_double::operator()(int i, int j) const {
  if (i < 0 || i >= dim_[0] || j < 0 || j >= dim_[1])
    vantra::fatal("Array accessing exception -- out of bounds.\n");
  for (int p = colptr_(j); p < colptr_(j + 1); p++)
    if (rowind_(p) == i) return val_(p);
  return 0.0;
}

double& CompCol_Mat_double::set(int i, int j) {
  if (i >= 0 && i < dim_[0] && j >= 0 && j < dim_[1]) {
    for (int p = colptr_(j); p < colptr_(j + 1); p++)
      if (rowind_(p) == i) return val_(p);
  }
  vantra::fatal("Array element (%d,%d) not in sparse structure -- cannot assign.\n", i, j);
}

std::ostream& operator<<(std::ostream& s, const CompCol_Mat_double& A) {
  const int N = A.dim(1);
  return vantra::sparse_detail::print_entries(s, A.dim(0), N, [&A, N](auto line) {
    for (int j = 0; j < N; j++)
      for (int p = A.col_ptr(j); p < A.col_ptr(j + 1); p++) line(A.row_ind(p), j, A.val(p));
  });
}
