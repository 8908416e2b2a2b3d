// CompRow_Mat_double: construction, copying, resizing, element lookup and
// printing (row by row).
#include "sparse/comprow_double.h"

#include <utility>

#include "sparse/sparse_detail.h"
#include "common/vantra_i18n.h"
#include "host/host_api.h"
#include "spblas/vantra_fatal.h"

using vantra::sparse_detail::checked_length;

CompRow_Mat_double::CompRow_Mat_double() : base_(0), nz_(0), dim_{0, 0} {}

CompRow_Mat_double::CompRow_Mat_double(const CompRow_Mat_double& S)
    : val_(S.val_), rowptr_(S.rowptr_), colind_(S.colind_), base_(S.base_), nz_(S.nz_),
      dim_{S.dim_[0], S.dim_[1]} {}

CompRow_Mat_double::CompRow_Mat_double(CompRow_Mat_double&& S) noexcept
    : val_(std::move(S.val_)), rowptr_(std::move(S.rowptr_)), colind_(std::move(S.colind_)),
      base_(S.base_), nz_(S.nz_), dim_{S.dim_[0], S.dim_[1]} {
  S.nz_ = S.dim_[0] = S.dim_[1] = 0;
}

CompRow_Mat_double::CompRow_Mat_double(int M, int N, int nz, const double* val, const int* r,
                                       const int* c, int base)
    : val_(val, checked_length(nz)), rowptr_(r, checked_length(M, 1)),
      colind_(c, checked_length(nz)), base_(base), nz_(nz), dim_{M, N} {}

CompRow_Mat_double::CompRow_Mat_double(int M, int N, int nz, const MV_Vector_double& val,
                                       const MV_Vector_int& r, const MV_Vector_int& c, int base)
    : val_(val), rowptr_(r), colind_(c), base_(base), nz_(nz), dim_{M, N} {}

CompRow_Mat_double::~CompRow_Mat_double() = default;

CompRow_Mat_double& CompRow_Mat_double::operator=(const CompRow_Mat_double& C) {
  if (this == &C) return *this;
  dim_[0] = C.dim_[0];
  dim_[1] = C.dim_[1];
  base_ = C.base_;
  nz_ = C.nz_;
  val_ = C.val_;
  rowptr_ = C.rowptr_;
  colind_ = C.colind_;
  return *this;
}

CompRow_Mat_double& CompRow_Mat_double::operator=(CompRow_Mat_double&& C) noexcept {
  if (this == &C) return *this;
  dim_[0] = C.dim_[0];
  dim_[1] = C.dim_[1];
  base_ = C.base_;
  nz_ = C.nz_;
  val_ = std::move(C.val_);
  rowptr_ = std::move(C.rowptr_);
  colind_ = std::move(C.colind_);
  return *this;
}

CompRow_Mat_double& CompRow_Mat_double::newsize(int M, int N, int nz) {
  const int lv = checked_length(nz);
  const int lp = checked_length(M, 1);
  checked_length(N);
  val_.newsize(lv);
  rowptr_.newsize(lp);
  colind_.newsize(lv);
  dim_[0] = M;
  dim_[1] = N;
  nz_ = nz;
  return *this;
}

// Outside the matrix the error is reported and 0.0 returned: unlike the other
// classes, this lookup does not end the process.
double CompRow_Mat_double::operator()(int i, int j) const {
  if (i < 0 || i >= dim_[0] || j < 0 || j >= dim_[1]) {
    host::Scierror(204, "%s", _("Array accessing exception -- out of bounds.\n"));
    return 0.0;
  }
  for (int p = rowptr_(i); p < rowptr_(i + 1); p++)
    if (colind_(p) == j) return val_(p);
  return 0.0;
}

double& CompRow_Mat_double::set(int i, int j) {
  if (i >= 0 && i < dim_[0] && j >= 0 && j < dim_[1]) {
    for (int p = rowptr_(i); p < rowptr_(i + 1); p++)
      if (colind_(p) == j) return val_(p);
  }
  vantra::fatal("Array element (%d,%d) not in sparse structure -- cannot assign.\n", i, j);
}

std::ostream& operator<<(std::ostream& s, const CompRow_Mat_double& A) {
  const int M = A.dim(0);
  return vantra::sparse_detail::print_entries(s, M, A.dim(1), [&A, M](auto line) {
    for (int i = 0; i < M; i++)
      for (int p = A.row_ptr(i); p < A.row_ptr(i + 1); p++) line(i, A.col_ind(p), A.val(p));
  });
}
