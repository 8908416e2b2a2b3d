// Conversions between the storage schemes. Into compressed storage: a
// counting sort (count per target outer index, prefix sums, then place the
// entries in visiting order); into coordinates: a copy in storage order.
#include "sparse/compcol_double.h"
#include "sparse/comprow_double.h"
#include "sparse/coord_double.h"
#include "sparse/sparse_detail.h"

using vantra::sparse_detail::checked_length;
using vantra::sparse_detail::for_each_entry;
using vantra::sparse_detail::Scheme;
using vantra::sparse_detail::SparseStorage;

namespace {

// Counting sort of the entries of A into compressed storage: by columns
// (target vector j, row index i stored) or by rows (target vector i, column
// index j stored). The source is visited in its storage order
// (for_each_entry), and the entries of each target vector keep that order.
// ptr must have outer + 1 entries, ind and val the source's nz.
template <class Matrix>
void counting_sort(const Matrix& A, bool by_columns, int outer, MV_Vector_double& val,
                   MV_Vector_int& ind, MV_Vector_int& ptr) {
  MV_Vector_int count(checked_length(outer, 1), 0);
  for_each_entry(A, [&](int, int i, int j) { count(by_columns ? j : i)++; });
  ptr(0) = 0;
  for (int t = 0; t < outer; t++) ptr(t + 1) = ptr(t) + count(t);
  MV_Vector_int& cursor = count;  // reused as the cursor array
  for (int t = 0; t <= outer; t++) cursor(t) = ptr(t);
  for_each_entry(A, [&](int p, int i, int j) {
    const int pos = cursor(by_columns ? j : i)++;
    val(pos) = A.val(p);
    ind(pos) = by_columns ? i : j;
  });
}

// Entries of A by columns: row indices into s.row, column pointers into s.col.
template <class Matrix>
void sort_into_columns(const Matrix& A, SparseStorage& s) {
  counting_sort(A, true, s.dim[1], s.val, s.row, s.col);
}

// Entries of A by rows: column indices into s.col, row pointers into s.row.
template <class Matrix>
void sort_into_rows(const Matrix& A, SparseStorage& s) {
  counting_sort(A, false, s.dim[0], s.val, s.col, s.row);
}

// Values and coordinates of A at the positions they hold there.
template <class Matrix>
void copy_into_coordinates(const Matrix& A, SparseStorage& s) {
  for_each_entry(A, [&](int p, int i, int j) {
    s.val(p) = A.val(p);
    s.row(p) = i;
    s.col(p) = j;
  });
}

}  // namespace

// Rows of R, in increasing order and storage order within each, into columns.
CompCol_Mat_double::CompCol_Mat_double(const CompRow_Mat_double& R)
    : s_(Scheme::CompressedColumns, R.dim(0), R.dim(1), R.NumNonzeros(), R.base()) {
  sort_into_columns(R, s_);
}

// Coordinate entries in storage order into columns.
CompCol_Mat_double::CompCol_Mat_double(const Coord_Mat_double& C)
    : s_(Scheme::CompressedColumns, C.dim(0), C.dim(1), C.NumNonzeros(), C.base()) {
  sort_into_columns(C, s_);
}

// Columns of A, in increasing order and storage order within each, into rows.
CompRow_Mat_double::CompRow_Mat_double(const CompCol_Mat_double& A)
    : s_(Scheme::CompressedRows, A.dim(0), A.dim(1), A.NumNonzeros(), A.base()) {
  sort_into_rows(A, s_);
}

// Coordinate entries in storage order into rows.
CompRow_Mat_double::CompRow_Mat_double(const Coord_Mat_double& C)
    : s_(Scheme::CompressedRows, C.dim(0), C.dim(1), C.NumNonzeros(), C.base()) {
  sort_into_rows(C, s_);
}

// Row by row: each entry gets the row that owns it.
Coord_Mat_double::Coord_Mat_double(const CompRow_Mat_double& R)
    : s_(Scheme::Coordinates, R.dim(0), R.dim(1), R.NumNonzeros(), R.base()) {
  copy_into_coordinates(R, s_);
}

// Column by column: each entry gets the column that owns it.
Coord_Mat_double::Coord_Mat_double(const CompCol_Mat_double& A)
    : s_(Scheme::Coordinates, A.dim(0), A.dim(1), A.NumNonzeros(), A.base()) {
  copy_into_coordinates(A, s_);
}
