// Internal storage of the sparse classes. SparseStorage holds the six members
// every matrix class has, in this order: values, the row-side index array,
// the column-side index array, base, nz and the dimensions M, N. The row
// side holds row indices (compressed columns, coordinates) or M + 1 row
// pointers (compressed rows); the column side holds column indices
// (compressed rows, coordinates) or N + 1 column pointers (compressed
// columns). StoredTriangle holds one factor of a preconditioner.
#ifndef VANTRA_SPARSE_SPARSE_STORAGE_H
#define VANTRA_SPARSE_SPARSE_STORAGE_H

#include <climits>
#include <cstdint>
#include <new>

#include "mv/mv_vector_double.h"
#include "mv/mv_vector_int.h"

namespace vantra {
namespace sparse_detail {

// Length of an array of n entries (n + 1 for a pointer array), refused with
// bad_alloc when negative or beyond the vectors' 32-bit sizes.
inline int checked_length(int n, int extra = 0) {
  const std::int64_t len = static_cast<std::int64_t>(n) + extra;
  if (n < 0 || len > INT_MAX) throw std::bad_alloc();
  return static_cast<int>(len);
}

// Which of the index arrays are pointer arrays.
enum class Scheme { CompressedColumns, CompressedRows, Coordinates };

struct SparseStorage {
  MV_Vector_double val;
  MV_Vector_int row;
  MV_Vector_int col;
  int base = 0;
  int nz = 0;
  int dim[2] = {0, 0};

  SparseStorage() = default;
  // Arrays of the scheme's lengths for an M x N matrix of nnz entries,
  // contents unspecified.
  SparseStorage(Scheme scheme, int M, int N, int nnz, int index_base);
  // Copies of nnz values and of the index arrays at r and c, of the
  // scheme's lengths.
  SparseStorage(Scheme scheme, int M, int N, int nnz, const double* v, const int* r, const int* c,
                int index_base);
  // Views of nnz values and of the index arrays at r and c, of the scheme's
  // lengths: nothing is copied; the arrays must outlive the storage and are
  // written through it only by a caller that owns them writable.
  struct ViewTag {};
  SparseStorage(Scheme scheme, int M, int N, int nnz, const double* v, const int* r, const int* c,
                int index_base, ViewTag);
  // Copies of the three vectors, whatever their sizes.
  SparseStorage(int M, int N, int nnz, const MV_Vector_double& v, const MV_Vector_int& r,
                const MV_Vector_int& c, int index_base);
  SparseStorage(const SparseStorage& s) = default;
  // The source is left with no entries and dimensions 0 x 0.
  SparseStorage(SparseStorage&& s) noexcept;
  ~SparseStorage() = default;

  // Dimensions, base and nz first, then the three vectors.
  SparseStorage& operator=(const SparseStorage& s);
  SparseStorage& operator=(SparseStorage&& s);  // may copy a view, so may throw

  // Sets M, N and nz and resizes the arrays to the scheme's lengths;
  // contents unspecified, base unchanged.
  void newsize(Scheme scheme, int M, int N, int nnz);

  bool inside(int i, int j) const { return i >= 0 && i < dim[0] && j >= 0 && j < dim[1]; }
};

// First position of outer vector `outer` (ptr(outer) .. ptr(outer+1)-1)
// whose index is `inner`, or -1.
int compressed_position(const MV_Vector_int& ptr, const MV_Vector_int& ind, int outer, int inner);
// First of the nz coordinate entries at row i, column j, or -1.
int coordinate_position(const SparseStorage& s, int i, int j);

// A triangular factor in compressed storage: nz values and indices, and the
// pointers of its outer vectors.
struct StoredTriangle {
  MV_Vector_double val;
  MV_Vector_int ptr;
  MV_Vector_int ind;
  int nz = 0;
};

}  // namespace sparse_detail
}  // namespace vantra

#endif
