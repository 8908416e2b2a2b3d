// CompCol_Mat_double: real sparse matrix in compressed-column storage.
// Column j owns positions col_ptr(j) .. col_ptr(j+1)-1 of val and row_ind;
// indices count from 0 and col_ptr(0) = 0.
#ifndef VANTRA_SPARSE_COMPCOL_DOUBLE_H
#define VANTRA_SPARSE_COMPCOL_DOUBLE_H

#include <ostream>

#include "mv/mv_vector_double.h"
#include "mv/mv_vector_int.h"
#include "sparse/sparse_storage.h"

class CompRow_Mat_double;
class Coord_Mat_double;

class CompCol_Mat_double {
 public:
  CompCol_Mat_double() = default;
  CompCol_Mat_double(const CompCol_Mat_double& S) = default;
  CompCol_Mat_double(CompCol_Mat_double&& S) noexcept = default;
  // Conversions (counting sort; the source is not changed).
  CompCol_Mat_double(const CompRow_Mat_double& R);
  CompCol_Mat_double(const Coord_Mat_double& C);
  // Copies nz values, nz row indices and N + 1 column pointers.
  CompCol_Mat_double(int M, int N, int nz, const double* val, const int* r, const int* c,
                     int base = 0);
  // Copies of the three vectors, whatever their sizes.
  CompCol_Mat_double(int M, int N, int nz, const MV_Vector_double& val, const MV_Vector_int& r,
                     const MV_Vector_int& c, int base = 0);
  ~CompCol_Mat_double() = default;

  double& val(int i) { return s_.val(i); }
  const double& val(int i) const { return s_.val(i); }
  int& row_ind(int i) { return s_.row(i); }
  const int& row_ind(int i) const { return s_.row(i); }
  int& col_ptr(int i) { return s_.col(i); }
  const int& col_ptr(int i) const { return s_.col(i); }

  int dim(int i) const { return i == 0 ? s_.dim[0] : s_.dim[1]; }
  int size(int i) const { return dim(i); }
  int NumNonzeros() const { return s_.nz; }
  int base() const { return s_.base; }

  CompCol_Mat_double& operator=(const CompCol_Mat_double& C) = default;
  CompCol_Mat_double& operator=(CompCol_Mat_double&& C) = default;
  CompCol_Mat_double& newsize(int M, int N, int nz);

  // Value at (i, j), 0.0 for a structural zero; outside the matrix: fatal.
  double operator()(int i, int j) const;
  // Stored value at (i, j); an unstored or outside element is fatal.
  double& set(int i, int j);

  // A*x (x of size N) and A^T*x (x of size M).
  MV_Vector_double operator*(const MV_Vector_double& x) const;
  MV_Vector_double trans_mult(const MV_Vector_double& x) const;

 private:
  // nz values column by column; row: row index of each value; col: N + 1
  // column pointers.
  vantra::sparse_detail::SparseStorage s_;
};

// One line per stored entry, 1-based "row col value", column by column; a
// corner line "M N 0" when nothing is stored at (M-1, N-1).
std::ostream& operator<<(std::ostream& s, const CompCol_Mat_double& A);

#endif
