// Conversions between the storage schemes. Into compressed storage: a
// counting sort (count per target outer index, prefix sums, then place the
// entries in visiting order); into coordinates: a copy in storage order.
#include "sparse/compcol_double.h"
#include "sparse/comprow_double.h"
#include "sparse/coord_double.h"
#include "sparse/sparse_detail.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "common/team_placement.h"
#include "common/vantra_threads.h"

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

// The counting sort of R's rows into columns on T threads, the same result as
// the sort on one: thread t takes a block of consecutive rows (about nz / T
// entries) and counts its entries per column; column j then holds block 0's
// entries, then block 1's, and so on, each block placing its own in row
// order, which is the row order of the whole column. The counts take T n
// ints, so the caller keeps T n within nz. Every pass but the prefix sum of
// the column pointers runs on the T threads: the blocks' first rows found by
// bisection, each thread's counts cleared by itself, each column's total and
// cursors by the thread of its part of the columns.
void rows_into_columns(const CompRow_Mat_double& R, int T, SparseStorage& s) {
  const int m = R.dim(0), n = R.dim(1);
  const std::size_t nn = static_cast<std::size_t>(n);
  const long long nz = R.NumNonzeros();
  const int* row_ptr = &R.row_ptr(0);
  const int* col_ind = nz > 0 ? &R.col_ind(0) : nullptr;
  const double* val = nz > 0 ? &R.val(0) : nullptr;
  std::vector<int> first(static_cast<std::size_t>(T) + 1, m);
  first[0] = 0;
  for (int t = 1; t < T; ++t) {
    const long long want = nz * t / T;
    // The first row that starts at or after `want` entries.
    const int* at = std::lower_bound(row_ptr, row_ptr + m, want,
                                     [](int p, long long w) { return p < w; });
    first[static_cast<std::size_t>(t)] = static_cast<int>(at - row_ptr);
  }
  std::unique_ptr<int[]> at(new int[static_cast<std::size_t>(T) * nn]);  // counts, then cursors
  int* col = &s.col(0);
#pragma omp parallel num_threads(T)
  {
#pragma omp for schedule(static, 1)
    for (int t = 0; t < T; ++t) {
      int* c = at.get() + static_cast<std::size_t>(t) * nn;
      std::fill(c, c + nn, 0);
      for (int i = first[static_cast<std::size_t>(t)]; i < first[static_cast<std::size_t>(t) + 1];
           ++i)
        for (int p = row_ptr[i]; p < row_ptr[i + 1]; ++p) ++c[col_ind[p]];
    }
    // Each column's total, for the pointers.
#pragma omp for schedule(static)
    for (int j = 0; j < n; ++j) {
      int total = 0;
      for (int t = 0; t < T; ++t)
        total += at[static_cast<std::size_t>(t) * nn + static_cast<std::size_t>(j)];
      col[j + 1] = total;
    }
#pragma omp single
    {
      col[0] = 0;
      for (int j = 0; j < n; ++j) col[j + 1] += col[j];
    }
    // Each block's first position in every column.
#pragma omp for schedule(static)
    for (int j = 0; j < n; ++j) {
      int pos = col[j];
      for (int t = 0; t < T; ++t) {
        int& c = at[static_cast<std::size_t>(t) * nn + static_cast<std::size_t>(j)];
        const int k = c;
        c = pos;
        pos += k;
      }
    }
    double* out_val = nz > 0 ? &s.val(0) : nullptr;
    int* out_row = nz > 0 ? &s.row(0) : nullptr;
#pragma omp for schedule(static, 1)
    for (int t = 0; t < T; ++t) {
      int* c = at.get() + static_cast<std::size_t>(t) * nn;
      for (int i = first[static_cast<std::size_t>(t)]; i < first[static_cast<std::size_t>(t) + 1];
           ++i)
        for (int p = row_ptr[i]; p < row_ptr[i + 1]; ++p) {
          const int pos = c[col_ind[p]]++;
          out_val[pos] = val[p];
          out_row[pos] = i;
        }
    }
  }
}

}  // namespace

// Rows of R, in increasing order and storage order within each, into columns;
// on the libraries' threads when the matrix is large and the per-thread
// counts (threads x columns) take no more than its entries.
CompCol_Mat_double::CompCol_Mat_double(const CompRow_Mat_double& R)
    : s_(Scheme::CompressedColumns, R.dim(0), R.dim(1), R.NumNonzeros(), R.base()) {
  const long long nz = R.NumNonzeros();
  const int T = vantra::threads_for(nz, vantra::kElementsPerThread);
  if (T > 1 && static_cast<long long>(T) * R.dim(1) <= nz) {
    vantra::place_team(T);
    rows_into_columns(R, T, s_);
  } else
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
