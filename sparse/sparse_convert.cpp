// Conversions between the storage schemes. Into compressed storage: a
// counting sort (count per target outer index, prefix sums, then place the
// entries in visiting order); into coordinates: a copy in storage order.
#include "sparse/compcol_double.h"
#include "sparse/comprow_double.h"
#include "sparse/coord_double.h"
#include "sparse/sparse_detail.h"

using vantra::sparse_detail::checked_length;
using vantra::sparse_detail::counting_sort;

// Rows of R, in increasing order and storage order within each, into columns.
CompCol_Mat_double::CompCol_Mat_double(const CompRow_Mat_double& R)
    : val_(checked_length(R.NumNonzeros())), rowind_(checked_length(R.NumNonzeros())),
      colptr_(checked_length(R.dim(1), 1)), base_(R.base()), nz_(R.NumNonzeros()),
      dim_{R.dim(0), R.dim(1)} {
  const int M = dim_[0];
  counting_sort(
      dim_[1],
      [&R, M](auto f) {
        for (int i = 0; i < M; i++)
          for (int p = R.row_ptr(i); p < R.row_ptr(i + 1); p++) f(R.col_ind(p), i, R.val(p));
      },
      val_, rowind_, colptr_);
}

// Coordinate entries in storage order into columns.
CompCol_Mat_double::CompCol_Mat_double(const Coord_Mat_double& C)
    : val_(checked_length(C.NumNonzeros())), rowind_(checked_length(C.NumNonzeros())),
      colptr_(checked_length(C.dim(1), 1)), base_(C.base()), nz_(C.NumNonzeros()),
      dim_{C.dim(0), C.dim(1)} {
  const int nz = nz_;
  counting_sort(
      dim_[1],
      [&C, nz](auto f) {
        for (int t = 0; t < nz; t++) f(C.col_ind(t), C.row_ind(t), C.val(t));
      },
      val_, rowind_, colptr_);
}

// Columns of A, in increasing order and storage order within each, into rows.
CompRow_Mat_double::CompRow_Mat_double(const CompCol_Mat_double& A)
    : val_(checked_length(A.NumNonzeros())), rowptr_(checked_length(A.dim(0), 1)),
      colind_(checked_length(A.NumNonzeros())), base_(A.base()), nz_(A.NumNonzeros()),
      dim_{A.dim(0), A.dim(1)} {
  const int N = dim_[1];
  counting_sort(
      dim_[0],
      [&A, N](auto f) {
        for (int j = 0; j < N; j++)
          for (int p = A.col_ptr(j); p < A.col_ptr(j + 1); p++) f(A.row_ind(p), j, A.val(p));
      },
      val_, colind_, rowptr_);
}

// Coordinate entries in storage order into rows.
CompRow_Mat_double::CompRow_Mat_double(const Coord_Mat_double& C)
    : val_(checked_length(C.NumNonzeros())), rowptr_(checked_length(C.dim(0), 1)),
      colind_(checked_length(C.NumNonzeros())), base_(C.base()), nz_(C.NumNonzeros()),
      dim_{C.dim(0), C.dim(1)} {
  const int nz = nz_;
  counting_sort(
      dim_[0],
      [&C, nz](auto f) {
        for (int t = 0; t < nz; t++) f(C.row_ind(t), C.col_ind(t), C.val(t));
      },
      val_, colind_, rowptr_);
}

// Row by row: each entry gets the row that owns it.
Coord_Mat_double::Coord_Mat_double(const CompRow_Mat_double& R)
    : val_(checked_length(R.NumNonzeros())), rowind_(checked_length(R.NumNonzeros())),
      colind_(checked_length(R.NumNonzeros())), base_(R.base()), nz_(R.NumNonzeros()),
      dim_{R.dim(0), R.dim(1)} {
  for (int i = 0; i < dim_[0]; i++)
    for (int p = R.row_ptr(i); p < R.row_ptr(i + 1); p++) {
      val_(p) = R.val(p);
      rowind_(p) = i;
      colind_(p) = R.col_ind(p);
    }
}

// Column by column: each entry gets the column that owns it.
Coord_Mat_double::Coord_Mat_double(const CompCol_Mat_double& A)
    : val_(checked_length(A.NumNonzeros())), rowind_(checked_length(A.NumNonzeros())),
      colind_(checked_length(A.NumNonzeros())), base_(A.base()), nz_(A.NumNonzeros()),
      dim_{A.dim(0), A.dim(1)} {
  for (int j = 0; j < dim_[1]; j++)
    for (int p = A.col_ptr(j); p < A.col_ptr(j + 1); p++) {
      val_(p) = A.val(p);
      rowind_(p) = A.row_ind(p);
      colind_(p) = j;
    }
}
