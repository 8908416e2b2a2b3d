// SparseStorage: array lengths per storage scheme, member-by-member copying,
// moving and assignment, resizing, and the element lookups (linear scans in
// storage order).
#include "sparse/sparse_storage.h"

#include <utility>

namespace vantra {
namespace sparse_detail {

namespace {

struct Lengths {
  int val;
  int row;
  int col;
};

// nnz for the values and the index arrays, outer count + 1 for a pointer array.
Lengths lengths_of(Scheme scheme, int M, int N, int nnz) {
  const int entries = checked_length(nnz);
  const int row = scheme == Scheme::CompressedRows ? checked_length(M, 1) : entries;
  const int col = scheme == Scheme::CompressedColumns ? checked_length(N, 1) : entries;
  return {entries, row, col};
}

}  // namespace

SparseStorage::SparseStorage(Scheme scheme, int M, int N, int nnz, int index_base)
    : base(index_base), nz(nnz), dim{M, N} {
  const Lengths len = lengths_of(scheme, M, N, nnz);
  val.newsize(len.val);
  row.newsize(len.row);
  col.newsize(len.col);
}

SparseStorage::SparseStorage(Scheme scheme, int M, int N, int nnz, const double* v, const int* r,
                             const int* c, int index_base)
    : base(index_base), nz(nnz), dim{M, N} {
  const Lengths len = lengths_of(scheme, M, N, nnz);
  val = MV_Vector_double(v, len.val);
  row = MV_Vector_int(r, len.row);
  col = MV_Vector_int(c, len.col);
}

SparseStorage::SparseStorage(Scheme scheme, int M, int N, int nnz, const double* v, const int* r,
                             const int* c, int index_base, ViewTag)
    // The views are made in place (assigning a view would copy it); they
    // keep the arrays as given, and a const matrix never writes them.
    : val(const_cast<double*>(v), lengths_of(scheme, M, N, nnz).val, MV_Vector_::ref_),
      row(const_cast<int*>(r), lengths_of(scheme, M, N, nnz).row, MV_Vector_::ref_),
      col(const_cast<int*>(c), lengths_of(scheme, M, N, nnz).col, MV_Vector_::ref_),
      base(index_base),
      nz(nnz),
      dim{M, N} {}

SparseStorage::SparseStorage(int M, int N, int nnz, const MV_Vector_double& v,
                             const MV_Vector_int& r, const MV_Vector_int& c, int index_base)
    : val(v), row(r), col(c), base(index_base), nz(nnz), dim{M, N} {}

SparseStorage::SparseStorage(SparseStorage&& s) noexcept
    : val(std::move(s.val)),
      row(std::move(s.row)),
      col(std::move(s.col)),
      base(s.base),
      nz(s.nz),
      dim{s.dim[0], s.dim[1]} {
  s.nz = s.dim[0] = s.dim[1] = 0;
}

SparseStorage& SparseStorage::operator=(const SparseStorage& s) {
  if (this == &s) return *this;
  dim[0] = s.dim[0];
  dim[1] = s.dim[1];
  base = s.base;
  nz = s.nz;
  val = s.val;
  row = s.row;
  col = s.col;
  return *this;
}

SparseStorage& SparseStorage::operator=(SparseStorage&& s) {
  if (this == &s) return *this;
  dim[0] = s.dim[0];
  dim[1] = s.dim[1];
  base = s.base;
  nz = s.nz;
  val = std::move(s.val);
  row = std::move(s.row);
  col = std::move(s.col);
  return *this;
}

void SparseStorage::newsize(Scheme scheme, int M, int N, int nnz) {
  const Lengths len = lengths_of(scheme, M, N, nnz);
  checked_length(M);
  checked_length(N);
  val.newsize(len.val);
  row.newsize(len.row);
  col.newsize(len.col);
  dim[0] = M;
  dim[1] = N;
  nz = nnz;
}

int compressed_position(const MV_Vector_int& ptr, const MV_Vector_int& ind, int outer, int inner) {
  for (int p = ptr(outer); p < ptr(outer + 1); p++)
    if (ind(p) == inner) return p;
  return -1;
}

int coordinate_position(const SparseStorage& s, int i, int j) {
  for (int t = 0; t < s.nz; t++)
    if (s.row(t) == i && s.col(t) == j) return t;
  return -1;
}

}  // namespace sparse_detail
}  // namespace vantra
